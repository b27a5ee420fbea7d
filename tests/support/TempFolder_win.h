#pragma once
// A private folder under the user's temporary folder, removed with everything
// in it when the object goes (links in it are removed, never followed).

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestFiles_win.h"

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
    ~TempFolder() { TestFiles::RemoveTree(path_.wstring()); }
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
    std::filesystem::path path_;
    static inline int counter_ = 0;
};
