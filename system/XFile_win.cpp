#include "system/XFile_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "system/ComPtr_win.h"
#include "system/FileRules.h"
#include "system/Logger.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace {

std::wstring UpToNul(const wchar_t* buffer, size_t capacity) {
    return std::wstring(XString::CutAtNul(std::wstring_view(buffer, capacity)));
}

// An icon from the shell's system image list, or none.
HICON SystemImageListIcon(const std::wstring& path, UINT sizeFlag) {
    SHFILEINFOW info{};
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | sizeFlag));
    if (!list) return nullptr;
    return ImageList_GetIcon(list, info.iIcon, ILD_IMAGE);
}

// The shell's icon of the file; logs when the call fails, and asks once more
// with redirection off on WOW64.
HICON ShellIcon(const std::wstring& path, UINT flags, UINT wow64Flags, const wchar_t* failure) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), flags) == 0) Logger::Log(failure);
    if (!info.hIcon && XSystem::IsWow64()) {
        RedirectionOff off;
        SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), wow64Flags);
    }
    return info.hIcon;
}

// The first icon inside a program file, in both sizes (the large one alone
// when smallIcon is null). Nothing when the file holds no icon; else whether
// the large one came.
std::optional<bool> IconsFromProgram(const std::wstring& path, UniqueHIcon* smallIcon, UniqueHIcon& largeIcon) {
    RedirectionOff off;
    if (ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0) == 0) return std::nullopt;
    HICON large = nullptr;
    HICON small = nullptr;
    ExtractIconExW(path.c_str(), 0, &large, smallIcon ? &small : nullptr, 1);
    UniqueHIcon largeOwner(large);
    UniqueHIcon smallOwner(small);
    if (smallOwner) *smallIcon = std::move(smallOwner);
    if (!largeOwner) return false;
    largeIcon = std::move(largeOwner);
    return true;
}

// A program file mapped for reading its resources only: no code of it runs
// and nothing it imports is loaded.
UniqueHModule LoadForResources(const std::wstring& path) {
    UniqueHModule module(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
    // Windows XP knows no image-resource loads and refuses the flag.
    if (!module) module.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    return module;
}

// The name of the first resource of a type, or of its first language.
struct FirstResource {
    std::wstring text;  // a named resource
    WORD id = 0;        // a numbered one, when text is empty
    WORD language = 0;
    bool found = false;

    LPCWSTR Name() const { return text.empty() ? MAKEINTRESOURCEW(id) : text.c_str(); }
};

BOOL CALLBACK TakeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) noexcept {
    auto* first = reinterpret_cast<FirstResource*>(param);
    try {
        // The name is the system's only until the callback returns.
        if (IS_INTRESOURCE(name)) first->id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        else first->text = name;
        first->found = true;
    } catch (...) {
    }
    return FALSE;
}

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) noexcept {
    auto* first = reinterpret_cast<FirstResource*>(param);
    first->language = language;
    first->found = true;
    return FALSE;
}

// The version resource GetFileVersionInfo would take: number 1 (the
// VS_VERSION_INFO resource) in any language, else the first version resource
// of any name and language.
HRSRC FindVersionResource(HMODULE module) {
    constexpr WORD kVersionInfoId = 1;
    if (HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kVersionInfoId), RT_VERSION)) return info;
    FirstResource first;
    EnumResourceNamesW(module, RT_VERSION, TakeFirstName, reinterpret_cast<LONG_PTR>(&first));
    if (!first.found) return nullptr;
    if (HRSRC info = FindResourceW(module, first.Name(), RT_VERSION)) return info;
    first.found = false;
    EnumResourceLanguagesW(module, RT_VERSION, first.Name(), TakeFirstLanguage, reinterpret_cast<LONG_PTR>(&first));
    if (!first.found) return nullptr;
    return FindResourceExW(module, RT_VERSION, first.Name(), first.language);
}

// A copy of the file's version block, read without version.dll: that library
// is no KnownDLL, so importing it would let a copy beside the program load
// first.
std::optional<std::vector<std::uint8_t>> VersionResourceOf(const std::wstring& path) {
    UniqueHModule module = LoadForResources(path);
    if (!module) return std::nullopt;
    HRSRC info = FindVersionResource(module.Get());
    if (!info) return std::nullopt;
    const DWORD size = SizeofResource(module.Get(), info);
    HGLOBAL loaded = LoadResource(module.Get(), info);
    const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes || size == 0) return std::nullopt;
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace

bool XFile::PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool XFile::FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool XFile::FolderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool XFile::ReadVersionHeader(std::span<const std::uint8_t> block, VersionBlock::Layout layout,
                              std::size_t& position, std::uint16_t& valueLength, std::wstring& key) {
    return VersionBlock::ReadHeader(block, layout, position, valueLength, key);
}

std::wstring XFile::QueryVersionString(std::span<const std::uint8_t> block, const std::wstring& field,
                                       const std::wstring& preferredTable, const std::wstring& fallbackTable) {
    auto query = [block](const std::wstring& subBlock) { return VersionBlock::QueryText(block, subBlock); };
    return VersionBlock::QueryString(query, field, preferredTable, fallbackTable);
}

