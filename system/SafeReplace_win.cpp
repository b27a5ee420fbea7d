// Replacing a file's content where someone else may have planted a file or a
// link beside it, or may swap the folder itself for a link: the folder is
// opened once, and the new content goes into a file that this call alone
// created in that opened folder and checked; that same handle is renamed
// over the old file, into the same opened folder.

#include "system/OpenedFolder_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "system/FileHandles_win.h"
#include "system/Logger.h"
#include "system/XFile_win.h"
#include "system/XSystem_win.h"

using namespace FileHandles;
using ReplaceOutcome = XFile::ReplaceOutcome;

namespace {
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
}  // namespace

OpenedFolder::OpenedFolder(const XFile::KeptRoot& folder) {
    if (folder.real.empty() || FileRules::IsNetworkOrDevicePath(folder.path) ||
        FileRules::IsNetworkOrDevicePath(folder.real)) {
        return;
    }
    const std::optional<std::wstring> lexical = Canonical(folder.path);
    if (!lexical) return;
    // Held open without sharing deletion: nobody renames it while it is used.
    UniqueFileHandle handle = OpenEntry(*lexical, kFolderAccess, true);
    if (!handle) return;
    const std::optional<DWORD> attributes = HandleAttributes(handle.Get());
    if (!attributes || IsLinkAttribute(*attributes) || !(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    path_ = *lexical;
    place_ = folder.real;
    folder_ = std::move(handle);
    if (!StillInPlace()) {
        Logger::Log(L"OpenedFolder: the folder now leads elsewhere: " + folder.path);
        folder_.Reset();
    }
}

OpenedFolder OpenedFolder::OpenKeeping(const std::wstring& path, XFile::KeptRoot& kept) {
    kept = {path, {}};
    OpenedFolder opened;
    if (FileRules::IsNetworkOrDevicePath(path)) return opened;
    const std::optional<std::wstring> lexical = Canonical(path);
    if (!lexical) return opened;
    UniqueFileHandle handle = OpenEntry(*lexical, kFolderAccess, true);
    if (!handle) return opened;
    const std::optional<DWORD> attributes = HandleAttributes(handle.Get());
    if (!attributes || IsLinkAttribute(*attributes) || !(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return opened;
    // The real place as KeepRoot takes it: from the handle where the system
    // tells it, else the path itself when no link lies along it.
    std::optional<std::wstring> real;
    if (KnowsRealPlaces()) {
        real = RealPlace(handle.Get());
    } else if (!AnyLinkAlong(*lexical)) {
        real = *lexical;
    }
    if (!real || FileRules::IsNetworkOrDevicePath(*real)) return opened;
    kept.real = *real;
    opened.path_ = *lexical;
    opened.place_ = *real;
    opened.folder_ = std::move(handle);
    return opened;
}

bool OpenedFolder::StillInPlace() const {
    if (KnowsRealPlaces()) {
        const std::optional<std::wstring> now = RealPlace(folder_.Get());
        if (!now || !FileRules::IsSameFolder(*now, place_, kLower)) return false;
    } else if (AnyLinkAlong(path_) || !FileRules::IsSameFolder(path_, place_, kLower)) {
        return false;
    }
    // Where a system tells a handle's place by the name it was opened with,
    // the name is asked too: it must still lead to this very folder.
    UniqueFileHandle byName(CreateFileW(SystemForm(path_).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return byName && SameEntry(byName.Get(), folder_.Get());
}

std::optional<std::vector<std::uint8_t>> OpenedFolder::Read(const std::wstring& name, std::size_t maxBytes) const {
    if (!IsOpen()) return std::nullopt;
    const UniqueFileHandle file =
        OpenInFolder(folder_.Get(), name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false);
    if (!file) return std::nullopt;
    const std::optional<DWORD> attributes = HandleAttributes(file.Get());
    if (!attributes || IsLinkAttribute(*attributes) || (*attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart) + 1);
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &got, nullptr) || got == 0) return std::nullopt;
        done += got;
    }
    return bytes;
}

bool OpenedFolder::CanWrite(const std::wstring& name) const {
    if (!IsOpen()) return false;
    const UniqueFileHandle file = OpenInFolder(folder_.Get(), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, false);
    if (!file) return false;
    const std::optional<DWORD> attributes = HandleAttributes(file.Get());
    return attributes && !(*attributes & FILE_ATTRIBUTE_READONLY) && !IsLinkAttribute(*attributes);
}

ReplaceOutcome OpenedFolder::Replace(const std::wstring& name, std::span<const std::uint8_t> bytes) const {
    if (!IsOpen() || !IsPlainName(name)) return ReplaceOutcome::CannotWrite;
    if (!StillInPlace()) {
        Logger::Log(L"XFile.ReplaceFileContent: the folder now leads elsewhere: " + path_);
        return ReplaceOutcome::CannotWrite;
    }

    // A name nobody can know beforehand, created only if nothing has it, and
    // never through a link: whatever was planted beside the file is not
    // written through.
    const std::wstring freshName = name + L"." + XSystem::NewGuidString() + L".new";
    UniqueFileHandle file =
        OpenInFolder(folder_.Get(), freshName, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, true);
    if (!file) return ReplaceOutcome::CannotWrite;

    BY_HANDLE_FILE_INFORMATION info{};
    bool ours = GetFileInformationByHandle(file.Get(), &info) && !IsLinkAttribute(info.dwFileAttributes) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks == 1;
    if (ours && KnowsRealPlaces()) {
        const std::optional<std::wstring> real = RealPlace(file.Get());
        ours = real && FileRules::IsSameFolder(*real, place_ + freshName, kLower);
    }
    if (!ours) {
        // Not what was just made: it is left as it is, and nothing is written.
        Logger::Log(L"XFile.ReplaceFileContent: the new file is not where it was made: " + place_ + freshName);
        return ReplaceOutcome::CannotWrite;
    }
    auto discard = [&file](ReplaceOutcome outcome) {
        MarkForDeletion(file.Get());
        file.Reset();
        return outcome;
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return discard(ReplaceOutcome::CannotWrite);
        }
        done += written;
    }
    if (!FlushFileBuffers(file.Get())) return discard(ReplaceOutcome::CannotWrite);

    // Asked once more just before the rename: the folder may have been
    // swapped while the file was written.
    if (!StillInPlace()) {
        Logger::Log(L"XFile.ReplaceFileContent: the folder now leads elsewhere: " + path_);
        return discard(ReplaceOutcome::CannotWrite);
    }
    // Renamed through the handle that wrote it, over the file's own name in
    // the opened folder.
    if (!RenameInFolder(file.Get(), folder_.Get(), name)) return discard(ReplaceOutcome::CannotReplace);
    return ReplaceOutcome::Replaced;
}

namespace {

ReplaceOutcome Replace(const std::wstring& path, std::span<const std::uint8_t> bytes,
                       const std::wstring* keptFolder) {
    if (FileRules::IsNetworkOrDevicePath(path)) return ReplaceOutcome::CannotWrite;
    const std::optional<std::wstring> target = Canonical(path);
    if (!target) return ReplaceOutcome::CannotWrite;
    const std::wstring targetFile = target->substr(0, target->size() - 1);
    const std::size_t slash = targetFile.find_last_of(L'\\');
    const std::wstring folder = targetFile.substr(0, slash + 1);
    const std::wstring name = targetFile.substr(slash + 1);
    XFile::KeptRoot kept{folder, {}};
    if (keptFolder) {
        kept.real = *keptFolder;
    } else {
        const Root root = RealRoot(folder);
        if (root.refusal != FileRules::DeleteRefusal::None) return ReplaceOutcome::CannotWrite;
        kept.real = root.place;
    }
    const OpenedFolder opened(kept);
    if (!opened.IsOpen()) return ReplaceOutcome::CannotWrite;
    return opened.Replace(name, bytes);
}

}  // namespace

XFile::ReplaceOutcome XFile::ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes) {
    return Replace(path, bytes, nullptr);
}

XFile::ReplaceOutcome XFile::ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                                const KeptRoot& folder) {
    return Replace(path, bytes, &folder.real);
}

std::optional<std::vector<std::uint8_t>> XFile::ReadPlainFile(const std::wstring& path, std::uint64_t limit) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > limit) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return std::nullopt;
        done += read;
    }
    return bytes;
}
