/*
 * Turns paths into canonical and system spellings, opens entries, and then reads, lists, renames
 * or marks them through their handles. Canonical takes a caller's path to the FileRules form,
 * SystemForm turns that form into what the Win32 calls receive, and RealPlace brings a handle's
 * path back to the same form, so that places can be compared as text. The native calls are found
 * by name at run time, and their users test for null first, which leads to a failure, an empty
 * list or another route.
 */
#include "system/FileHandles_win.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/XSystem_win.h"

using FileRules::DeleteRefusal;

namespace FileHandles {

const FileRules::LowerCase kLower = &XSystem::LowerCase;

namespace {

// ---- Calls that not every system has, looked up once ----

struct IoStatus {
    // The system fills this block in, so the union has to keep pointer width: on 64-bit Windows
    // the status uses 4 bytes of an 8-byte slot and information starts at offset 8.
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};
struct BasicInformation {
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;  // 0: left as they are
    ULONG fileAttributes;                                                   // 0: left as it is
};
struct DispositionInformation {
    BOOLEAN deleteFile;
};
// The name runs on past fileName[1], so the caller allocates the structure plus the name's bytes.
// fileNameLength counts bytes, not characters.
struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
};
constexpr ULONG kFileBasicInformation = 4;
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileDispositionInformation = 13;

// One record of a listing. The next one starts nextEntryOffset bytes after the start of this one,
// and 0 marks the last.
struct DirectoryInformation {
    ULONG nextEntryOffset;
    ULONG fileIndex;
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime, endOfFile, allocationSize;
    ULONG fileAttributes;
    ULONG fileNameLength;
    WCHAR fileName[1];
};
constexpr ULONG kFileDirectoryInformation = 1;
constexpr LONG kNoMoreFiles = static_cast<LONG>(0x80000006);

// Both lengths are in bytes and no terminator is needed: a name of 5 characters has length 10.
struct CountedText {
    USHORT length;
    USHORT maximumLength;
    PWSTR buffer;
};
// With rootDirectory set, objectName is looked up relative to that opened folder, which lets
// OpenInFolder work without the folder's path.
struct ObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    CountedText* objectName;
    ULONG attributes;
    void* securityDescriptor;
    void* securityQualityOfService;
};
constexpr ULONG kCaseInsensitive = 0x40;
constexpr ULONG kOpenExisting = 1;  // FILE_OPEN
constexpr ULONG kCreateNew = 2;     // FILE_CREATE
constexpr ULONG kSynchronousIo = 0x20;
constexpr ULONG kNonDirectoryFile = 0x40;
constexpr ULONG kOpenReparsePoint = 0x200000;

using SetInformationFn = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, ULONG);
using QueryInformationFn = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, ULONG);
using CreateFileFn = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, ObjectAttributes*, IoStatus*, LARGE_INTEGER*, ULONG, ULONG,
                                  ULONG, ULONG, void*, ULONG);
using QueryDirectoryFn = LONG(NTAPI*)(HANDLE, HANDLE, void*, void*, IoStatus*, void*, ULONG, ULONG, BOOLEAN, void*,
                                      BOOLEAN);
using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// ntdll's call has been there since Windows NT; the final path of a handle
// came with Windows Vista.
SetInformationFn SetInformation() {
    // Looked up on the first call and kept, a null result included, so callers test the pointer
    // each time. ntdll.dll is mapped into every Windows process and needs no loading here.
    static const auto call = reinterpret_cast<SetInformationFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
    return call;
}

QueryInformationFn QueryInformation() {
    static const auto call = reinterpret_cast<QueryInformationFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    return call;
}

CreateFileFn CreateFileCall() {
    static const auto call = reinterpret_cast<CreateFileFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return call;
}

QueryDirectoryFn QueryDirectory() {
    static const auto call = reinterpret_cast<QueryDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryDirectoryFile")));
    return call;
}

FinalPathFn FinalPathCall() {
    static const auto call = reinterpret_cast<FinalPathFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    return call;
}

// An NTSTATUS is negative for warnings and errors, so zero and above count as success. The handle
// must already carry the access the kind needs: DELETE for deletion and renaming,
// FILE_WRITE_ATTRIBUTES for basic information.
bool SetInformation(HANDLE handle, void* data, ULONG size, ULONG kind) {
    const SetInformationFn call = SetInformation();
    if (!call) return false;
    IoStatus status{};
    return call(handle, &status, data, size, kind) >= 0;
}

}  // namespace

bool KnowsRealPlaces() { return FinalPathCall() != nullptr; }

