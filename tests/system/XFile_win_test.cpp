/*
 * Runs XFile's version, shortcut and icon lookups on real files: fixtures beside the test program,
 * and text files and shortcuts written to a temporary folder. Output strings and icon slots mostly
 * start out filled with junk, which shows whether a call wrote to them or left them alone.
 * LogCapture collects the log lines, so a test can also tell a quiet refusal from an attempt that
 * failed. MakeShortcut goes through the shell's COM objects and needs COM initialised on the
 * calling thread. Icons are compared by size or by pixels, because two handles can differ and
 * still show the same picture.
 */
#include "system/XFile_win.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/LogCapture.h"
#include "support/TempFolder_win.h"
#include "system/ComPtr_win.h"
#include "system/Logger.h"

namespace fs = std::filesystem;

namespace {

std::wstring Fixture(const wchar_t* name) { return BesideTestProgram(std::wstring(L"fixtures\\") + name); }

// --- Version information -----------------------------------------------------

TEST(XFileVersionInfo, FieldsFromTheRightTable) {
    // The expected strings of version_fallback.dll come from both of its tables: the company from
    // the preferred one, the description from the first. The fallback is thus decided for each
    // field, not once for the whole file.
    struct Case {
        const wchar_t* file;
        const wchar_t* description;
        const wchar_t* version;
        const wchar_t* company;
        const wchar_t* product;
    } cases[] = {
        {L"version_match.dll", L"Match Toolbar", L"1.2.3.4", L"Tessaline Test", L"Match Product"},
        {L"version_fallback.dll", L"From the first table", L"9.9", L"Preferred Co", L"First Product"},
        {L"version_notranslation.dll", L"Utan \u00f6vers\u00e4ttning", L"3.0", L"Svensk AB",
         L"Verktygsf\u00e4lt"},
        {L"version_long.dll", L"", L"4.0", L"Long Co", L"Long Product"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        // The junk must be replaced even where the answer is empty, as with the description of
        // version_long.dll: a successful call writes all four strings.
        std::wstring description = L"junk", version = L"junk", company = L"junk", product = L"junk";
        ASSERT_TRUE(XFile::GetVersionInfo(Fixture(c.file), description, version, company, product));
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(company, c.company);
        EXPECT_EQ(product, c.product);
    }
}

// As GetFileVersionInfo does, the first version resource counts when there is
// none numbered 1, whatever its language.
TEST(XFileVersionInfo, AVersionResourceOfAnotherNumberAndLanguage) {
    std::wstring description, version, company, product;
    ASSERT_TRUE(XFile::GetVersionInfo(Fixture(L"version_otherid.dll"), description, version, company, product));
    EXPECT_EQ(description, L"Andere Nummer");
    EXPECT_EQ(version, L"7.0");
    EXPECT_EQ(company, L"Nummer GmbH");
    EXPECT_EQ(product, L"Nummernleiste");
}

TEST(XFileVersionInfo, NoVersionInformationLeavesTheResultsAlone) {
    // A file without a version resource, a file that does not exist and a path on a network host
    // all count as having no version information.
    for (const std::wstring& path :
         {Fixture(L"version_none.dll"), Fixture(L"no_such_file.dll"), std::wstring(L"\\\\quillmere-no-host\\share\\t.dll")}) {
        // Four different texts, so that a string cleared, overwritten or swapped with another
        // would show.
        std::wstring description = L"junk1", version = L"junk2", company = L"junk3", product = L"junk4";
        EXPECT_FALSE(XFile::GetVersionInfo(path, description, version, company, product));
        EXPECT_EQ(description, L"junk1");
        EXPECT_EQ(version, L"junk2");
        EXPECT_EQ(company, L"junk3");
        EXPECT_EQ(product, L"junk4");
    }
}

// --- Shortcuts -----------------------------------------------------------------

void MakeShortcut(const std::wstring& link, const std::wstring& target, const std::wstring& arguments,
                  const std::wstring& folder) {
    ComPtr<IShellLinkW> shell;
    // An ASSERT that fails in this helper returns from the helper only. The calling test goes on
    // and then fails on the shortcut that was not written.
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(shell.Put())),
              S_OK);
    shell.Get()->SetPath(target.c_str());
    shell.Get()->SetArguments(arguments.c_str());
    shell.Get()->SetWorkingDirectory(folder.c_str());
    // The link's fields are set through IShellLinkW, but saving belongs to IPersistFile, another
    // interface of the same object. Nothing reaches the disk before Save.
    ComPtr<IPersistFile> file = QueryInterfaceOf<IPersistFile>(shell.Get(), IID_IPersistFile);
    ASSERT_TRUE(file);
    ASSERT_EQ(file.Get()->Save(link.c_str(), TRUE), S_OK);
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    std::error_code error;
    // Asks the file system whether both paths lead to one file, so a different spelling, such as a
    // short name or other letter case, still counts as equal. With the error argument, a path that
    // does not exist gives false and no exception.
    return fs::equivalent(fs::path(a), fs::path(b), error);
}

