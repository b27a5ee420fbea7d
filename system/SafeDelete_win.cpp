// Deleting where someone else may hold the pen: the program runs elevated
// while the places it cleans up are writable by the user and by whatever the
// user runs. Everything here works on what it checked: an entry is opened
// without following links, the opened handle's real place is compared with
// where it should be, and the deletion goes through that same handle, so a
// link swapped in between cannot redirect it.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "system/FileHandles_win.h"
#include "system/FileRules.h"
#include "system/Logger.h"
#include "system/XFile_win.h"
#include "system/XSystem_win.h"

using FileRules::DeleteRefusal;
using FileRules::DeleteResult;
using namespace FileHandles;

namespace {

// ---- The walk ----

class TreeDeleter {
public:
    explicit TreeDeleter(DeleteResult& result) : result_(result) {}

    // Empties an opened, checked folder whose real place is `place`.
    void Empty(HANDLE folder, const std::wstring& place, int depth) {
        if (depth >= FileRules::kDeleteDepthLimit) {
            result_.notDeleted.push_back(place);
            return;
        }
        // The folder is held open against renaming; still, its place is
        // asked again before anything below it is touched.
        if (KnowsRealPlaces()) {
            const std::optional<std::wstring> now = RealPlace(folder);
            if (!now || !FileRules::IsSameFolder(*now, place, kLower)) {
                result_.notDeleted.push_back(place);
                return;
            }
        }
        for (const auto& [name, attributes] : List(folder)) Delete(place + name + L"\\", name, attributes, depth);
    }

    // Marks an opened entry for deletion and lets it go; whether it went is
    // asked afterwards, since another open handle keeps it for a while.
    void Finish(UniqueFileHandle entry, const std::wstring& place, DWORD attributes, bool link) {
        if (!link) ClearReadOnly(entry.Get(), attributes);
        const bool marked = MarkForDeletion(entry.Get());
        entry.Reset();
        if (!marked || !Gone(place)) result_.notDeleted.push_back(Shown(place));
    }

private:
    // A file's place is kept in folder form for the comparisons; it is shown without the "\".
    static std::wstring Shown(const std::wstring& place) {
        return place.size() > 1 && place.back() == L'\\' ? place.substr(0, place.size() - 1) : place;
    }

