#pragma once
// Path rules of the file helpers.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FileRules {

// Paths beginning with two backslashes name network places; the file helpers
// refuse them before any file access.
bool IsNetworkPath(std::wstring_view path) noexcept;

// Network and device paths in any spelling ("\\server", "//server",
// "\\?\UNC\", "\\.\"): two separators of either kind at the start. A path
// that user data names is never opened when it is one of these.
bool IsNetworkOrDevicePath(std::wstring_view path) noexcept;

// A relative path that stays below the folder it is put behind: not empty, no
// drive, no root, no ".." part. Either separator.
bool IsPlainRelativePath(std::wstring_view path);

// The extension with its dot, ASCII letters lower-cased ("" when there is none).
std::wstring LowerExtension(std::wstring_view path);

// ---- Folders compared by their real place ----

// Lower-casing as the file system compares names; the tests may use ASCII.
using LowerCase = std::function<std::wstring(std::wstring_view)>;

// An absolute path in one spelling: "\" separators, no doubled separators, no
// "." or ".." segments, a trailing "\". The "\\?\" and "\\?\UNC\" forms that
// the system gives for an opened handle are taken back to "C:\" and
// "\\server\share\". Nothing for a relative path, one whose ".." climbs above
// its root, or a device path. Letter case is kept.
std::optional<std::wstring> CanonicalFolder(std::wstring_view path);

// Whether the folder lies below the root and is not the root itself. Both are
// compared in canonical form with letter case folded; anything that has no
// canonical form is inside nothing.
bool IsStrictlyInside(std::wstring_view folder, std::wstring_view root, const LowerCase& lower);

// Whether two paths name the same place in canonical form, letter case folded.
bool IsSameFolder(std::wstring_view a, std::wstring_view b, const LowerCase& lower);

// The folders a canonical path passes through below its root, the path itself
// last, each ending in "\": "c:\a\b\" gives "c:\a\", "c:\a\b\". Where the
// system cannot tell the real place of an opened folder, none of these may be
// a link.
std::vector<std::wstring> FoldersAlongPath(std::wstring_view canonical);

// ---- Walking folder trees ----

// A search of a folder tree goes this deep at most, and looks at this many
// entries at most: a tree built to be endless (links to "." or to a parent, a
// folder nested without end) cannot hold up a scan.
inline constexpr int kSearchDepthLimit = 16;
inline constexpr std::size_t kSearchEntryLimit = 10000;
// Deleting goes deeper: folders nested past this are left and reported, so
// that no tree can exhaust the stack.
inline constexpr int kDeleteDepthLimit = 256;

// Counts what a walk has looked at; once it says no, the walk stops.
class TreeBudget {
public:
    explicit TreeBudget(int depthLimit = kSearchDepthLimit, std::size_t entryLimit = kSearchEntryLimit) noexcept
        : depthLimit_(depthLimit), entryLimit_(entryLimit) {}
    // One more entry looked at; false once the entry limit is spent.
    bool TakeEntry() noexcept { return ++entries_ <= entryLimit_; }
    // Whether a folder at this depth (the top folder is depth 0) may be entered.
    bool MayEnter(int depth) const noexcept { return depth <= depthLimit_ && entries_ <= entryLimit_; }
    bool Spent() const noexcept { return entries_ > entryLimit_; }

private:
    int depthLimit_;
    std::size_t entryLimit_;
    std::size_t entries_ = 0;
};

// ---- The outcome of a deletion ----

enum class DeleteRefusal {
    None,         // not refused: deleted, or tried and partly left
    Missing,      // nothing there, or not a folder (a file for a file deletion)
    BadPath,      // empty, relative, or not a usable path
    NoRoot,       // the allowed root is missing or unusable
    IsLink,       // the path itself is a link, junction or other reparse point
    LinkOnPath,   // a folder on the way is a link and the real place cannot be told
    OutsideRoot,  // its real place is not strictly inside the allowed root
    CannotOpen,   // it could not be opened to be checked
    RootMoved,    // the root now resolves elsewhere than when it was kept
};

struct DeleteResult {
    bool deleted = false;
    DeleteRefusal refusal = DeleteRefusal::None;
    std::vector<std::wstring> notDeleted;  // what was left: entries that could not go, links that could not

    explicit operator bool() const noexcept { return deleted; }
};

// A short English text for the log.
const wchar_t* RefusalText(DeleteRefusal refusal) noexcept;

}  // namespace FileRules
