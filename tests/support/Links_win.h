#pragma once
// Symbolic links for tests. Wine's CreateSymbolicLinkW reports success and
// makes nothing, but Wine shows a Linux symbolic link in its drives as a link
// to a folder (a reparse point, attributes 0x410) and follows it like one. So
// under Wine the link is made by the Linux "ln", which Wine starts for a
// Windows program as it would any Linux program; elsewhere by the system.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace TestLinks {

namespace detail {

using UnixNameFn = char*(CDECL*)(LPCWSTR);

inline UnixNameFn UnixName() {
    return reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

inline std::wstring FromUnix(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide;
}

// The Linux path of a Windows path (the last part need not exist yet).
inline std::wstring UnixPath(const std::wstring& path) {
    char* name = UnixName()(path.c_str());
    if (!name) return {};
    std::wstring result = FromUnix(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

inline bool Present(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether the folder lists the name, which a link that leads nowhere still has.
inline bool Listed(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Runs a Linux program from /bin with the arguments and waits until `done`
// says it has had its effect. Wine hands a Linux program no handle to wait on
// (it ends by itself at once), so its effect is what is waited for.
template <typename Done>
bool RunLinux(const wchar_t* program, std::wstring commandLine, Done done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring path = std::wstring(L"Z:\\bin\\") + program;
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 200 && !done(); ++attempt) Sleep(50);
    return done();
}

}  // namespace detail

inline bool UnderWine() { return detail::UnixName() != nullptr; }

// Makes `link` point at `target`. A target given as a Windows path is made
// absolute; `relativeTarget` (such as "." or "..") is written into the link
// as it is. True once the link is there. The link's folder must exist; the
// target must exist too, since a link that leads nowhere cannot be seen.
inline bool Make(const std::wstring& link, const std::wstring& target, bool relativeTarget = false) {
    if (!UnderWine()) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const DWORD flags = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                                ? SYMBOLIC_LINK_FLAG_DIRECTORY
                                : 0;
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | 0x2 /* unprivileged */) &&
               detail::Present(link);
    }
    const std::wstring unixLink = detail::UnixPath(link);
    const std::wstring unixTarget = relativeTarget ? target : detail::UnixPath(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    return detail::RunLinux(L"ln", L"ln -s -- \"" + unixTarget + L"\" \"" + unixLink + L"\"",
                            [&link] { return detail::Present(link); });
}

// Removes a link itself, never what it leads to (Wine cannot remove a Linux
// link through the platform's calls: it follows it). True once it is gone.
inline bool Remove(const std::wstring& link) {
    if (!detail::Listed(link)) return true;
    if (!UnderWine()) {
        return RemoveDirectoryW(link.c_str()) || DeleteFileW(link.c_str()) || !detail::Present(link);
    }
    const std::wstring unixLink = detail::UnixPath(link);
    if (unixLink.empty()) return false;
    return detail::RunLinux(L"rm", L"rm -f -- \"" + unixLink + L"\"", [&link] { return !detail::Listed(link); });
}

// Moves a folder of the test's to a new name, as another process would while
// the program holds it open. Under Wine the Linux "mv" does it (a Linux
// process is bound by no Windows sharing); elsewhere the system, which may
// refuse a folder that is held open. True once it is moved.
inline bool MoveAside(const std::wstring& from, const std::wstring& to) {
    if (!UnderWine()) return MoveFileW(from.c_str(), to.c_str()) != 0;
    const std::wstring unixFrom = detail::UnixPath(from);
    const std::wstring unixTo = detail::UnixPath(to);
    if (unixFrom.empty() || unixTo.empty()) return false;
    return detail::RunLinux(L"mv", L"mv -T -- \"" + unixFrom + L"\" \"" + unixTo + L"\"",
                            [&from, &to] { return !detail::Listed(from) && detail::Present(to); });
}

// The links a test made, removed when it ends (before its folders are).
class Made {
public:
    Made() = default;
    ~Made() { RemoveAll(); }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;

    bool Make(const std::wstring& link, const std::wstring& target, bool relativeTarget = false) {
        if (!TestLinks::Make(link, target, relativeTarget)) return false;
        links_.push_back(link);
        return true;
    }
    void RemoveAll() {
        for (auto it = links_.rbegin(); it != links_.rend(); ++it) Remove(*it);
        links_.clear();
    }

private:
    std::vector<std::wstring> links_;
};

// Whether a path shows as a link (a reparse point) when looked at by name.
inline bool LooksLikeLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Every file below a folder (links are not entered) with its bytes, by the
// path below the folder; folders show with a trailing "\" and no bytes. Two
// equal snapshots mean nothing was added, removed or changed.
inline std::map<std::wstring, std::string> Snapshot(const std::wstring& folder, const std::wstring& below = L"") {
    std::map<std::wstring, std::string> entries;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\" + below + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring relative = below + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            entries[relative + L" (link)"] = "";
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[relative + L"\\"] = "";
            for (auto& entry : Snapshot(folder, relative + L"\\")) entries.insert(std::move(entry));
        } else {
            std::ifstream in(std::filesystem::path(folder + L"\\" + relative), std::ios::binary);
            entries[relative] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

}  // namespace TestLinks
