// Replacing a file's content where someone else may have planted a file or a
// link beside it: the new content goes into a file that this call alone
// created and checked, and that same handle is renamed over the old file.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <optional>
#include <string>

#include "system/FileHandles_win.h"
#include "system/Logger.h"
#include "system/XFile_win.h"
#include "system/XSystem_win.h"

using namespace FileHandles;

namespace {

XFile::ReplaceOutcome Replace(const std::wstring& path, std::span<const std::uint8_t> bytes,
                              const std::wstring* keptFolder) {
    using ReplaceOutcome = XFile::ReplaceOutcome;
    if (FileRules::IsNetworkOrDevicePath(path)) return ReplaceOutcome::CannotWrite;
    const std::optional<std::wstring> target = Canonical(path);
    if (!target) return ReplaceOutcome::CannotWrite;
    const std::wstring targetFile = target->substr(0, target->size() - 1);
    const size_t slash = targetFile.find_last_of(L'\\');
    const std::wstring folder = targetFile.substr(0, slash + 1);
    const std::wstring name = targetFile.substr(slash + 1);
    const Root root = RealRoot(folder);
    if (root.refusal != FileRules::DeleteRefusal::None) return ReplaceOutcome::CannotWrite;
    if (keptFolder && (keptFolder->empty() || !FileRules::IsSameFolder(root.place, *keptFolder, kLower))) {
        Logger::Log(L"XFile.ReplaceFileContent: the folder now leads elsewhere: " + folder);
        return ReplaceOutcome::CannotWrite;
    }

    // A name nobody can know beforehand, created only if nothing has it, and
    // never through a link: whatever was planted beside the file is not
    // written through.
    const std::wstring freshName = name + L"." + XSystem::NewGuidString() + L".new";
    const std::wstring fresh = folder + freshName;
    UniqueFileHandle file(CreateFileW(SystemForm(fresh + L"\\").c_str(),
                                      GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return ReplaceOutcome::CannotWrite;

    BY_HANDLE_FILE_INFORMATION info{};
    bool ours = GetFileInformationByHandle(file.Get(), &info) && !IsLinkAttribute(info.dwFileAttributes) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks == 1;
    if (ours && KnowsRealPlaces()) {
        const std::optional<std::wstring> real = RealPlace(file.Get());
        ours = real && FileRules::IsSameFolder(*real, root.place + freshName, kLower);
    }
    if (!ours) {
        // Not what was just made: it is left as it is, and nothing is written.
        Logger::Log(L"XFile.ReplaceFileContent: the new file is not where it was made: " + fresh);
        return ReplaceOutcome::CannotWrite;
    }

    auto discard = [&file](ReplaceOutcome outcome) {
        MarkForDeletion(file.Get());
        file.Reset();
        return outcome;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return discard(ReplaceOutcome::CannotWrite);
        }
        done += written;
    }
    if (!FlushFileBuffers(file.Get())) return discard(ReplaceOutcome::CannotWrite);

    // Renamed through the handle that wrote it, over the file's own name.
    if (!RenameOver(file.Get(), *target)) return discard(ReplaceOutcome::CannotReplace);
    return ReplaceOutcome::Replaced;
}

}  // namespace

XFile::ReplaceOutcome XFile::ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes) {
    return Replace(path, bytes, nullptr);
}

XFile::ReplaceOutcome XFile::ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                                const KeptRoot& folder) {
    return Replace(path, bytes, &folder.real);
}