TEST(XFileShortcut, TargetArgumentsAndWorkingFolder) {
    TempFolder temp;
    const std::wstring program = BesideTestProgram(L"quillmere.exe");
    const std::wstring link = (temp.Path() / L"Quillmere.lnk").wstring();
    // The quotes inside the arguments are there on purpose: the text has to come back exactly as
    // it was stored.
    MakeShortcut(link, program, L"/first \"second arg\"", temp.Str());

    std::wstring arguments = L"junk", folder = L"junk", target = L"junk";
    LogCapture log;
    XFile::GetShortcutPath(link, arguments, folder, target);
    // Target and folder are compared as files, since the shell may spell a path differently from
    // the way it was given. The arguments are plain text and must match to the letter.
    EXPECT_TRUE(SameFile(target, program)) << std::string(target.begin(), target.end());
    EXPECT_EQ(arguments, L"/first \"second arg\"");
    EXPECT_TRUE(SameFile(folder, temp.Str()));
    EXPECT_TRUE(log.lines.empty());
}

TEST(XFileShortcut, NotAShortcutOrMissingGivesThePathBack) {
    TempFolder temp;
    const std::wstring fake = temp.Write(L"fake.lnk", "this is not a shell link");
    std::wstring arguments = L"junk", folder = L"junk", target;
    {
        // The block ends this capture before the next one begins, so the line logged for the fake
        // link cannot turn up among those of the missing file.
        LogCapture log;
        XFile::GetShortcutPath(fake, arguments, folder, target);
        EXPECT_EQ(target, fake);
        EXPECT_EQ(log.lines, std::vector<std::wstring>{L"XFile.GetShortcutPath: PFile.Load fail: " + fake});
    }
    const std::wstring missing = (temp.Path() / L"missing.lnk").wstring();
    LogCapture log;
    // The file that exists but is no link costs a log line; the missing one gives its path back
    // without any. Arguments and folder still hold their junk after both calls.
    XFile::GetShortcutPath(missing, arguments, folder, target);
    EXPECT_EQ(target, missing);
    EXPECT_EQ(arguments, L"junk");
    EXPECT_EQ(folder, L"junk");
    EXPECT_TRUE(log.lines.empty());
    XFile::GetShortcutPath(L"", arguments, folder, target);
    EXPECT_EQ(target, L"");
}

// --- Icons -------------------------------------------------------------------------

SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {0, 0};
    // GetIconInfo creates new bitmaps that the caller must delete, so both go straight into
    // owners. The colour bitmap may be null.
    UniqueGdiObj colour(info.hbmColor);
    UniqueGdiObj mask(info.hbmMask);
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    // An icon without a colour bitmap keeps two masks in one bitmap, one above the other, so its
    // height is halved: a mask of 32 by 64 belongs to an icon of 32 by 32.
    return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

// The system's stock icon is shared and must not be destroyed. The copy belongs to the caller,
// which lets UniqueHIcon destroy it.
UniqueHIcon JunkIcon() { return UniqueHIcon(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION))); }

TEST(XFileIcons, ProgramWithAnIconFillsBothSlots) {
    UniqueHIcon small, large;
    EXPECT_TRUE(XFile::ExtractIcons(BesideTestProgram(L"quillmere.exe"), small, large, true));
    ASSERT_TRUE(large);
    ASSERT_TRUE(small);
    EXPECT_EQ(IconSize(large.Get()).cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(IconSize(small.Get()).cx, GetSystemMetrics(SM_CXSMICON));
}

TEST(XFileIcons, FilledSlotsReleaseTheirOldIcons) {
    UniqueHIcon small = JunkIcon(), large = JunkIcon();
    // Only the handle's value is kept; the slot still owns the icon. Once it has been replaced,
    // GetIconInfo must fail on the old handle, which shows that the icon was destroyed and not
    // leaked.
    HICON oldLarge = large.Get();
    ASSERT_TRUE(XFile::ExtractIcons(BesideTestProgram(L"quillmere.exe"), small, large, true));
    EXPECT_NE(large.Get(), oldLarge);
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(oldLarge, &info)) << "the replaced icon was not destroyed";
}

TEST(XFileIcons, FilesTheShellKnowsAndShortcuts) {
    TempFolder temp;
    const std::wstring text = temp.Write(L"notes.txt", "hello");
    UniqueHIcon small, large;
    // The last argument turns off the final shell fallback, so these icons must come from an
    // earlier step.
    EXPECT_TRUE(XFile::ExtractIcons(text, small, large, true));
    EXPECT_TRUE(large);

    const std::wstring link = (temp.Path() / L"Quillmere.lnk").wstring();
    MakeShortcut(link, BesideTestProgram(L"quillmere.exe"), L"", temp.Str());
    UniqueHIcon linkSmall, linkLarge;
    EXPECT_TRUE(XFile::ExtractIcons(link, linkSmall, linkLarge, true));
    EXPECT_TRUE(linkLarge);
}

