#pragma once
// The extensions of every profile of each Chromium browser (Google Chrome,
// Microsoft Edge) that count as toolbars: one source, driven by the browser's
// row of the table.

#include <functional>
#include <stdexcept>
#include <string>

#include "catalogue/BrowserRemovalPlans.h"
#include "catalogue/ChromiumBrowsers.h"
#include "catalogue/Extensions_win.h"
#include "system/XFile_win.h"

// The Preferences file could not be read or written; nothing was changed.
class ChromePreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An extension of one of the browsers; its kind is the browser's.
class TChromeExtension : public TExtension {
public:
    TChromeExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                     const std::wstring& ExtensionID, const std::wstring& ExtensionIcon,
                     const std::wstring& ExtensionDescription,
                     const ChromiumBrowser& browser = ChromiumBrowsers().front());

    void ExtractIcon();

    // Takes the extension out of its profile's settings files, "Secure
    // Preferences" and "Preferences" (each replaced whole, or not at all),
    // deletes its folder below the Extensions folder and its registry keys:
    // the plan of PlanRemoval, computed at that moment and carried out. A
    // settings file the browser wrote after the plan read it makes the plan
    // be computed again from the new bytes. Fails, with the reason, when no
    // file recorded it, a file could not be read or written, kept changing,
    // or still records it afterwards, or a policy installed it; then no
    // folder or key is deleted.
    bool Remove() override;
    RemovalPlan PlanRemoval() override;

    std::wstring Id() const override { return ID; }
    std::wstring Profile() const override { return FPlaces.profileName; }

    // Where the entry was found, kept from the scan that made it: its
    // profile's folder and Extensions folder, each resolved then; the
    // profile's name, when the browser has more than one; how the browser
    // got it ("location"); and the machine-wide registrations that listed it
    // (the default and the 64-bit view of HKEY_LOCAL_MACHINE). Only those are
    // ever deleted: an id that only the user's files name deletes no machine key.
    struct Places {
        XFile::KeptRoot profileFolder;
        XFile::KeptRoot extensionsFolder;
        std::wstring profileName;
        int location = 0;
        bool machineKey = false;
        bool machineKey64 = false;
    };
    void Keep(Places places) { FPlaces = std::move(places); }
    bool ForAllUsers() const noexcept { return FPlaces.machineKey || FPlaces.machineKey64; }
    bool Valid() const noexcept { return IsValid; }
    const std::wstring& IconPath() const noexcept { return FIconPath; }
    const ChromiumBrowser& Browser() const noexcept { return *FBrowser; }

private:
    // The plan from what the profile and the registry hold now.
    BrowserPlans::Planned Plan(bool editedBefore) const;
    enum class Carried { done, failed, stale };
    // Carries the actions out in order; stale when a settings file no longer
    // holds the bytes its edit was computed from (nothing of it written).
    Carried Carry(const RemovalPlan& plan, bool& edited);

    bool IsValid = false;
    std::wstring FIconPath;
    std::wstring ID;
    const ChromiumBrowser* FBrowser;
    Places FPlaces;
};


// A point inside a removal where another process could act: a test stages
// there what such a process could do between the read of a settings file and
// its replacement. Empty in the program.
struct ChromeRemovalSteps {
    static std::function<void()> afterPreferencesRead;
    // Between a plan and the carrying out of it.
    static std::function<void()> afterPlan;
};

// The paths of the last scan's first Chrome profile: its Extensions folder and
// Preferences file (each entry keeps its own profile's places).
extern std::wstring ChromeExtensionsFolder;
extern std::wstring ChromePreferencesFile;

// The entries of one browser of the table.
void GetChromiumExtensions(TExtensionList& list, bool toolbarsOnly, const ChromiumBrowser& browser);
// Those of Google Chrome and of Microsoft Edge, the catalogue's sources.
void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly);
void GetEdgeExtensions(TExtensionList& list, bool toolbarsOnly);
