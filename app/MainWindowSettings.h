#pragma once
// What the main window keeps in the registry under HKEY_CURRENT_USER, and the
// texts it takes from the language file with their built-in defaults.

#include <string_view>

namespace MainWindowSettings {

// Windows' per-program compatibility layers: from the next start on the program
// runs with administrator rights and may start programs that ask for them.
inline constexpr std::wstring_view kLayersKey =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline constexpr std::wstring_view kLayersText = L"RUNASADMIN ELEVATECREATEPROCESS";

// The start-up default of the promotion's value (MakerSettings.h) goes to the
// company key, above the product key that the Close command reads.
inline constexpr std::wstring_view kCompanyKey = L"\\SOFTWARE\\Tessaline\\";

// Windows Vista (major version 6) and later know the layers; a version that
// could not be read counts as 0.
constexpr bool WritesCompatibilityLayers(unsigned long majorVersion) { return majorVersion > 5; }

struct Caption {
    std::wstring_view section, key, fallback;
};
inline constexpr Caption kUninstallCaption{L"General", L"Uninstall", L"Uninstall"};
inline constexpr Caption kCloseCaption{L"General", L"Close", L"Close"};
inline constexpr Caption kSelectAllCaption{L"General", L"SelectAll", L"Select all"};
inline constexpr Caption kDeselectAllCaption{L"General", L"DeSelectAll", L"Deselect all"};

}  // namespace MainWindowSettings
