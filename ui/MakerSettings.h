#pragma once
// The maker's addresses and notices, fixed in the program: the targets of the
// About and promotion windows' links (and of the main window's promotion
// link), the notices that name the maker, kept short enough for the labels
// that show them, and where the promotion's switch lives. No Windows header.

#include <string_view>

namespace MakerSettings {

inline constexpr std::wstring_view kMakerWebAddress = L"https://www.tessaline.com";
// Shown whole; the link opens it as "mailto:" + the address, in the user's
// mail program.
inline constexpr std::wstring_view kMakerSupportAddress = L"support@tessaline.com";
// The maker's other product, Zephyrix.
inline constexpr std::wstring_view kProductPage = L"https://www.tessaline.com/zephyrix";
inline constexpr std::wstring_view kPurchasePage = L"https://www.tessaline.com/zephyrix/buy";

// Under the product name in the About window (241 pixels wide).
inline constexpr std::wstring_view kAboutNotice = L"Copyright (c) Tessaline Software";
// Before the maker's web address at the foot of the promotion window.
inline constexpr std::wstring_view kPromotionNotice = L"\u00A9 Tessaline Software";

// The product's key under HKEY_CURRENT_USER and its value that says whether
// the promotion shows when the main window closes: the Close command reads it
// there, the promotion window's box turns it off.
inline constexpr std::wstring_view kProductKey = L"\\SOFTWARE\\Tessaline\\Quillmere";
inline constexpr std::wstring_view kShowAdsValue = L"ShowTessalineAds";

}  // namespace MakerSettings
