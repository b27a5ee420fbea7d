#pragma once
// What the toolbar list shows, decided without the list control: its groups in
// display order, the group and picture of each entry's kind, each item's
// picture once its icon was offered to the image list, and the captions.
// (Some systems draw no groups; the plan holds what they would show.)

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/ExtensionType.h"

struct ListGroup {
    int id;
    // Its header: the language file's text of ("Groups", key), else `header`.
    const wchar_t* key;
    const wchar_t* header;
};

// Uninstaller, Internet Explorer, the Chromium browsers (Google Chrome,
// Microsoft Edge), Mozilla Firefox.
std::span<const ListGroup> ListGroups();

inline constexpr wchar_t kGroupsSection[] = L"Groups";

// The group of a kind; its default picture has the same index.
int GroupOf(TExtensionType kind) noexcept;
int DefaultPicture(TExtensionType kind) noexcept;

// The pictures at the head of the image list, one per kind by index:
// Chrome, Firefox, program, Internet Explorer, Edge.
inline constexpr int kDefaultPictureCount = 5;

struct PlannedItem {
    int groupId;
    int imageIndex;
};

// The item of an entry of `kind`: `iconIndex` is where the image list put the
// entry's own icon, nullopt when it has none or the list refused it. An index
// that is no appended picture (a failure's -1, or one of the defaults) shows
// the kind's own default picture.
PlannedItem PlanItem(TExtensionType kind, std::optional<int> iconIndex) noexcept;

inline constexpr std::wstring_view kListCaptionBeforeScan = L"Your installed toolbars:";
inline constexpr std::wstring_view kScanningText = L"Scanning the PC...";
inline constexpr std::wstring_view kUninstallingText = L"Uninstalling the toolbar(s)...";

// "Total: " + count + " toolbars found", the same wording for every count.
std::wstring TotalCaption(std::size_t count);
