#pragma once
// Firefox add-ons: those of every profile of the current user and those other
// programs register machine-wide, as folders or packed (zip) files.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/BrowserRemovalPlans.h"
#include "catalogue/Extensions_win.h"
#include "catalogue/FirefoxRules.h"
#include "system/XFile_win.h"

// A manifest that exists but cannot be read. A profile's add-on that raises it
// is skipped; a registered one ends the Firefox scan.
class FirefoxReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFirefoxExtension : public TExtension {
public:
    // Reads the add-on at ExtensionPath (a folder or a packed file) and judges
    // it; an unusable add-on is not Valid(). Raises FirefoxReadError only.
    // RemovalRoot is the folder it must really lie in to be removed (a
    // profile's "extensions" folder); empty for an add-on registered
    // elsewhere, which is judged by the folder that holds it.
    explicit TFirefoxExtension(const std::wstring& ExtensionPath, std::wstring RemovalRoot = {});

    // Deletes the packed file, or the folder with everything in it, never
    // through a link and only inside its removal root as it was when the
    // entry was made. An add-on in the user's places goes with the user's
    // rights alone, and not at all without them. True when it is gone by
    // this call. Carries out the plan of PlanRemoval, computed at that moment.
    bool Remove() override;
    RemovalPlan PlanRemoval() override;
    std::wstring Id() const override { return Path; }

    // Sets Icon from the add-on's icon address, or leaves it none.
    void ExtractIcon();

    bool Valid() const noexcept { return IsValid; }
    bool XpiFile() const noexcept { return IsXPIfile; }
    const std::wstring& UpdateUrl() const noexcept { return UpdateURL; }
    const std::wstring& ChromeContent() const noexcept { return ChromePath; }
    const std::wstring& IconAddress() const noexcept { return IconPath; }

private:
    // The add-on's file of a name, or nothing when it has none; raises
    // FirefoxReadError for one that cannot be read.
    using ManifestSource = std::function<std::optional<std::string>(const wchar_t* name)>;
    bool ReadManifest(const ManifestSource& read);
    void DetectToolbar(const std::wstring& folder);
    // The plan, and the folder a registered add-on may be deleted from.
    BrowserPlans::Planned Plan(std::wstring& registeredRoot) const;
    // Carries the plan out; true when the add-on is gone by it.
    bool Carry(const RemovalPlan& plan, const std::wstring& registeredRoot);

    bool IsXPIfile = false;
    bool IsValid = false;
    std::wstring UpdateURL;
    std::wstring ChromePath;
    std::wstring IconPath;
    std::wstring FRemovalRoot;
    XFile::KeptRoot FKeptRoot;  // the removal root, resolved when the entry was made
};

// A folder of its own under the user's temporary folder, named by a new GUID,
// holding the items of a packed add-on; deleted with everything in it when the
// object goes. Empty when the archive could not be copied or unpacked; what it
// had copied is deleted at once then too.
class TFirefoxUnpacked {
public:
    TFirefoxUnpacked() = default;
    ~TFirefoxUnpacked();
    TFirefoxUnpacked(TFirefoxUnpacked&& other) noexcept;
    TFirefoxUnpacked& operator=(TFirefoxUnpacked&& other) noexcept;
    TFirefoxUnpacked(const TFirefoxUnpacked&) = delete;
    TFirefoxUnpacked& operator=(const TFirefoxUnpacked&) = delete;

    // Ends in "\"; empty when nothing was unpacked.
    const std::wstring& Folder() const noexcept { return folder_; }
    explicit operator bool() const noexcept { return !folder_.empty(); }

private:
    friend TFirefoxUnpacked NewTemporaryFolder();
    TFirefoxUnpacked(std::wstring folder, std::wstring temp) : folder_(std::move(folder)), temp_(std::move(temp)) {}
    void Delete() noexcept;
    std::wstring folder_;
    std::wstring temp_;  // the user's temporary folder, the only place it is deleted from
};

// A fresh, empty folder of that kind; empty when none could be made.
TFirefoxUnpacked NewTemporaryFolder();

// Copies the archive into a fresh temporary folder as "<name>.zip" and
// extracts the items the filter names (";install.rdf;chrome.manifest;") into
// that folder. Never raises for a damaged or missing archive.
TFirefoxUnpacked UnpackToTemp(const std::wstring& archive, const std::wstring& filter);

// The profile folders of "profiles.ini" in firefoxFolder (ending in "\") that
// exist, each ending in "\", in the file's order; none without the file.
std::vector<std::wstring> GetFirefoxProfiles(const std::wstring& firefoxFolder);
// The same for the user's own Firefox folder in the application-data folder.
std::vector<std::wstring> GetFirefoxProfiles();

// The first file, depth first in directory order, whose lower-cased name is
// fileName (already lower-cased); empty when none is. folder ends in "\".
// Links are not followed, and the search gives up past the depth and entry
// limits of FileRules (16 folders deep, 10,000 entries).
std::wstring FindFileInTree(const std::wstring& fileName, const std::wstring& folder);

// Every add-on in the "extensions" folder of each profile; one that cannot be
// read is skipped.
void GetProfileFirefoxExtensions(const std::vector<std::wstring>& profiles, TExtensionList& list, bool toolbarsOnly);

// Every add-on registered under kFirefoxExtensionsKey (HKEY_LOCAL_MACHINE,
// default view). A manifest that cannot be read raises FirefoxReadError.
void GetRegisteredFirefoxExtensions(TExtensionList& list, bool toolbarsOnly);

// A file of an add-on or a profile, whole; raises FirefoxReadError for one
// that cannot be read or holds more than 16 MiB.
std::string ReadFirefoxFile(const std::wstring& path);

// A packed add-on whole, read as a copy of it would read it (others may read
// or delete it meanwhile, not write it); nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadPackedAddOn(const std::wstring& path);

// The profiles' add-ons (the older kind in their "extensions" folders, then
// the WebExtensions their extensions.json lists), then the registered ones of
// the older kind; no de-duplication.
void GetFirefoxExtensions(TExtensionList& list, bool toolbarsOnly);

inline constexpr const wchar_t* kFirefoxExtensionsKey = FirefoxRules::kExtensionsKey;
