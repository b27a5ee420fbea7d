#pragma once
// The maker's addresses and notices, fixed in the program: the targets of the
// About and promotion windows' links (and of the main window's promotion
// link), and the notices that name the maker. Kept short enough for the labels
// that show them. No Windows header.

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

}  // namespace MakerSettings