TEST(XFileIcons, SkipShellIconTurnsOffTheLastFallback) {
    TempFolder temp;
    const std::wstring missing = (temp.Path() / L"gone.xyz").wstring();
    UniqueHIcon small = JunkIcon(), large = JunkIcon();
    const HICON keptSmall = small.Get(), keptLarge = large.Get();
    {
        LogCapture log;
        // With the fallback turned off, the call fails without logging and both slots keep the
        // very handles they had.
        EXPECT_FALSE(XFile::ExtractIcons(missing, small, large, true));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(small.Get(), keptSmall);
        EXPECT_EQ(large.Get(), keptLarge);
    }
    LogCapture log;
    // The return value is not checked, because the log line alone shows that the shell was asked.
    XFile::ExtractIcons(missing, small, large, false);
    EXPECT_FALSE(log.lines.empty()) << "the shell's own icon was not asked for";
    EXPECT_EQ(log.lines.front(), L"XFile.ExtractIcons SHGetFileInfo 1 fail");
}

TEST(XFileIcons, NetworkPathsAreRefusedWithoutTouchingTheSlots) {
    UniqueHIcon small = JunkIcon(), large = JunkIcon();
    const HICON keptSmall = small.Get(), keptLarge = large.Get();
    LogCapture log;
    // Passes false, so even the shell fallback is allowed, and still nothing is logged: the path
    // is turned down before the shell is asked.
    EXPECT_FALSE(XFile::ExtractIcons(L"\\\\quillmere-no-host\\share\\toolbar.exe", small, large, false));
    EXPECT_EQ(small.Get(), keptSmall);
    EXPECT_EQ(large.Get(), keptLarge);
    EXPECT_TRUE(log.lines.empty());
}

// An icon's colour and mask pixels, as 32-bit rows; empty for no icon.
std::vector<std::uint32_t> IconPixels(HICON icon) {
    std::vector<std::uint32_t> pixels;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return pixels;
    UniqueGdiObj colour(info.hbmColor);
    UniqueGdiObj mask(info.hbmMask);
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
        BITMAP shape{};
        if (!bitmap || !GetObjectW(bitmap, sizeof(shape), &shape)) continue;
        BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof(header.bmiHeader);
        header.bmiHeader.biWidth = shape.bmWidth;
        // A negative height asks for the rows from top to bottom.
        header.bmiHeader.biHeight = -shape.bmHeight;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        header.bmiHeader.biCompression = BI_RGB;
        // At 32 bits a pixel fills one element and the rows need no padding, so width times height
        // is the exact size: 1024 elements for a bitmap of 32 by 32.
        std::vector<std::uint32_t> rows(static_cast<size_t>(shape.bmWidth) * static_cast<size_t>(shape.bmHeight));
        GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(shape.bmHeight), rows.data(), &header, DIB_RGB_COLORS);
        // The width goes in front of the pixels, so that bitmaps of different shape but equal
        // pixel count, say 16 by 4 and 8 by 8, do not compare equal.
        pixels.push_back(static_cast<std::uint32_t>(shape.bmWidth));
        pixels.insert(pixels.end(), rows.begin(), rows.end());
    }
    return pixels;
}

TEST(XFileIcons, TheLargeIconAloneIsTheLargeIconOfBoth) {
    TempFolder temp;
    const std::wstring link = (temp.Path() / L"Quillmere.lnk").wstring();
    MakeShortcut(link, BesideTestProgram(L"quillmere.exe"), L"", temp.Str());
    // The list mixes files that have icons with ones that may have none. What matters is that
    // ExtractLargeIcon and ExtractIcons agree on each of them, not which of them succeed.
    const std::wstring files[] = {
        BesideTestProgram(L"quillmere.exe"),
        BesideTestProgram(L"fixtures\\version_match.dll"),
        temp.Write(L"notes.txt", "hello"),
        temp.Write(L"not-a-program.exe", "MZ but nothing more"),
        link,
        (temp.Path() / L"gone.exe").wstring(),
        (temp.Path() / L"gone.xyz").wstring(),
        L"\\\\quillmere-no-host\\share\\toolbar.exe",
        L"",
    };
    for (const std::wstring& file : files) {
        SCOPED_TRACE(testing::Message() << fs::path(file).string());
        UniqueHIcon small, both, alone = JunkIcon();
        const HICON junk = alone.Get();
        LogCapture log;
        const bool found = XFile::ExtractIcons(file, small, both, true);
        EXPECT_EQ(XFile::ExtractLargeIcon(file, alone), found);
        if (!found) {
            EXPECT_EQ(alone.Get(), junk) << "a slot not filled keeps its icon";
            continue;
        }
        EXPECT_EQ(IconPixels(alone.Get()), IconPixels(both.Get()));
        // Two empty results would also compare equal, so the pixels must be there for the
        // comparison above to mean anything.
        EXPECT_FALSE(IconPixels(alone.Get()).empty());
        EXPECT_TRUE(log.lines.empty());
    }
}

}  // namespace