    void Delete(const std::wstring& place, const std::wstring& name, DWORD listedAttributes, int depth) {
        const bool listedLink = IsLinkAttribute(listedAttributes);
        const bool listedFolder = (listedAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool walk = listedFolder && !listedLink;
        DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
        if (walk) access |= FILE_LIST_DIRECTORY;
        UniqueFileHandle entry = OpenEntry(place, access, walk);
        if (!entry) {
            result_.notDeleted.push_back(Shown(place));
            return;
        }
        const std::optional<DWORD> attributes = HandleAttributes(entry.Get());
        if (!attributes) {
            result_.notDeleted.push_back(Shown(place));
            return;
        }
        // What was opened must be the entry itself, in this very folder. A
        // system that follows a link even when asked not to opens its
        // target, whose place gives it away: it is left alone, and so is the
        // link, which cannot be told apart from it there.
        if (KnowsRealPlaces()) {
            const std::optional<std::wstring> real = RealPlace(entry.Get());
            if (!real || !FileRules::IsSameFolder(*real, place, kLower)) {
                result_.notDeleted.push_back(Shown(place));
                Logger::Log(L"XFile.DeleteFolderInside: left an entry that is not where it was listed: " + place +
                            L" " + name);
                return;
            }
        }
        const bool link = listedLink || IsLinkAttribute(*attributes);
        if (!link && (*attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!walk) {  // a file turned into a folder since the listing: not entered
                result_.notDeleted.push_back(Shown(place));
                return;
            }
            Empty(entry.Get(), place, depth + 1);
        }
        Finish(std::move(entry), place, *attributes, link);
    }

    DeleteResult& result_;
};

DeleteResult Refused(DeleteRefusal refusal, const std::wstring& path) {
    if (refusal != DeleteRefusal::Missing) {
        Logger::Log(std::wstring(L"XFile.DeleteInside: refused (") + FileRules::RefusalText(refusal) + L"): " + path);
    }
    DeleteResult result;
    result.refusal = refusal;
    return result;
}

// The checks both deletions share, up to an opened entry whose real place is
// strictly inside the real root.
struct Checked {
    UniqueFileHandle handle;
    std::wstring place;  // canonical folder form
    DWORD attributes = 0;
    DeleteRefusal refusal = DeleteRefusal::None;
};

Checked OpenChecked(const std::wstring& path, const std::wstring& allowedRoot, bool folder,
                    const std::wstring* keptReal) {
    Checked checked;
    auto refuse = [&checked](DeleteRefusal refusal) {
        checked.handle.Reset();
        checked.refusal = refusal;
        return std::move(checked);
    };
    // Nothing on another machine or behind a device name is ever opened.
    if (FileRules::IsNetworkOrDevicePath(path)) return refuse(DeleteRefusal::BadPath);
    if (FileRules::IsNetworkOrDevicePath(allowedRoot)) return refuse(DeleteRefusal::NoRoot);
    const std::optional<std::wstring> lexical = Canonical(path);
    if (!lexical) return refuse(DeleteRefusal::BadPath);
    const std::optional<std::wstring> lexicalRoot = Canonical(allowedRoot);
    if (!lexicalRoot) return refuse(DeleteRefusal::NoRoot);
    // Caught before anything is opened: ".." that climbs out, the root itself.
    if (!FileRules::IsStrictlyInside(*lexical, *lexicalRoot, kLower)) return refuse(DeleteRefusal::OutsideRoot);
    const Root root = RealRoot(allowedRoot);
    if (root.refusal != DeleteRefusal::None) return refuse(root.refusal);
    if (keptReal && (keptReal->empty() || !FileRules::IsSameFolder(root.place, *keptReal, kLower))) {
        return refuse(DeleteRefusal::RootMoved);
    }

    const DWORD listed = AttributesOf(*lexical);
    if (listed == INVALID_FILE_ATTRIBUTES) return refuse(DeleteRefusal::Missing);
    if (IsLinkAttribute(listed)) return refuse(DeleteRefusal::IsLink);
    if (((listed & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return refuse(DeleteRefusal::Missing);

    DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    if (folder) access |= FILE_LIST_DIRECTORY;
    checked.handle = OpenEntry(*lexical, access, folder);
    if (!checked.handle) {
        const DWORD error = GetLastError();
        return refuse(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DeleteRefusal::Missing
                                                                                      : DeleteRefusal::CannotOpen);
    }
    const std::optional<DWORD> attributes = HandleAttributes(checked.handle.Get());
    if (!attributes) return refuse(DeleteRefusal::CannotOpen);
    if (IsLinkAttribute(*attributes)) return refuse(DeleteRefusal::IsLink);
    if (((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return refuse(DeleteRefusal::Missing);
    checked.attributes = *attributes;

    if (KnowsRealPlaces()) {
        const std::optional<std::wstring> real = RealPlace(checked.handle.Get());
        if (!real) return refuse(DeleteRefusal::CannotOpen);
        if (!FileRules::IsStrictlyInside(*real, root.place, kLower)) return refuse(DeleteRefusal::OutsideRoot);
        checked.place = *real;
    } else {
        if (AnyLinkAlong(*lexical)) return refuse(DeleteRefusal::LinkOnPath);
        checked.place = *lexical;
    }
    // A file reached through a link that the system followed anyway carries
    // the target's name: never the file that was meant.
    if (!folder) {
        auto lastName = [](const std::wstring& place) {
            const std::wstring shown = place.substr(0, place.size() - 1);
            return XSystem::LowerCase(shown.substr(shown.find_last_of(L'\\') + 1));
        };
        if (lastName(checked.place) != lastName(*lexical)) return refuse(DeleteRefusal::IsLink);
    }
    return checked;
}

DeleteResult DeleteFolderChecked(const std::wstring& folder, const std::wstring& root, const std::wstring* keptReal) {
    Checked checked = OpenChecked(folder, root, true, keptReal);
    if (checked.refusal != DeleteRefusal::None) return Refused(checked.refusal, folder);
    DeleteResult result;
    TreeDeleter deleter(result);
    deleter.Empty(checked.handle.Get(), checked.place, 0);
    deleter.Finish(std::move(checked.handle), checked.place, checked.attributes, false);
    result.deleted = result.notDeleted.empty();
    if (!result.deleted) Logger::Log(L"XFile.DeleteFolderInside: some entries stay in " + folder);
    return result;
}

DeleteResult DeleteFileChecked(const std::wstring& file, const std::wstring& root, const std::wstring* keptReal) {
    Checked checked = OpenChecked(file, root, false, keptReal);
    if (checked.refusal != DeleteRefusal::None) return Refused(checked.refusal, file);
    DeleteResult result;
    TreeDeleter(result).Finish(std::move(checked.handle), checked.place, checked.attributes, false);
    result.deleted = result.notDeleted.empty();
    return result;
}

}  // namespace

DeleteResult XFile::DeleteFolderInside(const std::wstring& folder, const std::wstring& allowedRoot) {
    return DeleteFolderChecked(folder, allowedRoot, nullptr);
}

DeleteResult XFile::DeleteFileInside(const std::wstring& file, const std::wstring& allowedRoot) {
    return DeleteFileChecked(file, allowedRoot, nullptr);
}

XFile::KeptRoot XFile::KeepRoot(const std::wstring& root) {
    if (FileRules::IsNetworkOrDevicePath(root)) return {root, {}};
    const Root real = RealRoot(root);
    return {root, real.refusal == DeleteRefusal::None ? real.place : std::wstring()};
}

DeleteResult XFile::DeleteFolderInside(const std::wstring& folder, const KeptRoot& root) {
    return DeleteFolderChecked(folder, root.path, &root.real);
}

DeleteResult XFile::DeleteFileInside(const std::wstring& file, const KeptRoot& root) {
    return DeleteFileChecked(file, root.path, &root.real);
}
