#pragma once
// The catalogue: one entry per add-on or program found, and the scan that asks
// every source in turn.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ExtensionType.h"
#include "catalogue/RemovalPlan.h"
#include "system/Handles_win.h"

class TExtension {
public:
    virtual ~TExtension() = default;
    TExtension(const TExtension&) = delete;
    TExtension& operator=(const TExtension&) = delete;

    // The one-line description: every CR LF pair becomes one blank on the way in.
    const std::wstring& Description() const noexcept { return FDescription; }
    void SetDescription(std::wstring_view text);

    std::wstring Name;
    std::wstring Path;
    bool IsToolbar = false;
    UniqueHIcon Icon;  // 32 by 32, or none
    TExtensionType ExtensionType;

    // Removes the add-on or program from the system; the entry itself stays as it is.
    virtual bool Remove() = 0;

    // What Remove would do now, reading the system and changing nothing. A
    // kind without a plan of its own says so in the plan's refusal.
    virtual RemovalPlan PlanRemoval();

    // The system error code of the step that kept the last Remove from doing
    // all of its work, 0 when nothing failed that way. ERROR_ACCESS_DENIED
    // (or ERROR_ELEVATION_REQUIRED) means the rights were lacking.
    unsigned long RemovalError() const noexcept { return FRemovalError; }
    // Why the last Remove was refused or fell short, in words the user can
    // act on ("start Quillmere from your desktop"); empty when it says
    // nothing more than the error code.
    const std::wstring& RemovalReason() const noexcept { return FRemovalReason; }

    // Where the kind keeps it (the uninstall command, the server file, the
    // extension's folder or file) and what names it uniquely (the uninstall
    // key, the class id, the extension id or path).
    virtual std::wstring Location() const { return Path; }
    virtual std::wstring Id() const = 0;
    // The browser profile it belongs to, where the browser has more than one
    // (the profile's own name); empty otherwise.
    virtual std::wstring Profile() const { return {}; }

    // Gives the entry its icon from a file, once.
    void LoadIconFromFile(const std::wstring& file);

protected:
    explicit TExtension(TExtensionType type) : ExtensionType(type) {}
    void SetRemovalError(unsigned long error) noexcept { FRemovalError = error; }
    void SetRemovalReason(std::wstring reason) { FRemovalReason = std::move(reason); }
    // Both at once, for a removal that did not happen.
    void Refuse(unsigned long error, std::wstring reason) {
        FRemovalError = error;
        FRemovalReason = std::move(reason);
    }

private:
    std::wstring FDescription;
    unsigned long FRemovalError = 0;
    std::wstring FRemovalReason;
};

using TExtensionList = std::vector<std::unique_ptr<TExtension>>;

// What the list and the console program add to the name of a browser's
// add-on that a machine-wide registration listed ...
inline constexpr wchar_t kForAllUsers[] = L" (for all users)";
// ... and of one a policy installed, which is not removed.
inline constexpr wchar_t kByPolicy[] = L" (installed by a policy)";
inline constexpr wchar_t kByPolicyReason[] = L"installed by a policy; the browser would put it back";

// A source appends the entries it keeps to the list.
using ExtensionSource = void (*)(TExtensionList& list, bool toolbarsOnly);

// The user's places a scan left alone: without the user's token, places
// outside the user's profile folder are neither read nor changed with the
// program's rights. Each once, in the order met; cleared by every scan.
void NoteSkippedPlace(const std::wstring& path);
const std::vector<std::wstring>& SkippedPlaces();

// Asks each source in turn for toolbars only. A source that fails loses only
// what it had not appended yet; the next one still runs.
TExtensionList GetExtensions(std::span<const ExtensionSource> sources);

// The scan of this machine: programs registered for uninstall, Internet
// Explorer toolbars, Chrome extensions, Edge extensions, then Firefox add-ons.
TExtensionList GetExtensions();
