#pragma once
// Google Chrome extensions of the default profile that count as toolbars.

#include <stdexcept>
#include <string>

#include "catalogue/Extensions_win.h"

// The Preferences file could not be read or written; nothing was changed.
class ChromePreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TChromeExtension : public TExtension {
public:
    TChromeExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                     const std::wstring& ExtensionID, const std::wstring& ExtensionIcon,
                     const std::wstring& ExtensionDescription);

    void ExtractIcon();

    // Takes the extension out of the Preferences file of the last scan (which
    // is replaced whole, or not at all), deletes its folder below the
    // Extensions folder and its registry keys. Raises ChromePreferencesError
    // when the file cannot be read or replaced; then nothing else is done.
    bool Remove() override;

    std::string RemoveIdFromLine(const std::string& line) const;

    std::wstring Id() const override { return ID; }
    bool Valid() const noexcept { return IsValid; }
    const std::wstring& IconPath() const noexcept { return FIconPath; }

private:
    bool IsValid = false;
    std::wstring FIconPath;
    std::wstring ID;
};

// The paths of the last scan: the Extensions folder and the Preferences file.
extern std::wstring ChromeExtensionsFolder;
extern std::wstring ChromePreferencesFile;

void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly);

inline constexpr wchar_t kChromeExtensionsKey[] = L"SOFTWARE\\Google\\Chrome\\Extensions";
