/*
 * Save walks a path depth first, copies the plain files it meets into the run folder while hashing
 * them, and lists each item in a FileCopy; the first failure ends the walk and the copies made are
 * deleted. Restore first looks at what stands at every saved place and hashes the stored copies,
 * and only then writes, in the list's order, so that a folder exists before what it holds.
 * CopyBytes serves both: given a target it copies and hashes, given none it only hashes.
 */
#include "catalogue/FileCopy_win.h"

#include <windows.h>


#include "catalogue/QuarantineText.h"
#include "system/FileHandles_win.h"
#include "system/Handles_win.h"
#include "system/Sha256.h"

namespace FileCopies {

namespace {

// The attributes Restore puts back. The mask drops the rest of what was recorded, such as the
// directory or compressed state, which SetFileAttributesW cannot set.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An empty relative adds no backslash: C:\a stays C:\a, while b\c gives C:\a\b\c.
std::wstring Join(const std::wstring& folder, const std::wstring& relative) {
    return relative.empty() ? folder : folder + L"\\" + relative;
}

// Where a link leads, asked of the system by opening through it; empty when
// it leads nowhere.
std::wstring LinkTarget(const std::wstring& path) {
    // Access 0 asks for no right to the contents, and backup semantics are what let CreateFileW
    // open a folder. Without FILE_FLAG_OPEN_REPARSE_POINT the system goes through the link, so the
    // handle is the target's.
    UniqueFileHandle handle(
        CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring target = handle ? FileHandles::RealPlace(handle.Get()).value_or(L"") : L"";
    if (target.size() > 3 && target.back() == L'\\') target.pop_back();  // a file's place too, not only a folder's
    return target;
}

// Copies a file's bytes from one open handle to another, hashing what
// passes; false on any failure.
bool CopyBytes(HANDLE from, HANDLE to, std::uint64_t& size, std::string& hash) {
    Sha256 sha;
    std::vector<std::uint8_t> buffer(1 << 16);
    size = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        // A read that succeeds with no bytes is the end of the file.
        if (read == 0) break;
        sha.Add({buffer.data(), read});
        if (to) {
            DWORD written = 0;
            // A write that took fewer bytes than were read counts as a failure, or the copy would
            // be shorter than its hash says.
            if (!WriteFile(to, buffer.data(), read, &written, nullptr) || written != read) return false;
        }
        size += read;
    }
    hash = QuarantineText::HexOfBytes(sha.Finish());
    // The copy is flushed to the disk before success is reported, since the original may be
    // deleted next.
    return !to || FlushFileBuffers(to);
}

UniqueFileHandle OpenToRead(const std::wstring& path) {
    // The link itself if one took the file's place: it is then no plain file
    // and refused below.
    return UniqueFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                        nullptr));
}

// Asks the open handle, not the path, so the answer holds for the very object that is then read,
// whatever the path names later.
bool IsPlainFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

// One walk of Save. It answers for the copies until the walk has succeeded. It keeps references to
// the run folder and the prefix, so both must outlive it.
class Saver {
public:
    Saver(const std::wstring& runFolder, const std::wstring& prefix) : runFolder_(runFolder), prefix_(prefix) {}
    ~Saver() {
        if (failed_) {
            // Each Item has returned by now and closed its handle; a copy still open without
            // sharing could not be deleted.
            for (const auto& stored : made_) DeleteFileW(Join(runFolder_, stored).c_str());
        }
    }

    // Appends the item at root and relative, then everything below it. On false the list is left
    // half filled, and Save drops it.
    bool Item(const std::wstring& root, const std::wstring& relative, FileCopy& copy, std::wstring& error) {
        const std::wstring path = Join(root, relative);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(error, L"cannot read " + path);
        SavedItem item;
        item.relative = relative;
        item.attributes = attributes;
        // Tested before the folder bit, because a junction carries both: taken for a folder, it
        // would be walked into.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            item.kind = SavedItemKind::link;
            item.linkTarget = LinkTarget(path);
            copy.items.push_back(std::move(item));
            return true;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            item.kind = SavedItemKind::folder;
            // Listed before its children, which is the order Restore needs to create them in.
            copy.items.push_back(std::move(item));
            WIN32_FIND_DATAW found{};
            HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return Fail(error, L"cannot list " + path);
            // The names are gathered first so that the search is closed before the walk goes
            // deeper; no search handle stays open per level or is lost by an early return.
            std::vector<std::wstring> names;
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") names.push_back(name);
            } while (FindNextFileW(search, &found));
            // FindNextFileW returns false at the end and on an error alike; only this code proves
            // the list whole. It is read before FindClose can change it.
            const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
            FindClose(search);
            if (!complete) return Fail(error, L"cannot list " + path);
            for (const auto& name : names) {
                if (!Item(root, relative.empty() ? name : relative + L"\\" + name, copy, error)) return false;
            }
            return true;
        }
        item.kind = SavedItemKind::file;
        UniqueFileHandle from = OpenToRead(path);
        if (!from || !IsPlainFile(from.Get())) return Fail(error, L"cannot read " + path);
        // Numbered over the whole tree, not per folder: the third file met gets prefix-3.
        item.stored = prefix_ + L"-" + std::to_wstring(made_.size() + 1);
        UniqueFileHandle to(CreateFileW(Join(runFolder_, item.stored).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!to) return Fail(error, L"cannot create the copy " + item.stored);
        // Noted only once created, so a file that already had the name is never deleted by the
        // destructor.
        made_.push_back(item.stored);
        if (!CopyBytes(from.Get(), to.Get(), item.size, item.sha256)) return Fail(error, L"cannot copy " + path);
        copy.items.push_back(std::move(item));
        return true;
    }

