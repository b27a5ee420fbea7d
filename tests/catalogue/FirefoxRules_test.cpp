/*
 * Checks the text rules for classic Firefox add-ons: decoding files, finding profile folders,
 * reading install manifests, judging toolbars, placing icons and choosing a folder to delete from.
 * The rules take text and a lowering function and return values, so most tests feed them literals.
 * The tests on real files follow the usual path: file bytes go through Utf8Text, then
 * ReadInstallManifest, and its name and update address go to IsToolbar. In the same way, the line
 * found by ChromeContentLine decides whether IconRelativePath gives a path.
 */
#include "catalogue/FirefoxRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "system/XString.h"

using namespace FirefoxRules;

namespace {

// The rules take their lowering as an argument, so a test can hand in another one, as the
// length-changing case below does.
const LowerCase kLower = [](std::wstring_view text) { return XString::AsciiLower(text); };

// Used for failure messages, so that wide strings print as readable text.
std::string Narrow(std::wstring_view text) { return XString::ToUtf8(text); }

std::wstring Wide(std::string_view utf8) { return XString::FromUtf8(utf8); }

// Takes a view, so a std::string with NULs inside is passed on at full length.
std::optional<InstallManifest> Read(std::string_view utf8) { return ReadInstallManifest(Wide(utf8), kLower); }

// Binary mode keeps CR LF pairs as they are on disk, which matters to rules that split lines. A
// file that cannot be opened gives an empty string and no failure here, so the callers' own checks
// have to notice it.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The root folder is a macro that the build must define. Iterating over a folder that does not
// exist throws, which fails the test.
std::filesystem::path RealFixtures(const char* folder) {
    return std::filesystem::path(QUILLMERE_REAL_FIXTURES) / folder;
}

}  // namespace

// ---- Text ------------------------------------------------------------------

