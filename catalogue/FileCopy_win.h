#pragma once
// Saves a file or a folder tree into a run folder of the quarantine before a
// removal deletes it, and puts it back. Contents and the attributes that
// matter (read-only, hidden, system, archive) are kept, each file's size and
// SHA-256 recorded. Links are never followed, copied or made again: a link
// is recorded with its target.

#include <optional>
#include <string>
#include <vector>

#include "catalogue/FileCopy.h"

namespace FileCopies {

struct Saved {
    std::optional<FileCopy> copy;
    std::wstring error;  // why nothing was saved (the copies made so far are gone)
};

// Copies `path` (a file, a folder with all below it, or a link) into
// `runFolder`, which exists; the copies are named prefix + "-" + a number,
// created only where nothing has that name.
Saved Save(const std::wstring& path, const std::wstring& runFolder, const std::wstring& prefix);

struct Restored {
    bool restored = false;
    // Files there now with other content, or something else in a saved
    // item's place: nothing is written while there are any, unless forced.
    std::vector<std::wstring> conflicts;
    // Links there now in a saved item's place, or a folder where a file
    // was: never written through or replaced, forced or not.
    std::vector<std::wstring> refused;
    std::vector<std::wstring> linksNotMade;  // links the copy recorded
    std::wstring error;  // a copy damaged (its hash differs) or a place that could not be written
};

// Puts the saved items back at the copy's path. Every copy's hash is checked
// before anything is written and each file again as it is written; a file
// there now with the same content is left as it is; files and folders there
// now that the copy does not hold stay.
Restored Restore(const FileCopy& copy, const std::wstring& runFolder, bool force);

}  // namespace FileCopies
