#include "catalogue/UninstallRules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/ExtensionType.h"
#include "system/XString.h"

using namespace UninstallRules;

namespace {
const LowerCase kLower = [](std::wstring_view text) { return XString::AsciiLower(text); };

std::string Narrow(std::wstring_view text) { return XString::ToUtf8(text); }
}  // namespace

TEST(UninstallRules, BracesAndHidingValues) {
    EXPECT_TRUE(HasBraces(L"{12345678-1234}"));
    EXPECT_TRUE(HasBraces(L"} reversed {"));
    EXPECT_FALSE(HasBraces(L"Only { one"));
    EXPECT_FALSE(HasBraces(L"Only } one"));
    EXPECT_TRUE(Hides(1));
    EXPECT_FALSE(Hides(0));
    EXPECT_FALSE(Hides(2));
}

TEST(UninstallRules, ToolbarTests) {
    struct Case {
        const wchar_t* subkey;
        const wchar_t* name;
        const wchar_t* command;
        bool listed;
    } cases[] = {
        {L"Ask", L"Ask Toolbar", L"c:\\ask\\uninst.exe", true},
        {L"Ask", L"ask TOOLBAR updater", L"c:\\ask\\uninst.exe", true},
        {L"MyToolBarKey", L"Search Helper", L"c:\\x\\uninst.exe", true},         // only in the key name
        {L"Helper", L"Search Helper", L"c:\\Toolbars\\helper\\uninst.exe", true},  // only in the command
        {L"Helper", L"Search Helper", L"c:\\helper\\uninst.exe", false},
        {L"ToolbarRemoveKey", L"Some Toolbar", L"u.exe", false},                 // "REMOVE" in the key name
        {L"Cleaner", L"Super Toolbar Remover", L"u.exe", false},
        {L"Cleaner", L"Super TOOLBAR REMOVER 2", L"u.exe", false},
        {L"Removal", L"FunMoods", L"u.exe", true},                // named product: the key may say remove
        {L"x", L"RelevantKnowledge", L"c:\\rk\\rku.exe", true},
        {L"x", L"funmoods toolbar remover", L"u.exe", true},     // the named products win outright
        {L"x", L"Toolbar", L"", true},                            // the command is tested elsewhere
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassesToolbarTests(c.subkey, c.name, c.command, kLower), c.listed) << Narrow(c.name);
    }
}

TEST(UninstallRules, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiUpper(L"toolbar \u00e4\u00df"), L"TOOLBAR \u00e4\u00df");
}

TEST(UninstallRules, IconFileFromDisplayIcon) {
    struct Case {
        const wchar_t* value;
        const wchar_t* file;
    } cases[] = {
        {L"", L""},
        {L"C:\\Program Files\\Bar\\Bar.exe,0", L"c:\\program files\\bar\\bar.exe"},
        {L"\"C:\\Program Files\\Bar\\Bar.EXE\",1", L"c:\\program files\\bar\\bar.exe"},
        {L"\"C:\\Bar\\unterminated.ico", L"c:\\bar\\unterminated.ico"},
        {L"c:\\bar\\Icon.ICO,2", L"c:\\bar\\icon.ico"},
        {L"c:\\bar\\shell32.dll,-12", L"c:\\bar\\shell32.dll,-12"},  // kept, and found as no file
        {L"c:\\bar.exe\\icons\\a.ico", L"c:\\bar.exe"},             // the first ".exe" cuts first
    };
    for (const auto& c : cases) EXPECT_EQ(IconFile(c.value, kLower), c.file) << Narrow(c.value);
}

TEST(UninstallRules, InstallFolderGetsABackslashAndLowerCase) {
    EXPECT_EQ(InstallFolder(L"C:\\Program Files\\Bar", kLower), L"c:\\program files\\bar\\");
    EXPECT_EQ(InstallFolder(L"C:\\Bar\\", kLower), L"c:\\bar\\");
    EXPECT_EQ(InstallFolder(L"", kLower), L"\\");
}