TEST(FirefoxRulesText, DecodingByByteOrderMark) {
    // No value means the bytes carry no mark and their encoding is unknown; an empty string means
    // a mark with nothing after it. Rows with NULs give their length, because a plain literal
    // would end at the first one. In the pair row, 3D D8 00 DE reads low byte first as D83D DE00,
    // which is U+1F600.
    struct Case {
        std::string bytes;
        std::optional<std::wstring> text;
    } cases[] = {
        {"\xEF\xBB\xBFtool\xC3\xA4", L"tool\u00e4"},
        {std::string("\xFF\xFE<\0t\0", 6), L"<t"},
        {std::string("\xFE\xFF\0<\0t", 6), L"<t"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), L"\U0001F600"},  // a surrogate pair is one character
        {std::string("\xFF\xFE\x00\xDE<\0", 6), L"\uFFFD<"},          // a lone low surrogate
        {std::string("\xFF\xFE\x3D\xD8", 4), L"\uFFFD"},              // a high surrogate at the end
        {std::string("\xFF\xFEt\0x", 5), L"t"},                       // a dangling last byte
        {"\xFF\xFE", L""},
        {"plain ANSI \xE4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing optionals keeps "no mark" apart from "empty text". PrintToString escapes the
        // unprintable bytes in the message.
        EXPECT_EQ(TextByBom(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(FirefoxRulesText, Utf8WithAndWithoutMark) {
    EXPECT_EQ(Utf8Text("\xEF\xBB\xBF<em:name>"), L"<em:name>");
    EXPECT_EQ(Utf8Text("Li\xC5\xA1ta"), L"Li\u0161ta");
    // C5 opens a two-byte sequence, but a space follows. One replacement character stands for C5
    // alone and the space is kept.
    EXPECT_EQ(Utf8Text("bad \xC5 byte"), L"bad \uFFFD byte");
    EXPECT_EQ(Utf8Text(""), L"");

    EXPECT_TRUE(IsUtf8("ascii"));
    EXPECT_TRUE(IsUtf8("L\xD0\xAE\xD1\x88"));
    // E4 would open a three-byte sequence and the space after it cannot continue one, so ANSI text
    // is told apart from UTF-8.
    EXPECT_FALSE(IsUtf8("ANSI \xE4 text"));
    // A sequence cut off by the end of the text counts as invalid too.
    EXPECT_FALSE(IsUtf8("cut \xD1"));
}

TEST(FirefoxRulesText, LinesBreakAtEveryKindOfBreak) {
    using Lines = std::vector<std::wstring>;
    // CR LF is one break, so three breaks give four lines.
    EXPECT_EQ(SplitLines(L"a\r\nb\nc\rd"), (Lines{L"a", L"b", L"c", L"d"}));
    // A break at the end closes the last line and does not open an empty one.
    EXPECT_EQ(SplitLines(L"a\r\n"), (Lines{L"a"}));
    // Empty lines at the start are kept, so line positions are not shifted.
    EXPECT_EQ(SplitLines(L"\n\na"), (Lines{L"", L"", L"a"}));
    EXPECT_EQ(SplitLines(L"a\n\r"), (Lines{L"a", L""}));  // LF CR is two breaks
    // Empty text has no lines at all, not one empty line.
    EXPECT_EQ(SplitLines(L""), Lines{});
}

// ---- profiles.ini ----------------------------------------------------------

TEST(FirefoxRulesProfiles, FoldersInSectionOrder) {
    // Each section tests one condition. A section counts if its name starts with Profile in that
    // exact case and it has both IsRelative and a non-empty Path; key names may be in any case. In
    // Profile8, $10 is hexadecimal for 16, and any such non-zero number makes the path relative.
    const std::wstring ini =
        LR"([General]
StartWithLastProfile=1

[Profile0]
Name=default
IsRelative=1
Path=Profiles/abc.default

[Profile1]
Name=absolute
IsRelative=0
Path=D:\Firefox Profiles\work

[Profile2]
Name=no relative flag
Path=Profiles/usable.but-skipped

[Profile3]
Name=no path
IsRelative=1

[profile4]
IsRelative=1
Path=lower-case-section

[NotAProfile]
IsRelative=1
Path=not-a-profile

[Profile5]
isrelative = 1
PATH = "Profiles/quoted and spaced/"

[Profile6]
IsRelative=yes
Path=C:\not an integer means absolute

[Profile7]
IsRelative=1
Path=

[Profile8]
IsRelative=$10
Path=hex flag
)";
    // Five of the eleven sections survive. Profile2 lacks IsRelative, Profile3 lacks Path,
    // Profile7 has an empty one, and General, profile4 and NotAProfile fail on their names.
    // Profile6 stays as an absolute path, because "yes" is not an integer.
    const std::vector<std::wstring> expected = {
        L"C:\\ff\\Profiles/abc.default\\",
        L"D:\\Firefox Profiles\\work\\",
        L"C:\\ff\\Profiles/quoted and spaced/\\",
        L"C:\\not an integer means absolute\\",
        L"C:\\ff\\hex flag\\",
    };
    // The base folder must end in a backslash, since a relative path is simply appended to it.
    // Forward slashes inside Path stay, and a backslash is added even after one, as in "quoted and
    // spaced/\".
    EXPECT_EQ(ProfileFolders(ini, L"C:\\ff\\"), expected);
}

TEST(FirefoxRulesProfiles, IniReaderQuirks) {
    // A repeated section is read from its first occurrence every time.
    const std::wstring repeated =
        L"[Profile0]\r\nIsRelative=1\r\nPath=first\r\n[Profile0]\r\nIsRelative=0\r\nPath=C:\\second\r\n";
    // Both sections are listed, but the lookup by name finds the first each time, so the same
    // folder appears twice and C:\second not at all.
    EXPECT_EQ(ProfileFolders(repeated, L"C:\\ff\\"),
              (std::vector<std::wstring>{L"C:\\ff\\first\\", L"C:\\ff\\first\\"}));
    // ... and a key the first one lacks is not looked for in the second.
    const std::wstring split = L"[Profile0]\nPath=first\n[Profile0]\nIsRelative=1\nPath=second\n";
    // The first Profile0 has no IsRelative, and that rules out both occurrences although the
    // second is complete.
    EXPECT_TRUE(ProfileFolders(split, L"C:\\ff\\").empty());

    const auto sections = ParseIni(L"orphan=1\n[ Spaced ]\n; comment=1\nbare line\n  key  =  'quoted'  \n[Open\nk=v");
    // The line before any section is dropped, leaving Spaced and Open.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].Name, L"Spaced");
    // Lookup ignores case in section and key. The spaces around the key and value and the single
    // quotes were removed while parsing.
    EXPECT_EQ(IniValue(sections, L"spaced", L"KEY"), L"quoted");
    // A line without an equals sign is kept as a key with an empty value, unlike a comment line,
    // which is not kept as a key.
    EXPECT_EQ(IniValue(sections, L"Spaced", L"bare line"), L"");
    EXPECT_EQ(IniValue(sections, L"Spaced", L"; comment"), std::nullopt);
    EXPECT_EQ(IniValue(sections, L"Open", L"k"), L"v");  // no closing bracket
    EXPECT_EQ(IniValue(sections, L"", L"orphan"), std::nullopt);

    EXPECT_TRUE(ProfileFolders(L"", L"C:\\ff\\").empty());
    // The length of 4 is given because a view made from the literal alone would stop at the
    // leading NUL and be empty.
    EXPECT_TRUE(ProfileFolders(std::wstring_view(L"\0\0[\0", 4), L"C:\\ff\\").empty());
}

TEST(FirefoxRulesProfiles, IntegersAsTheReaderConvertsThem) {
    // The second argument of IniInteger, 99, is what comes back when the text is not an integer,
    // so a row with 99 means "refused".
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"1", 1},           {L"0", 0},
        {L"-3", -3},         {L"+7", 7},
        {L"$1F", 31},        {L"0x10", 16},
        {L"$FFFFFFFF", -1},  {L"2147483647", 2147483647},
        {L"2147483648", 99}, {L"99999999999", 99},
        {L"$100000000", 99}, {L"true", 99},
        {L"", 99},           {L"1 ", 99},
        {L"0x", 99},         {L"1.0", 99},
    };
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF wraps to -1, and a ninth digit is refused.
    // Decimal must fit a signed int, so 2147483648, one past the largest, is refused. Spaces are
    // not skipped here: "1 " fails, so the value must be trimmed beforehand, as ParseIni does.
    for (const auto& c : cases) EXPECT_EQ(IniInteger(c.text, 99), c.value) << Narrow(c.text);
}

TEST(FirefoxRulesProfiles, EntriesOfTheExtensionsFolder) {
    EXPECT_FALSE(IsAddOnEntry(L"."));
    EXPECT_FALSE(IsAddOnEntry(L".."));
    // The name is compared with exact case, which is why Staged below is an ordinary entry.
    EXPECT_FALSE(IsAddOnEntry(L"staged"));
    EXPECT_TRUE(IsAddOnEntry(L"Staged"));
    // Only the names of one or two dots are left out; a name of three dots counts as an entry.
    EXPECT_TRUE(IsAddOnEntry(L"..."));
    EXPECT_TRUE(IsAddOnEntry(L"{ec8030f7-c20a-464f-9b0e-13a3a9e97384}.xpi"));
}

// ---- Manifests -------------------------------------------------------------

TEST(FirefoxRulesManifest, ChromeContentLine) {
    // The first line that begins with "content" once trimmed is returned in its own spelling, with
    // tabs and capitals kept. In the first row the overlay line holds the word only inside an
    // address, and the second content line comes too late.
    struct Case {
        const wchar_t* text;
        const wchar_t* line;
    } cases[] = {
        {L"\r\noverlay\tchrome://browser/content/browser.xul\tx\r\ncontent\tbar\tjar:chrome/bar.jar!/content/\r\n"
         L"content\tsecond\tchrome/content/\r\n",
         L"content\tbar\tjar:chrome/bar.jar!/content/"},
        {L"  Content  myext chrome/content/  \n", L"Content  myext chrome/content/"},
        {L"skin x classic/1.0 skin/\n# content commented out\n", L""},
        {L"contentaccessible later\ncontent x y", L"contentaccessible later"},  // a prefix is enough
        {L"", L""},
    };
    // An empty string means that no line qualified; there is no separate value for that.
    for (const auto& c : cases) EXPECT_EQ(ChromeContentLine(c.text, kLower), c.line) << Narrow(c.text);
}

TEST(FirefoxRulesManifest, ElementAndAttributeStyles) {
    const auto element = Read(R"(<?xml version="1.0"?>
<RDF xmlns="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <Description about="urn:mozilla:install-manifest">
    <em:name>  Sample Toolbar  </em:name>
    <em:description>Search &amp; more</em:description>
    <em:updateURL> https://updates.example.com/update.rdf?id=%ITEM_ID%&amp;v=1 </em:updateURL>
    <em:iconURL>chrome://sample/skin/icon.png</em:iconURL>
  </Description>
</RDF>)");
    ASSERT_TRUE(element);
    // The spaces around an element's text are trimmed, here and in the update address.
    EXPECT_EQ(element->Name, L"Sample Toolbar");
    EXPECT_EQ(element->Description, L"Search &amp; more");  // entities stay as written
    EXPECT_EQ(element->UpdateURL, L"https://updates.example.com/update.rdf?id=%ITEM_ID%&amp;v=1");
    EXPECT_EQ(element->IconPath, L"chrome://sample/skin/icon.png");

    const auto attributes = Read(R"(<RDF:RDF xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <RDF:Description RDF:about="urn:mozilla:install-manifest"
                   em:name="Attribute Add-on"
                   EM:DESCRIPTION="Upper-case attribute names are found"
                   em:updateURL="http://example.mozdev.org/update.rdf"
                   em:iconURL="resource://attr/icon.png" />
</RDF:RDF>)");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->Name, L"Attribute Add-on");
    // The attribute is found by a search that ignores case, while its value keeps its capitals.
    EXPECT_EQ(attributes->Description, L"Upper-case attribute names are found");
    EXPECT_EQ(attributes->UpdateURL, L"http://example.mozdev.org/update.rdf");
    EXPECT_EQ(attributes->IconPath, L"resource://attr/icon.png");

    // The element style wins when a file holds both.
    const auto both = Read(R"(<D em:name="Attribute"><em:name>Element</em:name></D>)");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->Name, L"Element");

    // A name is all that a manifest needs, in whatever surroundings. The other three fields then
    // read as empty strings, not as a failure.
    const auto missing = Read("<em:name>Bare</em:name>");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Description, L"");
    EXPECT_EQ(missing->UpdateURL, L"");
    EXPECT_EQ(missing->IconPath, L"");
}

