#pragma once
// Google Chrome extensions of the default profile that count as toolbars.

#include <functional>
#include <stdexcept>
#include <string>

#include "catalogue/Extensions_win.h"
#include "system/XFile_win.h"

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

    // Where the entry was found, kept from the scan that made it: the
    // Preferences file, its folder and the Extensions folder, each resolved
    // then; and the machine-wide registrations that listed it (the default
    // and the 64-bit view of HKEY_LOCAL_MACHINE). Only those are ever
    // deleted: an id that only the user's files name deletes no machine key.
    struct Places {
        std::wstring preferencesFile;
        XFile::KeptRoot preferencesFolder;
        XFile::KeptRoot extensionsFolder;
        bool machineKey = false;
        bool machineKey64 = false;
    };
    void Keep(Places places) { FPlaces = std::move(places); }
    bool ForAllUsers() const noexcept { return FPlaces.machineKey || FPlaces.machineKey64; }
    bool Valid() const noexcept { return IsValid; }
    const std::wstring& IconPath() const noexcept { return FIconPath; }

private:
    bool IsValid = false;
    std::wstring FIconPath;
    std::wstring ID;
    Places FPlaces;
};

// What the list and the console program add to the name of an entry that a
// machine-wide registration listed.
inline constexpr wchar_t kForAllUsers[] = L" (for all users)";

// A point inside a removal where another process could act: a test stages
// there what such a process could do between the read of Preferences and its
// replacement. Empty in the program.
struct ChromeRemovalSteps {
    static std::function<void()> afterPreferencesRead;
};

// The paths of the last scan: the Extensions folder and the Preferences file.
extern std::wstring ChromeExtensionsFolder;
extern std::wstring ChromePreferencesFile;

void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly);

inline constexpr wchar_t kChromeExtensionsKey[] = L"SOFTWARE\\Google\\Chrome\\Extensions";
