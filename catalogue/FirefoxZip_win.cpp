#include "catalogue/FirefoxZip_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ZipReader.h"
#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/XFile_win.h"
#include "system/XString.h"

namespace {

struct MappedViewTraits {
    using Handle = const void*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { UnmapViewOfFile(h); }
};
using UniqueMappedView = UniqueResource<MappedViewTraits>;

// An archive's bytes, mapped read-only rather than read: only the directory
// and the items asked for are ever touched. Others may read the file
// meanwhile but not change it. (The archive is a local copy: a mapped file on
// a network share that went away mid-read would fault.)
class MappedArchive {
public:
    explicit MappedArchive(const std::wstring& path) { opened_ = Open(path); }

    bool Opened() const noexcept { return opened_; }
    ZipReader::Bytes Bytes() const noexcept { return bytes_; }

private:
    bool Open(const std::wstring& path) {
        file_.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) return false;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_.Get(), &size) || size.QuadPart < 0) return false;
        // Without Zip64 an archive ends below 4 GiB; a 32-bit process could not map more anyway.
        const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
        if (bytes > 0xFFFFFFFFu || bytes > SIZE_MAX) return false;
        if (bytes == 0) return true;  // cannot be mapped; reads as no archive
        UniqueHandle mapping(CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping) return false;
        view_.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));  // keeps the mapping alive
        if (!view_) return false;
        bytes_ = ZipReader::Bytes(static_cast<const std::uint8_t*>(view_.Get()), static_cast<std::size_t>(bytes));
        return true;
    }

    UniqueFileHandle file_;
    UniqueMappedView view_;
    ZipReader::Bytes bytes_;
    bool opened_ = false;
};

// Filter entries are separated by semicolons: a name holding one could match
// across two entries and is never listed.
bool IsListed(const std::wstring& filter, const std::wstring& name) {
    if (name.find(L';') != std::wstring::npos) return false;
    return filter.find(XString::AsciiLower(L";" + name + L";")) != std::wstring::npos;
}

// A file being written under a passing name in the target folder, deleted
// unless it was moved into place.
class PartFile {
public:
    explicit PartFile(const std::wstring& folder) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100 && !handle_; ++attempt) {
            path_ = folder + L"~quillmere-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++counter) + L".part";
            handle_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
            if (!handle_ && GetLastError() != ERROR_FILE_EXISTS) break;
        }
    }
    ~PartFile() {
        handle_.Reset();
        if (!placed_ && !path_.empty()) DeleteFileW(path_.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool Write(const std::vector<std::uint8_t>& data) {
        if (!handle_) return false;
        std::size_t done = 0;
        while (done < data.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
            DWORD written = 0;
            if (!WriteFile(handle_.Get(), data.data() + done, chunk, &written, nullptr) || written == 0) return false;
            done += written;
        }
        return true;
    }

    // Never replaces a file: one that appeared meanwhile stays.
    bool MoveTo(const std::wstring& path) {
        if (!handle_) return false;
        handle_.Reset();
        placed_ = MoveFileExW(path_.c_str(), path.c_str(), 0) != FALSE;
        return placed_;
    }

private:
    std::wstring path_;
    UniqueFileHandle handle_;
    bool placed_ = false;
};

[[noreturn]] void Raise(const std::wstring& path, const wchar_t* what) {
    throw ZipError(XString::ToUtf8(L"<" + path + L"> " + what));
}

}  // namespace

void TShellZip::Unzip(const std::wstring& targetFolder) {
    const MappedArchive archive(FZipfile);
    std::optional<ZipReader::Directory> directory;
    if (archive.Opened()) directory = ZipReader::ReadDirectory(archive.Bytes());
    if (!directory) Raise(FZipfile, L"invalid zipfile");
    if (!XFile::FolderExists(targetFolder)) Raise(targetFolder, L"invalid target folder");

    std::wstring folder = targetFolder;
    XString::AddBackslash(folder);
    for (const ZipReader::Item& item : directory->items) {
        if (item.IsFolder()) continue;
        const std::string_view leaf = ZipReader::LeafName(item.name);
        if (!ZipReader::IsPlainFileName(leaf)) continue;
        const std::wstring name = XString::FromUtf8(leaf);
        if (!IsListed(FFilter, name)) continue;
        const std::wstring target = folder + name;
        if (XFile::PathExists(target)) continue;

        const ZipReader::Extracted extracted = ZipReader::Extract(archive.Bytes(), *directory, item);
        if (extracted.fault != ZipReader::Fault::None) Raise(FZipfile, L"invalid zipfile");
        // A file that cannot be written is missed, as the shell's copy would
        // miss it; the caller finds it absent.
        PartFile part(folder);
        if (part.Write(extracted.data)) part.MoveTo(target);
    }
}

void RegisterZipFolderHandler() noexcept {
    try {
        wchar_t buffer[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH) return;
        std::wstring application(buffer, length);
        XString::AddBackslash(application);
        application += L"regsvr32.exe";

        wchar_t commandLine[] = L" /s zipfldr.dll";  // CreateProcessW may write to it
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(application.c_str(), commandLine, nullptr, nullptr, FALSE,
                           HIGH_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
            // Nobody waits for the registration: let go of it at once.
            UniqueHandle process(info.hProcess);
            UniqueHandle thread(info.hThread);
        }
    } catch (...) {
        // A registration that cannot even be attempted changes nothing the
        // program relies on.
        Logger::LogCaught(L"TShellZip: registering the shell's zip folder: ");
    }
}