TEST(FirefoxRulesManifest, EnglishLocalizedBlock) {
    // An English marker moves the search for name and description to the text behind it. Plain en
    // is preferred to a regional form wherever the two stand. If no name follows in exactly the
    // expected letters, as with EM:NAME, the search goes back to the whole file and gives Main.
    struct Case {
        const char* label;
        const char* rdf;
        const wchar_t* name;
        const wchar_t* description;
    } cases[] = {
        {"en-US block after the main name", R"(
<em:name>Hauptname</em:name><em:description>Deutsch</em:description>
<em:updateURL>https://main.example.com/u</em:updateURL>
<em:localized><Description>
  <em:locale>en-US</em:locale>
  <em:name>English Name</em:name>
  <em:description>English words</em:description>
  <em:updateURL>https://localized.example.com/u</em:updateURL>
</Description></em:localized>)",
         L"English Name", L"English words"},
        {"plain en is preferred to an earlier en-GB", R"(
<em:name>Main</em:name>
<em:localized><Description><em:locale>en-GB</em:locale><em:name>British</em:name></Description></em:localized>
<em:localized><Description><em:locale>en</em:locale><em:name>Plain English</em:name></Description></em:localized>)",
         L"Plain English", L""},
        {"no English marker: the first name of the file", R"(
<em:name>Premier</em:name><em:description>Fran&#231;ais</em:description>
<em:localized><Description><em:locale>ru-RU</em:locale><em:name>Russian</em:name></Description></em:localized>)",
         L"Premier", L"Fran&#231;ais"},
        {"the block's name tag in other letters: the whole file", R"(
<em:name>Main</em:name>
<em:localized><Description><em:locale>en-US</em:locale><EM:NAME>Shouting</EM:NAME></Description></em:localized>)",
         L"Main", L""},
        {"the block has no description: none, not the main one", R"(
<em:name>Main</em:name><em:description>Main words</em:description>
<em:localized><Description><em:locale>en-US</em:locale><em:name>English</em:name></Description></em:localized>)",
         L"English", L""},
        {"marker at the very start", R"(<em:locale>en</em:locale><em:name>First</em:name>)", L"First", L""},
        {"marker early, before a long icon address: taken all the same",
         R"(<em:name>Main</em:name><em:locale>en</em:locale><em:name>English</em:name>)"
         R"(<em:iconURL>chrome://x/skin/a-rather-long-icon-file-name-for-the-test.png</em:iconURL>)",
         L"English", L""},
        {"attribute style en-US", R"(
<RDF:Description em:name="Haupt" em:description="Deutsch">
  <em:localized><RDF:Description em:locale="en-US" em:name="English" em:description="Words"/></em:localized>
</RDF:Description>)",
         L"English", L"Words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto manifest = Read(c.rdf);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->Name, c.name);
        // The description comes from the same region as the name. A block without one gives an
        // empty string, because the main description would be in another language.
        EXPECT_EQ(manifest->Description, c.description);
    }
    // Addresses always come from the whole file.
    const auto first = Read(cases[0].rdf);
    // Row 0 holds two addresses, and the main one wins although its name comes from the English
    // block. This check relies on that row staying first; the loop has already asserted that it
    // reads.
    EXPECT_EQ(first->UpdateURL, L"https://main.example.com/u");
}