bool XFile::GetVersionInfo(const std::wstring& path, std::wstring& description, std::wstring& fileVersion,
                           std::wstring& companyName, std::wstring& productName) {
    if (FileRules::IsNetworkPath(path)) return false;
    try {
        std::optional<std::vector<std::uint8_t>> buffer;
        {
            RedirectionOff off;
            buffer = VersionResourceOf(path);
        }
        if (!buffer) return false;
        const std::span<const std::uint8_t> block(*buffer);
        const std::wstring fallback = VersionBlock::FindFallbackTable(block);

        std::wstring preferred;
        auto translation = VersionBlock::QueryValue(block, L"\\VarFileInfo\\Translation");
        if (translation && translation->size() >= 4) {
            preferred = VersionBlock::TableFromTranslation(translation->first(4));
        }

        std::wstring fields[4];
        const wchar_t* names[4] = {L"FileDescription", L"CompanyName", L"FileVersion", L"ProductName"};
        for (int i = 0; i < 4; ++i) fields[i] = QueryVersionString(block, names[i], preferred, fallback);
        description = std::move(fields[0]);
        companyName = std::move(fields[1]);
        fileVersion = std::move(fields[2]);
        productName = std::move(fields[3]);
        return true;
    } catch (...) {
        return false;
    }
}

void XFile::GetShortcutPath(const std::wstring& path, std::wstring& arguments, std::wstring& workingFolder,
                            std::wstring& target) {
    target = path;
    if (path.empty() || !PathExists(path)) return;
    try {
        ComPtr<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(link.Put()))) ||
            !link) {
            throw std::runtime_error("no shell link object");
        }
        ComPtr<IPersistFile> file = QueryInterfaceOf<IPersistFile>(link.Get(), IID_IPersistFile);
        if (!file) throw std::runtime_error("no IPersistFile");

        HRESULT loaded;
        {
            RedirectionOff off;
            loaded = file.Get()->Load(path.c_str(), STGM_READ);
        }
        if (loaded != S_OK) {
            Logger::Log(L"XFile.GetShortcutPath: PFile.Load fail: " + path);
            return;
        }

        wchar_t buffer[MAX_PATH + 1] = {};
        {
            RedirectionOff off;
            // Never SLR_INVOKE_MSI: a link to an installer's product would have
            // Windows Installer repair or install it, with our rights, from
            // whatever the link's product names.
            link.Get()->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE | (10 << 16));
            LPITEMIDLIST items = nullptr;
            if (SUCCEEDED(link.Get()->GetIDList(&items)) && items) {
                if (!SHGetPathFromIDListW(items, buffer)) buffer[0] = L'\0';
                CoTaskMemFree(items);
            }
        }
        target = UpToNul(buffer, MAX_PATH + 1);

        wchar_t text[MAX_PATH] = {};
        if (FAILED(link.Get()->GetArguments(text, MAX_PATH))) text[0] = L'\0';
        arguments = UpToNul(text, MAX_PATH);
        text[0] = L'\0';
        if (FAILED(link.Get()->GetWorkingDirectory(text, MAX_PATH))) text[0] = L'\0';
        workingFolder = UpToNul(text, MAX_PATH);
    } catch (...) {
        target = path;
        Logger::Log(L"XFile.GetShortcutPath: Common error: Path=" + path);
    }
}

namespace {

// The steps of ExtractIcons; without smallIcon no small icon is ever asked
// for, which spares the shell half its work.
bool ExtractIconsInto(const std::wstring& path, UniqueHIcon* smallIcon, UniqueHIcon& largeIcon, bool skipShellIcon) {
    if (FileRules::IsNetworkPath(path)) return false;
    std::wstring file = path;
    if (!file.empty()) {
        if (smallIcon) {
            if (UniqueHIcon small{SystemImageListIcon(file, SHGFI_SMALLICON)}) *smallIcon = std::move(small);
        }
        if (UniqueHIcon large{SystemImageListIcon(file, SHGFI_LARGEICON)}) {
            largeIcon = std::move(large);
            return true;
        }
        if (FileRules::LowerExtension(file) == L".lnk") {
            std::wstring arguments, folder, target;
            XFile::GetShortcutPath(file, arguments, folder, target);
            if (!target.empty() && XFile::PathExists(target)) file = target;
        }
        if (FileRules::LowerExtension(file) == L".exe") {
            try {
                if (auto found = IconsFromProgram(file, smallIcon, largeIcon)) return *found;
            } catch (...) {
                return false;
            }
        }
    }
    if (skipShellIcon) return false;

    try {
        UniqueHIcon small{ShellIcon(file, SHGFI_ICON | SHGFI_SMALLICON, SHGFI_ICON | SHGFI_SMALLICON,
                                    L"XFile.ExtractIcons SHGetFileInfo 1 fail")};
        if (small && smallIcon) *smallIcon = std::move(small);
        if (file.empty()) return false;
        UniqueHIcon large{ShellIcon(file, SHGFI_SYSICONINDEX | SHGFI_ICON, SHGFI_ICON,
                                    L"XFile.ExtractIcons, SHGetFileInfo 2 fail")};
        if (!large) return false;
        largeIcon = std::move(large);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool XFile::ExtractIcons(const std::wstring& path, UniqueHIcon& smallIcon, UniqueHIcon& largeIcon,
                         bool skipShellIcon) {
    return ExtractIconsInto(path, &smallIcon, largeIcon, skipShellIcon);
}

bool XFile::ExtractLargeIcon(const std::wstring& path, UniqueHIcon& largeIcon) {
    return ExtractIconsInto(path, nullptr, largeIcon, true);
}
