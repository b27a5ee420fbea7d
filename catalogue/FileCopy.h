#pragma once
// What the quarantine saved of a file or a folder tree before a removal
// deleted it: each file's place below the saved path, its attributes, size
// and SHA-256, and the plain name of its copy in the run folder; each
// folder's place and attributes; each link's place and target (a link is
// never followed, copied or made again). Written as JSON (names in
// hexadecimal, see QuarantineText.h) and read back as untrusted. No Windows
// here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class SavedItemKind { file, folder, link };

struct SavedItem {
    SavedItemKind kind = SavedItemKind::file;
    // Below the saved path, parts joined by backslashes; empty for the saved
    // path itself.
    std::wstring relative;
    std::uint32_t attributes = 0;  // as the system gave them
    std::uint64_t size = 0;        // files
    std::string sha256;            // files: 64 lower-case hex digits
    std::wstring stored;           // files: the copy's plain name in the run folder
    std::wstring linkTarget;       // links: where it led, empty when nowhere

    bool operator==(const SavedItem&) const = default;
};

struct FileCopy {
    std::wstring path;  // the file or folder saved, as the removal names it
    // Parents before what they hold; the saved path itself first.
    std::vector<SavedItem> items;

    bool operator==(const FileCopy&) const = default;
};

struct FileCopyLimits {
    std::size_t maxFileBytes = 64u << 20;
    std::size_t maxItems = 1u << 20;
    std::size_t maxPathChars = 32767;
};

// A name a run folder may hold: not empty, no separator, no ":", no
// control character, not "." or "..", no trailing dot or blank, no device
// name, at most 255 characters.
bool IsPlainStoredName(std::wstring_view name);

// A place below a saved path: parts that are each a plain name, joined by
// single backslashes (empty: the saved path itself).
bool IsPlainItemPlace(std::wstring_view relative);

std::string WriteFileCopy(const FileCopy& copy);

struct FileCopyReading {
    std::optional<FileCopy> copy;
    std::string error;
};

// Refuses, with the reason: places that are not plain, a place twice, an
// item whose folder is not listed before it as a folder, a first item
// that is not the saved path itself, stored names that are not plain or
// used twice, hashes that are not 64 hex digits, and all beyond the limits.
FileCopyReading ReadFileCopy(std::span<const std::uint8_t> bytes, const FileCopyLimits& limits = {});
