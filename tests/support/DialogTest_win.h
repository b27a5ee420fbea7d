#pragma once
// What the dialog windows' tests share: a stand-in for the main window, shown;
// language files of the test's own in a temporary folder, with the "Language"
// value put back as it was found; the links the windows open, caught instead
// of reaching the shell; the error report and the queue left clean.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lang/LanguageFile_win.h"
#include "support/DialogDriver_win.h"
#include "support/MachineSeed_win.h"
#include "support/TempFolder_win.h"
#include "support/TestWindow_win.h"
#include "ui/Application_win.h"
#include "ui/OpenLink_win.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousReport_ = TApplication::Instance().SetErrorReporter(
            [this](const std::wstring& text) { reported.push_back(text); });
        previousHook_ = SetOpenLinkHook([this](HWND parent, const std::wstring& target) {
            opened.emplace_back(parent, target);
        });
        main_ = std::make_unique<TestWindow>(L"main window", nullptr, 180, 140);
        main_->ShowQuietly();
        UpdateWindow(main_->Handle());
        // No "Language" value: English.ini, unless a test asks for another.
        seed_.AbsentValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", RawRegistry::View::Default32);
    }
    void TearDown() override {
        SetOpenLinkHook(previousHook_);
        TApplication::Instance().SetErrorReporter(previousReport_);
        TApplication::Instance().ProcessMessages();
        EXPECT_TRUE(reported.empty()) << "an error reached the error report";
    }

    HWND Main() const { return main_->Handle(); }

    // The "Language" value; 0 removes it (English.ini).
    void SetLanguage(DWORD number) {
        if (number == 0)
            seed_.AbsentValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", RawRegistry::View::Default32);
        else
            seed_.ForeignValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", number, RawRegistry::View::Default32);
    }

    // A language file of the test's folder, UTF-16LE with a byte-order mark
    // as the shipped ones.
    void WriteIni(const std::wstring& name, const std::wstring& text) {
        std::ofstream out(folder_.Path() / name, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (wchar_t c : text) {
            const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
            out.write(bytes, 2);
        }
    }
    // The language file of the test's folder (none there unless written).
    TLanguageFile OwnLanguage() const { return TLanguageFile(folder_.Str()); }
    // The shipped files beside the program.
    static TLanguageFile ShippedLanguage() { return TLanguageFile(TLanguageFile::ProgramFolder()); }

    const TempFolder& Folder() const { return folder_; }

    static constexpr wchar_t kCompanyKey[] = L"SOFTWARE\\Tessaline";

    std::vector<std::wstring> reported;
    std::vector<std::pair<HWND, std::wstring>> opened;
    MachineSeed seed_;

private:
    TempFolder folder_;
    std::unique_ptr<TestWindow> main_;
    TApplication::ErrorReporter previousReport_;
    OpenLinkHook previousHook_;
};
