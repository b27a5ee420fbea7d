#pragma once
// File-system clean-up for tests: removes only what lies below a folder the
// test made, and never walks through a link. A link (symbolic link, junction
// or any other reparse point) is removed itself; what it points at stays.

#include <windows.h>

#include <string>
#include <vector>

namespace TestFiles {

// Takes the long form of a path ("\\?\..."), which reaches beyond MAX_PATH.
inline std::wstring Long(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

namespace detail {
inline void RemoveEntry(const std::wstring& path, DWORD attributes);

inline void RemoveChildren(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        RemoveEntry(folder + L"\\" + name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

inline void RemoveEntry(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folder && !link) RemoveChildren(path);
    if (folder) {
        if (!RemoveDirectoryW(path.c_str()) && link) DeleteFileW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}
}  // namespace detail

// Removes a file, a link or a folder with everything in it; a link anywhere in
// the tree is removed without entering it. Nothing happens for a missing path.
inline void RemoveTree(const std::wstring& path) {
    // The long form takes a name literally: a trailing "\" would name nothing.
    std::wstring full = Long(path);
    while (full.size() > 7 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    detail::RemoveEntry(full, attributes);
}

// Folders made in places that are not the test's own (the user's application
// data, the program-files folders): only the part of a path that was missing
// is made, and only that part is removed when the object goes.
class CreatedFolders {
public:
    CreatedFolders() = default;
    ~CreatedFolders() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) RemoveTree(*it);
    }
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;

    // Makes the folder and whatever of its parents is missing; returns the path.
    std::wstring Make(const std::wstring& path) {
        std::wstring top;
        std::wstring prefix;
        size_t at = 0;
        while (at <= path.size()) {
            size_t next = path.find_first_of(L"\\/", at);
            if (next == std::wstring::npos) next = path.size();
            prefix = path.substr(0, next);
            at = next + 1;
            if (prefix.empty() || prefix.back() == L':' || prefix == L"\\") continue;
            if (GetFileAttributesW(Long(prefix).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
            if (!CreateDirectoryW(Long(prefix).c_str(), nullptr)) break;
            if (top.empty()) top = prefix;
        }
        if (!top.empty()) made_.push_back(top);
        return path;
    }

private:
    std::vector<std::wstring> made_;
};

}  // namespace TestFiles
