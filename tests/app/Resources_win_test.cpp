// The program file carries its manifest and version information.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess_win.h"

namespace {

// Frees the module on every way out of the test, including the early return of a failed ASSERT. It
// is made only after the handle was checked, so it never gets a null one.
struct LibraryCloser {
    HMODULE module;
    ~LibraryCloser() { FreeLibrary(module); }
};

TEST(ProgramResources, ManifestAsksForCommonControls6AndTheInvokersRights) {
    // Loaded as a data file, the program is only mapped for reading its resources and none of its
    // code runs.
    HMODULE module = LoadLibraryExW(BesideTestProgram(L"quillmere.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    LibraryCloser closer{module};
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(resource);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // The length comes from the resource size because resource data need not end in a null
    // character.
    std::string manifest(data, SizeofResource(module, resource));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("supportedOS"), std::string::npos);
}

TEST(ProgramResources, VersionInformationNamesTheProduct) {
    const std::wstring path = BesideTestProgram(L"quillmere.exe");
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    auto text = [&](const wchar_t* field) {
        // The strings are looked up in this one language and code page block. A field missing
        // there gives an empty text, so the comparison fails instead of reading a null pointer.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
        wchar_t* value = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars)) return std::wstring();
        return std::wstring(value);
    };
    EXPECT_EQ(text(L"ProductName"), L"Quillmere");
    EXPECT_EQ(text(L"ProductVersion"), L"2.2");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one, so 2.2 is 0x00020002.
    EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(2, 2)));
}

}  // namespace