bool MarkForDeletion(HANDLE handle) {
    DispositionInformation disposition{TRUE};
    return SetInformation(handle, &disposition, sizeof(disposition), kFileDispositionInformation);
}

// Writes back the whole set the caller passed, less one bit, so the attributes should be freshly
// read from this handle. The times stay zero and are therefore left alone.
void ClearReadOnly(HANDLE handle, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return;
    BasicInformation basic{};
    basic.fileAttributes = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    // Zero would mean "leave as it is" and the read-only bit would stay. Attributes of 0x01 alone
    // come to 0 here and are written as 0x80, the normal attribute.
    if (basic.fileAttributes == 0) basic.fileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetInformation(handle, &basic, sizeof(basic), kFileBasicInformation);
}

bool RenameOver(HANDLE handle, const std::wstring& canonicalTarget) {
    const std::wstring target = L"\\??\\" + SystemForm(canonicalTarget).substr(4);
    std::vector<std::uint8_t> buffer(sizeof(RenameInformation) + target.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
    information->replaceIfExists = TRUE;
    information->rootDirectory = nullptr;
    information->fileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), information->fileName);
    return SetInformation(handle, information, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
}

// The colon keeps out drive letters and named streams. The null character is appended on its own
// because a literal would end before it. At most 255 characters pass, so the byte count in
// OpenInFolder, at most 510, fits its USHORT.
bool IsPlainName(const std::wstring& name) {
    return !name.empty() && name.size() < 256 && name != L"." && name != L".." &&
           name.find_first_of(std::wstring(L"\\/:") + L'\0') == std::wstring::npos;
}

UniqueFileHandle OpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, bool create) {
    const CreateFileFn call = CreateFileCall();
    if (!call || !IsPlainName(name)) return UniqueFileHandle();
    // The counted text needs a writable pointer, so it points into this copy, which has to live
    // until the call returns.
    std::wstring text = name;
    CountedText counted{static_cast<USHORT>(text.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(text.size() * sizeof(wchar_t)), text.data()};
    ObjectAttributes attributes{sizeof(ObjectAttributes), folder, &counted, kCaseInsensitive, nullptr, nullptr};
    IoStatus status{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    // Synchronous mode requires SYNCHRONIZE, so it is added to whatever access was asked for. A
    // folder of that name makes the call fail, and with create set an existing name does too,
    // instead of being overwritten.
    const LONG result = call(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                             create ? kCreateNew : kOpenExisting, kSynchronousIo | kNonDirectoryFile | kOpenReparsePoint,
                             nullptr, 0);
    if (result < 0) return UniqueFileHandle();
    return UniqueFileHandle(opened);
}

bool RenameInFolder(HANDLE handle, HANDLE folder, const std::wstring& name) {
    // Checked first because a separator in the name could lead out of the folder given as
    // rootDirectory.
    if (!IsPlainName(name)) return false;
    std::vector<std::uint8_t> buffer(sizeof(RenameInformation) + name.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
    information->replaceIfExists = TRUE;
    information->rootDirectory = folder;
    information->fileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), information->fileName);
    return SetInformation(handle, information, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
}

// A file index means something only together with its volume, as two volumes may use the same
// number. A handle that cannot be queried gives false, so false may also mean unknown.
bool SameEntry(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return GetFileInformationByHandle(first, &a) && GetFileInformationByHandle(second, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Fetches the folder in batches of 64 KB. An error ends the loop just as the end of the folder
// does, with the entries gathered so far, so an empty result does not prove an empty folder.
std::vector<Listed> List(HANDLE folder) {
    std::vector<Listed> entries;
    const QueryDirectoryFn query = QueryDirectory();
    if (!query) return entries;
    std::vector<ULONGLONG> buffer(64 * 1024 / sizeof(ULONGLONG));  // aligned as the entries need
    // The fixed part before the name, 64 bytes. sizeof is larger through fileName[1] and padding,
    // and testing against it could drop a short last record: one with a single-letter name needs
    // only 66 bytes.
    constexpr size_t kHead = offsetof(DirectoryInformation, fileName);
    // The handle remembers its position between calls. Only the first call starts over; restarting
    // each time would fetch the first batch again and again.
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
        IoStatus status{};
        const LONG result = query(folder, nullptr, nullptr, nullptr, &status, buffer.data(),
                                  static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)), kFileDirectoryInformation,
                                  FALSE, nullptr, restart);
        if (result < 0 || result == kNoMoreFiles) break;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        const std::uint8_t* end = bytes + status.information;
        for (const std::uint8_t* at = bytes; static_cast<size_t>(end - at) >= kHead;) {
            const auto* entry = reinterpret_cast<const DirectoryInformation*>(at);
            if (entry->fileNameLength > static_cast<size_t>(end - at) - kHead) break;
            std::wstring name(entry->fileName, entry->fileNameLength / sizeof(WCHAR));
            if (name != L"." && name != L"..") entries.push_back({std::move(name), entry->fileAttributes});
            if (entry->nextEntryOffset == 0) break;
            at += entry->nextEntryOffset;
        }
    }
    return entries;
}

// ---- Paths ----

std::wstring SystemForm(const std::wstring& canonical) {
    std::wstring path = canonical;
    const bool root = FileRules::FoldersAlongPath(path).empty();
    if (!root && !path.empty() && path.back() == L'\\') path.pop_back();
    if (FileRules::IsNetworkPath(path)) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::optional<std::wstring> Canonical(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::nullopt;
    // Without a buffer the call returns the size with terminator, with one the length without it:
    // 5 and then 4 for c:\b. If the second result does not fit, the answer grew in between, as a
    // changed current folder can cause, and the path is given up.
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::nullopt;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0 || size >= full.size()) return std::nullopt;
    full.resize(size);
    return FileRules::CanonicalFolder(full);
}

std::optional<std::wstring> RealPlace(HANDLE handle) {
    const FinalPathFn call = FinalPathCall();
    if (!call) return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    // A path that fits returns its length, one that does not returns the size needed. A place of
    // 300 characters fails with the first 260 and fits on the second attempt; a rename in between
    // can make it grow again, hence a limited number of tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = call(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return FileRules::CanonicalFolder(buffer);
        }
        buffer.assign(length + 1, L'\0');
    }
    return std::nullopt;
}