TEST(UninstallRules, CommandLineQuoting) {
    // The files this table's machine has.
    const std::vector<std::wstring> files = {L"C:\\Program Files\\My.Executables\\un.exe",
                                             L"C:\\Program Files\\Bar Toolbar\\uninstall.exe",
                                             L"C:\\Tools.exe files\\u.EXE"};
    const FileExists exists = [&](std::wstring_view path) {
        return std::find(files.begin(), files.end(), path) != files.end();
    };
    struct Case {
        std::wstring command;
        std::wstring started;
    } cases[] = {
        {L"C:\\Program Files\\Bar Toolbar\\uninstall.exe /S", L"\"C:\\Program Files\\Bar Toolbar\\uninstall.exe\" /S"},
        {L"  C:\\Bar\\Un.EXE   /quiet  ", L"\"C:\\Bar\\Un.EXE\" /quiet"},
        {L"\"C:\\Program Files\\Bar\\u.exe\" /S", L"\"C:\\Program Files\\Bar\\u.exe\" /S"},
        {L"MsiExec.exe /X{1234}", L"\"MsiExec.exe\" /X{1234}"},
        {L"rundll32 bar.dll,Uninstall", L"rundll32 bar.dll,Uninstall"},  // no ".exe"
        {L"C:\\Bar\\uninstall.exe", L"C:\\Bar\\uninstall.exe"},           // ends with ".exe", no blank
        {L"C:\\Bar\\uninstall.exe ", L"C:\\Bar\\uninstall.exe "},          // nothing after it but a blank
        // a path with blanks and nothing after it gets its quotes
        {L"C:\\Program Files\\Bar Toolbar\\uninstall.exe", L"\"C:\\Program Files\\Bar Toolbar\\uninstall.exe\""},
        {L"C:\\Program Files\\Bar\\u.exe \t", L"\"C:\\Program Files\\Bar\\u.exe\""},
        // ".exe" inside a folder name: the split comes after the file that exists
        {L"C:\\Program Files\\My.Executables\\un.exe /S", L"\"C:\\Program Files\\My.Executables\\un.exe\" /S"},
        {L"C:\\Program Files\\My.Executables\\un.exe", L"\"C:\\Program Files\\My.Executables\\un.exe\""},
        {L"C:\\Tools.exe files\\u.EXE /x /y", L"\"C:\\Tools.exe files\\u.EXE\" /x /y"},
        // no piece ends an existing file: the first ".exe", as written
        {L"C:\\Gone\\My.Executables\\un.exe /S", L"\"C:\\Gone\\My.Exe\" cutables\\un.exe /S"},
        // long arguments are passed on whole
        {L"C:\\Bar\\u.exe /" + std::wstring(150, L'a'), L"\"C:\\Bar\\u.exe\" /" + std::wstring(150, L'a')},
        {L"C:\\Bar\\u.exe /D=\"C:\\Program Files\\" + std::wstring(120, L'b') + L"\"",
         L"\"C:\\Bar\\u.exe\" /D=\"C:\\Program Files\\" + std::wstring(120, L'b') + L"\""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLine(c.command, kLower, exists), c.started) << Narrow(c.command);
}

TEST(UninstallRules, ProgramOfACommandLine) {
    struct Case {
        const wchar_t* command;
        const wchar_t* program;
    };
    const Case cases[] = {
        {L"\"c:\\users\\u\\appdata\\t\\un.exe\" /S", L"c:\\users\\u\\appdata\\t\\un.exe"},
        {L"\"c:\\program files\\t\\un.exe\"", L"c:\\program files\\t\\un.exe"},
        {L"c:\\t\\un.exe", L"c:\\t\\un.exe"},
        {L"\"c:\\t\\un.exe", L""},
        {L"\"\"", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(UninstallRules::ProgramOf(c.command), c.program) << c.command;
}

// A program named without a folder comes from the system folder or not at
// all; one named with a relative folder never starts; a full path starts as
// the line says.
TEST(UninstallRules, WhereTheUninstallersProgramComesFrom) {
    const std::wstring system = L"C:\\Windows\\system32";
    const auto inSystem = [](std::wstring_view path) {
        return path == L"C:\\Windows\\system32\\MsiExec.exe" || path == L"C:\\Windows\\system32\\rundll32.exe";
    };
    struct Case {
        const wchar_t* command;
        const wchar_t* application;  // empty: started as the line says, or refused
        const wchar_t* started;      // nullptr: refused
    };
    const Case cases[] = {
        {L"MsiExec.exe /X{0A1B2C3D-0000-0000-0000-000000000001}", L"C:\\Windows\\system32\\MsiExec.exe",
         L"\"C:\\Windows\\system32\\MsiExec.exe\" /X{0A1B2C3D-0000-0000-0000-000000000001}"},
        {L"\"MsiExec.exe\" /X{G}", L"C:\\Windows\\system32\\MsiExec.exe", L"\"C:\\Windows\\system32\\MsiExec.exe\" /X{G}"},
        {L"MsiExec.exe\t/X{G}", L"C:\\Windows\\system32\\MsiExec.exe", L"\"C:\\Windows\\system32\\MsiExec.exe\"\t/X{G}"},
        {L"MsiExec.exe", L"C:\\Windows\\system32\\MsiExec.exe", L"\"C:\\Windows\\system32\\MsiExec.exe\""},
        // The system adds ".exe" to a name without an extension; so does the rule.
        {L"rundll32 bar.dll,Remove", L"C:\\Windows\\system32\\rundll32.exe",
         L"\"C:\\Windows\\system32\\rundll32.exe\" bar.dll,Remove"},
        // Not in the system folder: never looked for anywhere else.
        {L"uninst.exe /S", L"", nullptr},
        {L"\"My Uninstaller.exe\" /S", L"", nullptr},
        {L"msiexec.", L"", nullptr},
        // A relative folder depends on the current folder.
        {L"bin\\uninst.exe /S", L"", nullptr},
        {L".\\MsiExec.exe /X{G}", L"", nullptr},
        {L"c:MsiExec.exe /X{G}", L"", nullptr},
        {L"\\Windows\\system32\\MsiExec.exe /X{G}", L"", nullptr},
        {L"\"..\\MsiExec.exe\"", L"", nullptr},
        {L"", L"", nullptr},
        {L"\"\" /S", L"", nullptr},
        {L"*.exe", L"", nullptr},
        // Full paths start as they are.
        {L"\"c:\\program files\\t\\un.exe\" /S", L"", L"\"c:\\program files\\t\\un.exe\" /S"},
        {L"C:/t/un.exe /S", L"", L"C:/t/un.exe /S"},
        {L"\\\\server\\share\\un.exe", L"", L"\\\\server\\share\\un.exe"},
        {L"\"c:\\t\\un.exe", L"", L"\"c:\\t\\un.exe"},
    };
    for (const Case& c : cases) {
        const ProgramStart start = StartOf(c.command, system, inSystem);
        EXPECT_EQ(start.application, c.application) << Narrow(c.command);
        if (c.started) {
            EXPECT_EQ(start.commandLine, c.started) << Narrow(c.command);
            EXPECT_TRUE(start.refusal.empty()) << Narrow(c.command);
        } else {
            EXPECT_FALSE(start.refusal.empty()) << Narrow(c.command);
        }
    }
    // The reason names the program the user knows.
    EXPECT_EQ(StartOf(L"uninst.exe /S", system, inSystem).refusal, L"uninst.exe is not in the system folder");
    // Without a system folder nothing named without a folder starts; a trailing "\\" is no matter.
    EXPECT_FALSE(StartOf(L"MsiExec.exe /X{G}", L"", inSystem).refusal.empty());
    EXPECT_FALSE(StartOf(L"MsiExec.exe /X{G}", L"system32", inSystem).refusal.empty());
    EXPECT_EQ(StartOf(L"MsiExec.exe", system + L"\\", inSystem).application, L"C:\\Windows\\system32\\MsiExec.exe");
}

TEST(ExtensionType, KindNamesAndOrder) {
    EXPECT_EQ(ttFirefox, 0);
    EXPECT_EQ(ttChrome, 1);
    EXPECT_EQ(ttUninstaller, 2);
    EXPECT_EQ(ttIE, 3);
    EXPECT_EQ(ttEdge, 4);
    EXPECT_EQ(KindName(ttEdge), "edge");
    EXPECT_EQ(KindName(ttUninstaller), "uninstaller");
    EXPECT_EQ(KindName(ttIE), "ie");
    EXPECT_EQ(KindName(ttChrome), "chrome");
    EXPECT_EQ(KindName(ttFirefox), "firefox");
}
