#pragma once
// A private folder under the user's temporary folder, removed with everything
// in it when the object goes.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, base);
        // Process ids come round again: the tick count keeps names apart.
        path_ = std::filesystem::path(base) / (L"quillmere-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                               std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { RemoveTree(L"\\\\?\\" + path_.wstring()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::wstring Str() const { return path_.wstring(); }

    // Writes a file (and its folders) below the folder; returns its full path.
    std::wstring Write(const std::wstring& relative, const std::string& content = "x") const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.wstring();
    }

private:
    // Takes the long form of a path ("\\?\..."), which reaches beyond MAX_PATH.
    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = folder + L"\\" + name;
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(child);
                } else {
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::filesystem::path path_;
    static inline int counter_ = 0;
};