private:
    bool Fail(std::wstring& error, std::wstring why) {
        error = std::move(why);
        failed_ = true;
        return false;
    }

    const std::wstring& runFolder_;
    const std::wstring& prefix_;
    std::vector<std::wstring> made_;
    bool failed_ = false;
};

// The hash of a stored copy; empty when it cannot be read.
std::string HashOf(const std::wstring& path) {
    UniqueFileHandle file = OpenToRead(path);
    std::uint64_t size = 0;
    std::string hash;
    // An empty hash equals no recorded one, so a file that cannot be read counts as different.
    if (!file || !IsPlainFile(file.Get()) || !CopyBytes(file.Get(), nullptr, size, hash)) return {};
    return hash;
}

}  // namespace

Saved Save(const std::wstring& path, const std::wstring& runFolder, const std::wstring& prefix) {
    Saved saved;
    FileCopy copy;
    copy.path = path;
    Saver saver(runFolder, prefix);
    if (saver.Item(path, L"", copy, saved.error)) saved.copy = std::move(copy);
    return saved;
}

// A failure while writing leaves the items already put back; a repeated call finds those files
// with the same content and goes on past them.
Restored Restore(const FileCopy& copy, const std::wstring& runFolder, bool force) {
    Restored result;
    // What stands in the way, before anything is written.
    std::vector<bool> present(copy.items.size(), false);
    for (std::size_t i = 0; i < copy.items.size(); ++i) {
        const SavedItem& item = copy.items[i];
        const std::wstring place = Join(copy.path, item.relative);
        if (item.kind == SavedItemKind::link) {
            result.linksNotMade.push_back(place);
            continue;
        }
        const DWORD there = GetFileAttributesW(place.c_str());
        if (there == INVALID_FILE_ATTRIBUTES) continue;
        present[i] = true;
        const bool folder = (there & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((there & FILE_ATTRIBUTE_REPARSE_POINT) || (folder && item.kind == SavedItemKind::file)) {
            result.refused.push_back(place);
        } else if (item.kind == SavedItemKind::folder && !folder) {
            result.conflicts.push_back(place);
        } else if (item.kind == SavedItemKind::file && HashOf(place) != item.sha256) {
            result.conflicts.push_back(place);
        }
    }
    // Both lists are complete here, so the caller learns of every obstacle at once.
    if (!result.refused.empty() || (!result.conflicts.empty() && !force)) return result;
    for (const SavedItem& item : copy.items) {
        // With three files and the third copy damaged, this stops before the first is written.
        if (item.kind == SavedItemKind::file && HashOf(Join(runFolder, item.stored)) != item.sha256) {
            result.error = L"the copy " + item.stored + L" is damaged";
            return result;
        }
    }
    // The folder the saved path was in must still be there: it is not made.
    std::vector<std::size_t> folders;
    for (std::size_t i = 0; i < copy.items.size(); ++i) {
        const SavedItem& item = copy.items[i];
        const std::wstring place = Join(copy.path, item.relative);
        if (item.kind == SavedItemKind::link) continue;
        if (item.kind == SavedItemKind::folder) {
            // Asked again, as the place may have changed. If it is gone, INVALID_FILE_ATTRIBUTES
            // has every bit set, the directory bit too, so nothing is deleted.
            if (present[i] && (GetFileAttributesW(place.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // A forced restore takes a file out of a folder's place.
                SetFileAttributesW(place.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(place.c_str());
            }
            // CreateDirectoryW makes one level only, so a missing parent of the saved path fails
            // here.
            if (!CreateDirectoryW(place.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                result.error = L"cannot create " + place;
                return result;
            }
            folders.push_back(i);
            continue;
        }
        if (present[i] && HashOf(place) == item.sha256) {
            SetFileAttributesW(place.c_str(), item.attributes & kKeptAttributes);
            continue;
        }
        if (present[i]) {
            // Forced: the file there goes, never a link (checked above, and
            // DeleteFileW takes a link itself rather than its target).
            SetFileAttributesW(place.c_str(), FILE_ATTRIBUTE_NORMAL);
            // DeleteFileW refuses a read-only file, hence the attributes cleared just before.
            if (!DeleteFileW(place.c_str())) {
                result.error = L"cannot replace " + place;
                return result;
            }
        }
        UniqueFileHandle from = OpenToRead(Join(runFolder, item.stored));
        // CREATE_NEW fails if something has appeared at the place since, so only a file made here
        // is written to.
        UniqueFileHandle to(
            CreateFileW(place.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::uint64_t size = 0;
        std::string hash;
        // Kept because the handle is closed before the check: on failure only a file created here
        // may be deleted.
        const bool created = static_cast<bool>(to);
        const bool copied = from && created && CopyBytes(from.Get(), to.Get(), size, hash);
        // Closed first, since DeleteFileW fails on a file held open without sharing.
        to = UniqueFileHandle();
        if (!copied || hash != item.sha256 || size != item.size) {
            if (created) DeleteFileW(place.c_str());
            result.error = L"cannot write " + place;
            return result;
        }
        SetFileAttributesW(place.c_str(), item.attributes & kKeptAttributes);
    }
    // Folders' own attributes last, the deepest first: a read-only folder
    // takes new files all the same, but this keeps the order plain.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const SavedItem& item = copy.items[*it];
        SetFileAttributesW(Join(copy.path, item.relative).c_str(), item.attributes & kKeptAttributes);
    }
    result.restored = true;
    return result;
}

}  // namespace FileCopies