DWORD AttributesOf(const std::wstring& canonical) { return GetFileAttributesW(SystemForm(canonical).c_str()); }

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing entry would count
// as a link.
bool IsLinkAttribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Looks at the path itself as well as the folders above it, but not at the root, which
// FoldersAlongPath leaves out.
bool AnyLinkAlong(const std::wstring& canonical) {
    for (const std::wstring& folder : FileRules::FoldersAlongPath(canonical)) {
        if (IsLinkAttribute(AttributesOf(folder))) return true;
    }
    return false;
}

UniqueFileHandle OpenEntry(const std::wstring& canonical, DWORD access, bool holdPlace) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (holdPlace ? 0 : FILE_SHARE_DELETE);
    // CreateFileW opens folders only with backup semantics.
    return UniqueFileHandle(CreateFileW(SystemForm(canonical).c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::optional<DWORD> HandleAttributes(HANDLE handle) {
    // The attributes alone: GetFileInformationByHandle asks the volume for
    // its serial number too, which Wine answers slowly, and every file read
    // below an opened folder asks this.
    if (const QueryInformationFn call = QueryInformation()) {
        BasicInformation basic{};
        IoStatus status{};
        if (call(handle, &status, &basic, sizeof(basic), kFileBasicInformation) >= 0) return basic.fileAttributes;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return info.dwFileAttributes;
}

// The error code is read only after the query has failed, when it has a meaning. Access denied
// gives false, since the name may still be there.
bool Gone(const std::wstring& canonical) {
    return AttributesOf(canonical) == INVALID_FILE_ATTRIBUTES &&
           (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// With real places available, a link on the way does no harm, as the place behind it is returned.
// Otherwise the spelled path is returned, which holds only if no folder along it is a link. A
// refusal comes with an empty place, so test refusal before using place.
Root RealRoot(const std::wstring& allowedRoot) {
    const std::optional<std::wstring> lexical = Canonical(allowedRoot);
    if (!lexical) return {{}, DeleteRefusal::NoRoot};
    UniqueFileHandle handle(CreateFileW(SystemForm(*lexical).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return {{}, DeleteRefusal::NoRoot};
    const std::optional<DWORD> attributes = HandleAttributes(handle.Get());
    if (!attributes || !(*attributes & FILE_ATTRIBUTE_DIRECTORY)) return {{}, DeleteRefusal::NoRoot};
    if (FinalPathCall()) {
        std::optional<std::wstring> place = RealPlace(handle.Get());
        // No falling back on the spelled path here: it may run through a link that nothing has
        // checked on this route.
        if (!place) return {{}, DeleteRefusal::NoRoot};
        return {*place, DeleteRefusal::None};
    }
    if (AnyLinkAlong(*lexical)) return {{}, DeleteRefusal::LinkOnPath};
    return {*lexical, DeleteRefusal::None};
}

}  // namespace FileHandles