TEST(FirefoxRulesManifest, AskToolbarDescription) {
    // One exact name in attribute style gets a fixed description in place of the one in the file.
    const auto attribute = Read(R"(<D em:name="Ask Toolbar" em:description="Read from the file"/>)");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->Description, L"Convenient tools and links to make your web surfing more enjoyable");

    // The same name in element style keeps the file's own description, so the replacement belongs
    // to the attribute style alone.
    const auto element = Read(R"(<em:name>Ask Toolbar</em:name><em:description>Read from the file</em:description>)");
    ASSERT_TRUE(element);
    EXPECT_EQ(element->Description, L"Read from the file");

    // The name must match whole: "Ask Toolbar 2" is not replaced.
    const auto other = Read(R"(<D em:name="Ask Toolbar 2" em:description="Read from the file"/>)");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Description, L"Read from the file");
}

TEST(FirefoxRulesManifest, DamagedManifests) {
    // Each row lacks a name that can be read to its end. The unterminated English block is refused
    // although the main name A is complete: once a block's name has been found, there is no return
    // to the main one. The last row gives its length of 12 so that the NULs stay in.
    struct Case {
        const char* label;
        std::string rdf;
    } cases[] = {
        {"empty", ""},
        {"neither style", "<RDF><Description name=\"x\"/></RDF>"},
        {"element name without terminator", "<em:name>Cut off here"},
        {"attribute name without closing quote", "<D em:name=\"Cut off here>"},
        {"English block only, unterminated", "<em:name>A</em:name><em:locale>en</em:locale><em:name>B"},
        {"opener at the very end", "<em:name>"},
        {"NUL characters", std::string("\0<em:name\0>x", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(Read(c.rdf));
    }
}

TEST(FirefoxRulesManifest, LineBreaksOfEveryKindBecomeCrLf) {
    // Holds one LF, one CR and one CR LF. The last must be seen as a single break, or its
    // conversion would double it.
    const auto manifest = Read("<em:name>N</em:name>\n<em:description>one\ntwo\rthree\r\nfour</em:description>");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Description, L"one\r\ntwo\r\nthree\r\nfour");
}

TEST(FirefoxRulesManifest, NonAsciiAndALoweringThatChangesLength) {
    const auto manifest = Read("<EM:NAME>Li\xC5\xA1ta Centrum.cz</EM:NAME><em:description>\xC5\xA0</em:description>");
    ASSERT_TRUE(manifest);
    // The upper-case tag is found and the text between the tags keeps its case and its non-ASCII
    // letter.
    EXPECT_EQ(manifest->Name, L"Li\u0161ta Centrum.cz");
    EXPECT_EQ(manifest->Description, L"\u0160");

    // Positions must hold in the original text even if the lowering misbehaves.
    const LowerCase growing = [](std::wstring_view text) { return XString::AsciiLower(text) + L"<em:name>x<"; };
    const auto guarded = ReadInstallManifest(L"<em:name>Kept</em:name>", growing);
    ASSERT_TRUE(guarded);
    // The match found in the longer lowered text also lies within the original, so the name is cut
    // from the original as usual.
    EXPECT_EQ(guarded->Name, L"Kept");
    // The original has 7 characters, and the first whole tag in the lowered text starts at
    // position 7, inside the part that was added. Reading the original there would run past its
    // end, so the manifest must be refused.
    EXPECT_FALSE(ReadInstallManifest(L"<em:nam", growing));
}

// ---- Toolbar rules ---------------------------------------------------------

TEST(FirefoxRulesToolbar, Verdicts) {
    // The rows show the order of the rules. Names on the exact lists are settled first, so ShowIP
    // is no toolbar even with xul set and Yoono is one without any sign. Otherwise any one of
    // three signs is enough: the xul flag, "toolbar" in the name in any case, or an update address
    // that is not empty and does not hold mozdev.org/.
    struct Case {
        bool xul;
        const wchar_t* name;
        const wchar_t* update;
        bool toolbar;
    } cases[] = {
        {true, L"Anything", L"", true},
        {false, L"My TOOLBAR", L"", true},
        {false, L"Plain", L"", false},
        {false, L"Plain", L"https://updates.example.com/u.rdf", true},
        {false, L"Plain", L"http://plain.mozdev.org/update.rdf", false},
        {false, L"Plain", L"HTTP://PLAIN.MOZDEV.ORG/UPDATE.RDF", false},
        {false, L"Plain", L"http://plain.mozdev.org", true},  // the host needs its slash
        {true, L"Plain", L"http://plain.mozdev.org/update.rdf", true},
        {true, L"ShowIP", L"", false},
        {false, L"ShowIP", L"https://x.example.com/", false},
        {false, L"SimilarSites", L"https://x.example.com/", false},
        {false, L"SimilarSites Toolbar", L"", true},          // the lists compare whole names
        {false, L"showip", L"https://x.example.com/", true},  // and exact case
        {false, L"Yoono", L"", true},
        {false, L"Yoono", L"http://yoono.mozdev.org/u", true},
        {false, L"yoono", L"", false},
        {false, L"Gismeteo", L"", true},
        {false, L"AddThis", L"", true},
        {false, L"Facemoods", L"", true},
        {false, L"Amazon Browser Bar", L"", true},
        {false, L"Accessibility Evaluator for Firefox", L"", true},
        {false, L"Ebook PDF Search Engine and Viewer", L"", true},
        {false, L"SEOProfesional", L"", true},
        {false, L"English-Spanish-German Dictionary by Vocabulix", L"", true},
    };
    for (const auto& c : cases) {
        // Several rows share a name, so the message prints all three inputs.
        EXPECT_EQ(IsToolbar(c.xul, c.name, c.update, kLower), c.toolbar)
            << Narrow(c.name) << " / " << Narrow(c.update) << " / xul " << c.xul;
    }
}

TEST(FirefoxRulesToolbar, XulToolbarElement) {
    // Both an opening and a closing tag are present, in lower case.
    EXPECT_TRUE(XulHasToolbar(L"<toolbox><toolbar id=\"t\">\n</toolbar></toolbox>"));
    EXPECT_FALSE(XulHasToolbar(L"<TOOLBAR></TOOLBAR>"));
    // A toolbar element that closes itself does not count.
    EXPECT_FALSE(XulHasToolbar(L"<toolbar id=\"t\"/>"));
    // The name must end at the bracket; the longer toolbarbutton is another element.
    EXPECT_FALSE(XulHasToolbar(L"</toolbarbutton>"));
}

// ---- Icons -----------------------------------------------------------------

TEST(FirefoxRulesIcon, RelativePaths) {
    struct Case {
        const wchar_t* icon;
        const wchar_t* chrome;
        std::optional<std::wstring> path;
    } cases[] = {
        {L"chrome://myext/skin/logo.png", L"", L"chrome\\skin\\logo.png"},
        {L"chrome://MyExt/Skin/Logo.PNG ", L"content myext chrome/content/", L"chrome\\skin\\logo.png"},
        {L"resource://myext/icons/a.png", L"", L"chrome\\icons\\a.png"},
        {L"chrome://nopackage", L"", L"chrome\\nopackage"},
        {L"chrome://myext/", L"", L"chrome\\"},
        {L"chrome://myext/skin/logo.png", L"content myext jar:chrome/myext.jar!/content/", std::nullopt},
        {L"Chrome://myext/skin/logo.png", L"", std::nullopt},
        {L"skin/logo.png", L"", std::nullopt},
        {L"http://example.com/logo.png", L"", std::nullopt},
        {L"", L"", std::nullopt},
        {L"chrome://x/../../../windows/win.ico", L"", std::nullopt},
        {L"chrome://x/skin/..\\..\\..\\evil.png", L"", std::nullopt},
        {L"chrome://x/skin/.. ./evil.png", L"", std::nullopt},
        {L"chrome://x/c:/windows/evil.png", L"", std::nullopt},
        {L"chrome://x/skin/icon.png:stream", L"", std::nullopt},
        {L"chrome://x/skin/...png", L"", L"chrome\\skin\\...png"},
    };
    for (const auto& c : cases) {
        // Windows ignores dots and spaces at the end of a name, so the part ".. ." is refused like
        // "..", while "...png" is an ordinary file name. A colon is refused anywhere in the path,
        // since it can name a drive or a stream.
        EXPECT_EQ(IconRelativePath(c.icon, c.chrome, kLower), c.path) << Narrow(c.icon);
    }
}

TEST(FirefoxRulesIcon, FileNamesAndFilters) {
    EXPECT_EQ(FileName(L"chrome\\skin\\logo.png"), L"logo.png");
    EXPECT_EQ(FileName(L"C:\\profile\\extensions\\a.xpi"), L"a.xpi");
    EXPECT_EQ(FileName(L"logo.png"), L"logo.png");
    // A path that ends in a backslash has no file name, so the result is empty.
    EXPECT_EQ(FileName(L"chrome\\"), L"");
    // The filter lists the wanted name and then the general icon.png, with a semicolon before and
    // after each.
    EXPECT_EQ(IconFilter(L"logo.png"), L";logo.png;icon.png;");
}

// ---- Real files ------------------------------------------------------------

TEST(FirefoxRulesRealFiles, EveryInstallManifest) {
    // A null description, update or icon leaves that field unchecked, which is different from an
    // empty string: that one demands that the manifest yields nothing. Name and toolbar are
    // checked for every file.
    struct Expected {
        const wchar_t* name;
        const wchar_t* description;  // nullptr: not checked
        const wchar_t* update;
        const wchar_t* icon;
        bool toolbar;
    };
    const std::map<std::string, Expected> expected = {
        // The en-GB block wins over the renamed main name.
        {"amo-validator__adblockplus-1.3.3__install.rdf",
         {L"Adblock Plus", L"Ads were yesterday!", L"", L"chrome://adblockplus/skin/adblockplus.png", false}},
        {"amo-validator__amazonassist__install.rdf",
         {L"AmazonAssist-test-addon20110103118", nullptr, L"",
          L"chrome://amazonassist/content/images/amazon-large-icon.gif", false}},
        {"amo-validator__centrum-lista__install.rdf",
         {L"Li\u0161ta Centrum.cz", L"Li\u0161ta Centrum.cz", L"", L"chrome://ch/skin/images/icon-centrum.png", false}},
        {"amo-validator__conduit-basta_bar__install.rdf",
         {L"Basta Bar Toolbar", L"More than just a toolbar.",
          L"https://ffupdate.conduit-services.com/Default.ashx?ctid=CT2642302&amp;ver=2.6.0.15&amp;itemId=%ITEM_ID%"
          L"&amp;itemMaxAppVersion=%ITEM_MAXAPPVERSION%&amp;itemStatus=%ITEM_STATUS%&amp;appId=%APP_ID%"
          L"&amp;targetAppVersion=%APP_VERSION%&amp;currentAppVersion=%CURRENT_APP_VERSION%"
          L"&amp;updateType=%UPDATE_TYPE%",
          L"", true}},
        // The update address inside a comment is read all the same.
        {"amo-validator__download-statusbar-0.9.7.2__install.rdf",
         {L"Download Statusba11r", L"View and manage downloads from a tidy statusbar",
          L"http://downloadstatusbar.mozdev.org/testDownbarUpdate.rdf", L"chrome://downbar/skin/downbarIcon.png",
          false}},
        {"amo-validator__glue-4.5.22__install.rdf",
         {L"Glue", L"Glee", L"", L"chrome://blueorganizer/skin/addon.png", false}},
        {"amo-validator__imgcrave__install.rdf",
         {L"IMGCrave.com Image Uploader", L"Quick and easy image uploading from a simple right click...", L"",
          L"chrome://imgcrave.com/skin/imgcrave.com_32x32.png", false}},
        {"amo-validator__pixlr-grabber__install.rdf",
         {L"Pixlr Grabber", L"Grab images and screens to edit or share them in the pixlr services.", nullptr,
          L"chrome://pixlr/content/icon_32x32.png", false}},
        {"amo-validator__stumbleupon-3.76__install.rdf",
         {L"StumbleUpon", L"StumbleUpon Toolbar", L"", L"chrome://stumbleupon/skin/logo32.png", false}},
        {"amo-validator__tests-resources-installrdf__doctype.rdf",
         {L"name_value", L"description_value", nullptr, nullptr, false}},
        {"amo-validator__tests-resources-installrdf__pass.rdf",
         {L"name_value", L"description_value", nullptr, nullptr, false}},
        {"firefox-profile-js__firebug-1.12.4__install.rdf",
         {L"Firebug",
          L"Web Development Evolved. Firebug is free and open source software distributed under the BSD License.", L"",
          L"chrome://firebug/skin/firebug64.png", false}},
        {"firefox-profile-js__no-namespace__install.rdf",
         {L"test-extension", L"Test extension description no namespace.", L"",
          L"chrome://not/sure/where/it/shoud/go/icon.png", false}},
        {"floorp__toolkit-mozapps-extensions-test-addons-test_install1__install.rdf",
         {L"Test 1", L"Test Description", nullptr, nullptr, false}},
    };
    // Together with the lookup below, this makes the folder and the table match both ways: an
    // unknown file fails at once, and a missing one fails in the count at the end.
    std::set<std::string> seen;
    for (const auto& file : std::filesystem::directory_iterator(RealFixtures("firefox-install-rdf"))) {
        const std::string name = file.path().filename().string();
        // A text file that lies beside the fixtures and is not a manifest.
        if (name == "SOURCES.md") continue;
        SCOPED_TRACE(name);
        seen.insert(name);
        // No decision about encoding is made here; every fixture is decoded as UTF-8, with or
        // without a mark.
        const auto manifest = ReadInstallManifest(Utf8Text(FileBytes(file.path())), kLower);
        ASSERT_TRUE(manifest) << "every real manifest names its add-on";
        auto it = expected.find(name);
        // Must stop the test, because the iterator is dereferenced on the next line.
        ASSERT_NE(it, expected.end()) << "a new fixture: add what it names";
        const Expected& e = it->second;
        EXPECT_EQ(manifest->Name, e.name);
        if (e.description) {
            EXPECT_EQ(manifest->Description, e.description);
        }
        if (e.update) {
            EXPECT_EQ(manifest->UpdateURL, e.update);
        }
        if (e.icon) {
            EXPECT_EQ(manifest->IconPath, e.icon);
        }
        // The xul flag is off, so the verdict rests on name and address. Basta Bar is the one
        // toolbar in the table. StumbleUpon has the word only in its description, which is not
        // passed in, and the statusbar's mozdev address does not count as a sign.
        EXPECT_EQ(IsToolbar(false, manifest->Name, manifest->UpdateURL, kLower), e.toolbar);
    }
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(FirefoxRulesRealFiles, EveryProfilesIni) {
    // The order within each list matters, because the folders must come in the order of the file's
    // sections.
    const std::map<std::string, std::vector<std::wstring>> expected = {
        {"firefox-profile-js__test__profiles.ini",
         {L"C:\\ff\\empty-profile\\", L"C:\\ff\\Profiles/9kzlmy6p.test-ext-user\\",
          L"C:\\ff\\Profiles/orzvnsng.agvo-staging-debug\\"}},
        {"firefox_decrypt__tests-test_data__profiles.ini",
         {L"C:\\ff\\test_profile_firefox_20\\", L"C:\\ff\\test_profile_firefox_46\\",
          L"C:\\ff\\test_profile_firefox_nopassword_46\\", L"C:\\ff\\test_profile_firefox_59\\",
          L"C:\\ff\\test_profile_firefox_L\u042E\u0448\u0440\\", L"C:\\ff\\test_profile_firefox_nopassword_59\\",
          L"C:\\ff\\test_profile_firefox_144\\"}},
        {"fxos-device-service__test-fixtures__profiles.ini", {L"C:\\ff\\k3kvagfc.default\\"}},
        {"pwsh-prelude__tests-fixtures__profiles.ini",
         {L"C:\\ff\\Profiles/mftmxdvc.default-release-1\\", L"C:\\ff\\Profiles/ym0gv7t8.default-release\\",
          L"C:\\Users\\jason\\scoop\\persist\\firefox\\profile\\"}},
    };
    std::set<std::string> seen;
    for (const auto& file : std::filesystem::directory_iterator(RealFixtures("firefox-profiles-ini"))) {
        const std::string name = file.path().filename().string();
        if (name == "SOURCES.md") continue;
        SCOPED_TRACE(name);
        seen.insert(name);
        const std::string bytes = FileBytes(file.path());
        // Checked before decoding, which would otherwise turn bad bytes into replacement
        // characters and show up as a puzzling difference between paths.
        ASSERT_TRUE(IsUtf8(bytes));
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a new fixture: add what it names";
        EXPECT_EQ(ProfileFolders(Utf8Text(bytes), L"C:\\ff\\"), it->second);
    }
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(FirefoxRulesRealFiles, ChromeManifestsBesideThePackedAddOns) {
    const std::map<std::string, std::wstring> expected = {
        {"amo-validator__centrum-lista__chrome.manifest", L"content ch chrome/content/"},
        {"amo-validator__conduit-basta_bar__chrome.manifest",
         L"content\tbasta_bar\tjar:chrome/basta_bar.jar!/content/"},
        {"amo-validator__stumbleupon-3.76__chrome.manifest",
         L"content\tstumbleupon\tjar:chrome/stumbleupon.jar!/content/"},
        {"amo-validator__tests-resources-chromemanifest__chrome.manifest", L""},
        {"firefox-profile-js__firebug-1.12.4__chrome.manifest",
         L"content firebug content/firebug/ contentaccessible=yes"},
    };
    // A plain counter is enough here, as names within one folder are distinct and each is looked
    // up in the table.
    size_t seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(RealFixtures("firefox-xpi"))) {
        const std::string name = file.path().filename().string();
        // The folder may hold other kinds of file, so the extension decides and not a list of
        // names to skip.
        if (file.path().extension() != ".manifest") continue;
        SCOPED_TRACE(name);
        ++seen;
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end());
        // A manifest without a content line gives an empty string. That mentions no jar, so the
        // icon check below still expects a path for it.
        const std::wstring line = ChromeContentLine(Utf8Text(FileBytes(file.path())), kLower);
        EXPECT_EQ(line, it->second);
        // Content in a jar: no icon is looked for.
        EXPECT_EQ(IconRelativePath(L"chrome://x/skin/i.png", line, kLower).has_value(),
                  line.find(L"jar:") == std::wstring::npos);
    }
    EXPECT_EQ(seen, expected.size());
}

TEST(FirefoxRules, WhereARegisteredAddOnMayBeDeletedFrom) {
    // Each folder ends in a backslash, and the second lies inside the first. The list stands for
    // the Firefox data folder and two profiles, one of them elsewhere on another drive.
    const std::vector<std::wstring> kept = {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\",
                                            L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\",
                                            L"D:\\Elsewhere\\profile\\"};
    // The root is the folder that directly holds the add-on. None is given for a relative path,
    // for one with a ".." part, or for a bare drive or share, which has no folder above it. A kept
    // folder, a folder that contains one and a profile's own extensions folder are refused as
    // well, in any case of letters. An entry inside that extensions folder is allowed, so lying
    // below a kept folder is no obstacle in itself.
    struct Case {
        const wchar_t* path;
        const wchar_t* root;  // null: never deleted
    } cases[] = {
        {L"C:\\Program Files\\Bar\\addon", L"C:\\Program Files\\Bar\\"},
        {L"C:\\Program Files\\Bar\\addon.xpi", L"C:\\Program Files\\Bar\\"},
        {L"c:/program files/bar/addon/", L"c:\\program files\\bar\\"},
        {L"C:\\addon", L"C:\\"},
        {L"C:\\", nullptr},
        {L"C:\\Program Files\\Bar\\..", nullptr},  // the folder above, by another name
        {L"\\\\server\\share", nullptr},
        {L"\\\\server\\share\\addon", L"\\\\server\\share\\"},
        {L"relative\\addon", nullptr},
        {L"", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\extensions", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\FIREFOX", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla", nullptr},  // holds the profiles
        {L"D:\\Elsewhere", nullptr},
        {L"D:\\Elsewhere\\profile\\Extensions", nullptr},
        {L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\extensions\\bar@x",
         L"C:\\Users\\Me\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abc.default\\extensions\\"},
    };
    for (const auto& c : cases) {
        // The third row shows the tidying of the path: forward slashes become backslashes and the
        // slash at the end is dropped before the parent is taken.
        const auto root = RegisteredRemovalRoot(c.path, kept, kLower);
        if (!c.root) {
            EXPECT_FALSE(root) << XString::ToUtf8(c.path);
        } else {
            EXPECT_EQ(root.value_or(L"(none)"), c.root) << XString::ToUtf8(c.path);
        }
    }
}
