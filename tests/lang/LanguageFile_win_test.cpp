/*
 * Checks that TLanguageFile picks one of five .ini files by the per-user "Language" number and
 * reads texts from it, with the caller's default for whatever is absent. Most tests write the
 * registry value first, then the files in a temporary folder, and only then make the object,
 * because the choice happens at construction. The tests on the shipped files instead read the real
 * files beside the test program, so those must be deployed with it. Registry changes go through
 * one seeding object, which the fixture relies on to restore the user's own value.
 */
#include "lang/LanguageFile_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/RemovalRules.h"
#include "support/MachineSeed_win.h"
#include "support/RawRegistry_win.h"
#include "support/TempFolder_win.h"

using RawRegistry::View;

namespace {

const wchar_t kCompanyKey[] = L"SOFTWARE\\Tessaline";

// A UTF-16LE file with a byte-order mark, the form the shipped files have.
void WriteUnicodeIni(const std::filesystem::path& file, const std::wstring& text) {
    // Binary mode keeps the bytes as given; in text mode each 0x0A byte would gain an extra 0x0D
    // and break the two-byte units. Opening also truncates, so writing the same name twice
    // replaces the first content.
    std::ofstream out(file, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (wchar_t c : text) {
        char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
        out.write(bytes, 2);
    }
}

// Each test owns a temporary folder for its files and puts the "Language"
// value back as it found it.
class LanguageFileTest : public ::testing::Test {
protected:
    void SetLanguage(const MachineSeed::Value& value) {
        seed_.ForeignValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", value, View::Default32);
    }
    // A value of any type and bytes, e.g. an empty one.
    void SetRawLanguage(DWORD type, const std::vector<BYTE>& bytes) {
        // Goes through the seed first so that the value found before the test is on record; the
        // raw write below bypasses the seed and then replaces the 0 with the wanted type and
        // bytes.
        SetLanguage(DWORD{0});
        RawRegistry::SetValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", type, bytes.data(),
                              static_cast<DWORD>(bytes.size()), View::Default32);
    }
    void RemoveLanguage() { seed_.AbsentValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", View::Default32); }

    // A second call with the same name overwrites the file, which lets a test change a text while
    // an object is in use.
    void Ini(const std::wstring& name, const std::wstring& text) { WriteUnicodeIni(folder_.Path() / name, text); }

    // Every language file, each naming itself in ("General", "Uninstall").
    void AllFiles() {
        // Since the text equals the file's base name, a single read tells which file was opened.
        for (const wchar_t* language : {L"English", L"German", L"French", L"Spanish", L"Italian"}) {
            Ini(std::wstring(language) + L".ini", std::wstring(L"[General]\r\nUninstall=") + language + L"\r\n");
        }
    }

    // The fallback "default" is no language name, so a missing file or key cannot pass for the
    // English file.
    std::wstring Uninstall(const TLanguageFile& file) { return file.ReadString(L"General", L"Uninstall", L"default"); }

    MachineSeed seed_;
    TempFolder folder_;
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
struct RegistryCase {
    const char* name;
    std::optional<MachineSeed::Value> value;  // none: no "Language" value at all
    const wchar_t* language;
};

// Only 1 to 5 select their own file and the rest fall back to English. 0xFFFFFFFF reads as -1,
// below the range. The text "2" must not be converted to a number, or that row would give German.
const RegistryCase kRegistryCases[] = {
    {"Missing", std::nullopt, L"English"},
    {"One", DWORD{1}, L"English"},
    {"Two", DWORD{2}, L"German"},
    {"Three", DWORD{3}, L"French"},
    {"Four", DWORD{4}, L"Spanish"},
    {"Five", DWORD{5}, L"Italian"},
    {"Zero", DWORD{0}, L"English"},
    {"Six", DWORD{6}, L"English"},
    {"AllBits", DWORD{0xFFFFFFFF}, L"English"},
    {"TextTwo", std::wstring(L"2"), L"English"},
    {"EmptyText", std::wstring(), L"English"},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one inherited from LanguageFileTest.
class LanguageFileChoiceTest : public LanguageFileTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(LanguageFileChoiceTest, ValuePicksTheFile) {
    if (GetParam().value) {
        SetLanguage(*GetParam().value);
    } else {
        RemoveLanguage();
    }
    // All five files exist, so a wrong choice shows up as another language's name instead of the
    // default.
    AllFiles();
    TLanguageFile file(folder_.Str());
    EXPECT_EQ(file.FileName(), folder_.Str() + L"\\" + GetParam().language + L".ini");
    EXPECT_EQ(Uninstall(file), GetParam().language);
}

// The generator replaces the numeric index by the row's name, so a failure reads as ".../Two" and
// not ".../1".
INSTANTIATE_TEST_SUITE_P(Values, LanguageFileChoiceTest, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Type and bytes are stored as given, so the size may disagree with the type, as with a REG_DWORD
// of two bytes.
struct RawCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
};

// Values that hold a 2 in some form but are no four-byte DWORD.
const RawCase kRawCases[] = {
    {"EmptyDword", REG_DWORD, {}},
    {"ShortDword", REG_DWORD, {2, 0}},
    {"Binary", REG_BINARY, {2, 0, 0, 0}},
    {"Qword", REG_QWORD, {2, 0, 0, 0, 0, 0, 0, 0}},
    {"EmptyBinary", REG_BINARY, {}},
};

class LanguageFileRawValueTest : public LanguageFileTest, public ::testing::WithParamInterface<RawCase> {};

// If the first bytes were taken as a number regardless of type and length, the rows starting with
// 2 would read "German".
TEST_P(LanguageFileRawValueTest, ValueThatIsNoDwordMeansEnglish) {
    SetRawLanguage(GetParam().type, GetParam().bytes);
    AllFiles();
    EXPECT_EQ(Uninstall(TLanguageFile(folder_.Str())), L"English");
}

INSTANTIATE_TEST_SUITE_P(Values, LanguageFileRawValueTest, ::testing::ValuesIn(kRawCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The value changes from 3 to 2 after construction, yet the text still comes from French.ini: the
// registry is not consulted again at a read.
TEST_F(LanguageFileTest, FileIsChosenOnceWhenTheObjectIsMade) {
    SetLanguage(DWORD{3});
    AllFiles();
    TLanguageFile file(folder_.Str());
    SetLanguage(DWORD{2});
    EXPECT_EQ(Uninstall(file), L"French");
}

// Only the choice of file is fixed at construction. The texts are not cached, so the same object
// returns "Before" and then "After" once the file is rewritten.
TEST_F(LanguageFileTest, ChangedFileShowsAtTheNextRead) {
    SetLanguage(DWORD{1});
    Ini(L"English.ini", L"[General]\r\nUninstall=Before\r\n");
    TLanguageFile file(folder_.Str());
    EXPECT_EQ(Uninstall(file), L"Before");
    Ini(L"English.ini", L"[General]\r\nUninstall=After\r\n");
    EXPECT_EQ(Uninstall(file), L"After");
}

// English.ini holds "Shut" for the missing key to show that it is not used as a second source; the
// result is the caller's "Close".
TEST_F(LanguageFileTest, GermanFileLackingAKeyGivesThatKeysDefault) {
    SetLanguage(DWORD{2});
    Ini(L"German.ini", L"[General]\r\nUninstall=Entfernen\r\n");
    Ini(L"English.ini", L"[General]\r\nUninstall=Remove\r\nClose=Shut\r\n");
    TLanguageFile file(folder_.Str());
    EXPECT_EQ(Uninstall(file), L"Entfernen");
    EXPECT_EQ(file.ReadString(L"General", L"Close", L"Close"), L"Close");
}

// English.ini is present but must not step in for the missing German.ini. The last check makes
// sure that reading does not create the file.
TEST_F(LanguageFileTest, MissingFileGivesDefaultsAndNoOtherFile) {
    SetLanguage(DWORD{2});
    Ini(L"English.ini", L"[General]\r\nUninstall=English\r\n");
    TLanguageFile file(folder_.Str());
    EXPECT_EQ(Uninstall(file), L"default");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / L"German.ini"));
}

// Making the object must succeed even when its folder does not exist; the failure shows only as
// defaults at the read.
TEST_F(LanguageFileTest, MissingFolderGivesDefaults) {
    RemoveLanguage();
    TLanguageFile file(folder_.Str() + L"\\absent");
    EXPECT_EQ(file.ReadString(L"Buttons", L"Yes", L"Yes"), L"Yes");
}

// The file field is the whole text of English.ini for that case, not a file name.
struct ReadCase {
    const char* name;
    const wchar_t* file;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    const wchar_t* expected;
};

// A key that is present but empty gives an empty text, not the default. Blanks around a value go
// unless quotes enclose them, while a default comes back unchanged, trailing blank included. In
// ValueEqualToTrimmedDefault the file holds "Close" and the default is "Close ", so a result that
// matches the trimmed default must not be mistaken for a missing key.
const ReadCase kReadCases[] = {
    {"Present", L"[Buttons]\r\nYes=Ja\r\n", L"Buttons", L"Yes", L"Yes", L"Ja"},
    {"NamesIgnoreCase", L"[BUTTONS]\r\nyes=Ja\r\n", L"buttons", L"YES", L"Yes", L"Ja"},
    {"MissingKey", L"[Buttons]\r\nYes=Ja\r\n", L"Buttons", L"No", L"No", L"No"},
    {"MissingSection", L"[Buttons]\r\nYes=Ja\r\n", L"About", L"Yes", L"Yes", L"Yes"},
    {"KeyOfAnotherSection", L"[Buttons]\r\nClose=Fermer\r\n", L"General", L"Close", L"Close", L"Close"},
    {"EmptyValue", L"[General]\r\nSelectAll=\r\n", L"General", L"SelectAll", L"Select all", L""},
    {"BlanksAroundGo", L"[General]\r\nClose=   Zu   \r\n", L"General", L"Close", L"Close", L"Zu"},
    {"EnclosingQuotesGo", L"[General]\r\nClose=\" Zu \"\r\n", L"General", L"Close", L"Close", L" Zu "},
    {"InnerQuotesStay", L"[General]\r\nCompleted=L'op\u00e9ration est termin\u00e9e.\r\n", L"General", L"Completed",
     L"", L"L'op\u00e9ration est termin\u00e9e."},
    {"DefaultKeepsItsBlanks", L"[General]\r\nClose=Zu\r\n", L"General", L"Missing", L"Close ", L"Close "},
    {"ValueEqualToTrimmedDefault", L"[General]\r\nClose=Close\r\n", L"General", L"Close", L"Close ", L"Close"},
    {"EmptyDefault", L"[General]\r\n", L"General", L"Close", L"", L""},
};

class LanguageFileReadTest : public LanguageFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(LanguageFileReadTest, ReadsValueOrDefault) {
    SetLanguage(DWORD{1});
    Ini(L"English.ini", GetParam().file);
    TLanguageFile file(folder_.Str());
    EXPECT_EQ(file.ReadString(GetParam().section, GetParam().key, GetParam().def), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageFileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Written as narrow characters without a byte-order mark. The text is plain ASCII, so the result
// does not depend on the code page of the machine.
TEST_F(LanguageFileTest, FileInTheAnsiCodePageReads) {
    SetLanguage(DWORD{1});
    folder_.Write(L"English.ini", "[Buttons]\r\nOk=Okay\r\n");
    EXPECT_EQ(TLanguageFile(folder_.Str()).ReadString(L"Buttons", L"Ok", L"Ok"), L"Okay");
}

// Of 3000 characters the first 2047 come back; an overlong value is shortened and does not turn
// into the default "?".
TEST_F(LanguageFileTest, LongValueIsCutTo2047Characters) {
    SetLanguage(DWORD{1});
    const std::wstring longText(3000, L'x');
    Ini(L"English.ini", L"[General]\r\nQuestion1=" + longText + L"\r\n");
    EXPECT_EQ(TLanguageFile(folder_.Str()).ReadString(L"General", L"Question1", L"?"), longText.substr(0, 2047));
}

// The folder must come without a closing backslash because callers append one themselves. The test
// is tied to the executable name win_tests.exe and fails if the test program is renamed.
TEST_F(LanguageFileTest, ProgramFolderHoldsTheRunningProgram) {
    const std::wstring folder = TLanguageFile::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\win_tests.exe"));
}

// Compares only the path, so it holds whether or not Spanish.ini is there.
TEST_F(LanguageFileTest, ObjectWithoutFolderLooksBesideTheProgram) {
    SetLanguage(DWORD{4});
    EXPECT_EQ(TLanguageFile().FileName(), TLanguageFile::ProgramFolder() + L"\\Spanish.ini");
}

// The texts every window asks for, with the program's built-in English.
struct Key {
    const wchar_t* section;
    const wchar_t* key;
    // Compared with the file only for language 1; the other languages just need some text.
    const wchar_t* english;
};

// A text newly asked for by a window needs a row here, or a translation lacking it goes unnoticed.
// The rows using data() take the expected text from the program's own constants, which must end in
// a null because they are read as C strings.
const Key kShippedKeys[] = {
    {L"General", L"Uninstall", L"Uninstall"},
    {L"General", L"Close", L"Close"},
    {L"General", L"SelectAll", L"Select all"},
    {L"General", L"DeSelectAll", L"Deselect all"},
    {L"General", L"Question1", L"Are you sure you want to uninstall the toolbar(s)?"},
    {L"General", L"CloseBrowser", L"Close %s before the uninstalling."},
    {L"General", L"Completed", L"The operation was completed."},
    {L"General", L"BrowserInBackground", kBrowserInBackgroundDefault.data()},
    {L"General", L"EndProcesses", kEndProcessesDefault.data()},
    {L"General", L"BrowserStillRunning", kBrowserStillRunningDefault.data()},
    {L"General", L"BrowserNotEnded", kBrowserNotEndedDefault.data()},
    {L"Messages", L"Information", L"Information"},
    {L"Buttons", L"Ok", L"Ok"},
    {L"Messages", L"Confirmation", L"Confirmation"},
    {L"Buttons", L"Yes", L"Yes"},
    {L"Buttons", L"No", L"No"},
    {L"Messages", L"PleaseWait", L"Please wait"},
    {L"Form1", L"About", L"About"},
    {L"About", L"Version", L"Version"},
    {L"About", L"Internet", L"Internet"},
    {L"About", L"Support", L"Support"},
    {L"Buttons", L"Close", L"Close"},
    {L"Zephyrix", L"Message10", L"Have a slow PC or system errors?"},
    {L"Zephyrix", L"Message11", L"Zephyrix makes your PC error-free and more efficient!"},
    {L"Zephyrix", L"Message12", L"Try"},
    {L"Zephyrix", L"Message14", L"Only now you can get a unique discount - 20% off!"},
    {L"Zephyrix", L"Message15", L"Buy now!"},
    {L"Zephyrix", L"Message16", L"Do not show this window again"},
    {L"Groups", L"Uninstaller", L"Uninstaller"},
    {L"Groups", L"InternetExplorer", L"Internet Explorer"},
    {L"Groups", L"GoogleChrome", L"Google Chrome"},
    {L"Groups", L"MicrosoftEdge", L"Microsoft Edge"},
    {L"Groups", L"MozillaFirefox", L"Mozilla Firefox"},
};

// The literal is split because a hex escape takes every hex digit that follows: unsplit, "\x1Fab"
// would be the single character 0x1FAB. The leading control character keeps the marker distinct
// from ordinary text, so getting it back means the key is missing.
const wchar_t kAbsent[] = L"\x1F" L"absent";

struct Shipped {
    DWORD number;
    const wchar_t* file;
};

const Shipped kShipped[] = {
    {1, L"English.ini"}, {2, L"German.ini"}, {3, L"French.ini"}, {4, L"Spanish.ini"}, {5, L"Italian.ini"},
};

// These tests use the files beside the program; the inherited temporary folder stays unused.
class ShippedLanguageFileTest : public LanguageFileTest, public ::testing::WithParamInterface<Shipped> {};

TEST_P(ShippedLanguageFileTest, IsUnicodeWithByteOrderMark) {
    std::ifstream in(std::filesystem::path(TLanguageFile::ProgramFolder()) / GetParam().file, std::ios::binary);
    char mark[2] = {};
    // Also stops the test when the file is missing or shorter than two bytes.
    ASSERT_TRUE(in.read(mark, 2));
    // Without the cast a signed char holding 0xFF would compare as -1 and not as 255.
    EXPECT_EQ(static_cast<unsigned char>(mark[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(mark[1]), 0xFE);
}

TEST_P(ShippedLanguageFileTest, HasEveryKeyBesideTheProgram) {
    SetLanguage(GetParam().number);
    TLanguageFile file;
    // Stops here on a wrong path, since the key checks below would then be about another file.
    ASSERT_EQ(file.FileName(), TLanguageFile::ProgramFolder() + L"\\" + GetParam().file);
    for (const Key& key : kShippedKeys) {
        std::wstring text = file.ReadString(key.section, key.key, kAbsent);
        EXPECT_NE(text, kAbsent) << key.section << L"/" << key.key;
        // An empty value counts as present for ReadString, so it needs its own check.
        EXPECT_FALSE(text.empty()) << key.section << L"/" << key.key;
        if (GetParam().number == 1) EXPECT_EQ(text, key.english) << key.section << L"/" << key.key;
    }
}

TEST_P(ShippedLanguageFileTest, BrowserMessagesHaveOnePlaceForTheName) {
    SetLanguage(GetParam().number);
    for (const wchar_t* key : {L"CloseBrowser", L"BrowserInBackground", L"BrowserStillRunning", L"BrowserNotEnded"}) {
        std::wstring text = TLanguageFile().ReadString(L"General", key, kAbsent);
        std::size_t at = text.find(L"%s");
        ASSERT_NE(at, std::wstring::npos) << key << L": " << text;
        // The search starts one past the percent sign just found, so a second %s, or any other
        // later percent sign, fails. In "Close %s before" the first is at 6 and the search from 7
        // finds none.
        EXPECT_EQ(text.find(L'%', at + 1), std::wstring::npos) << key << L": " << text;
    }
}

// One text in ("General", "Information") would stand for both the browser
// message and the completion message.
TEST_P(ShippedLanguageFileTest, LeavesTheSharedInformationKeyOut) {
    SetLanguage(GetParam().number);
    EXPECT_EQ(TLanguageFile().ReadString(L"General", L"Information", kAbsent), kAbsent);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageFileTest, ::testing::ValuesIn(kShipped),
                         [](const auto& info) {
                             // Drops the four characters of ".ini", since a dot is not allowed in
                             // a test name: "English.ini" becomes "English". Copying wide
                             // characters into a narrow string works because the names are ASCII.
                             std::wstring file = info.param.file;
                             return std::string(file.begin(), file.end() - 4);
                         });

}  // namespace
