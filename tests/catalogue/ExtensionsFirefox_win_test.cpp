/*
 * Checks how Firefox add-ons are found, read and removed by building them on disk and running the
 * real scan over them. A test lays out profile folders, unpacked add-on folders and packed
 * archives below a temporary root, or names them in registry values, then collects entries in a
 * list and looks them up by path. The list owns the entries, so pointers found in it last only as
 * long as it does. Many tests also compare the user's temporary folder, or a folder outside the
 * profiles, before and after, so the files must be laid out before that first picture is taken.
 * Removal tests act on the entries of an earlier scan, which is why changes made between scan and
 * removal matter there.
 */
#include "catalogue/ExtensionsFirefox_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/ShellStandIn_win.h"
#include "support/IconFixtures_win.h"
#include "support/Links_win.h"
#include "support/LogCapture.h"
#include "support/MachineSeed_win.h"
#include "support/PictureFiles.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "support/ZipWriter.h"
#include "system/FileRules.h"
#include "system/UniqueResource.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace fs = std::filesystem;
using RawRegistry::View;

namespace {

// The UTF-8 it gives is used for test messages and also as file content: profiles.ini and the
// proxy file receive their paths through it.
std::string Narrow(std::wstring_view text) { return XString::ToUtf8(text); }

// An element-style manifest with the given inner lines.
std::string Rdf(const std::string& name, const std::string& more = "") {
    // Both arguments go in as they stand, without escaping, so "more" can carry whole elements
    // such as an em:updateURL or a nested em:localized block. The name always becomes an em:name
    // element; attribute-style manifests have to be written out by hand.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<RDF xmlns="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <Description about="urn:mozilla:install-manifest">
    <em:id>test@quillmere.example</em:id>
    <em:name>)" +
           name + R"(</em:name>
)" + more + R"(
  </Description>
</RDF>
)";
}

// Pure ASCII, because Utf16 below can widen nothing else. The lower-case toolbar element is what
// counts: ToolbarRules expects an overlay holding just an upper-case TOOLBAR element not to make a
// toolbar.
const std::string kToolbarXul = R"(<?xml version="1.0"?>
<overlay id="bar-overlay" xmlns="http://www.mozilla.org/keymaster/gatekeeper/there.is.only.xul">
  <toolbox id="navigator-toolbox">
    <toolbar id="bar-toolbar" toolbarname="Bar"><toolbarbutton id="bar-button"/></toolbar>
  </toolbox>
</overlay>
)";

// Widens by adding a zero byte to each character, which is right for ASCII alone. After the byte
// order mark, "A" (0x41) becomes 00 41 in big-endian order and 41 00 in little-endian order.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// Replaces a file that is already there, which lets a test rewrite profiles.ini step by step. The
// stream is a temporary, so it is closed at the end of the statement and the next line can already
// read or scan the file. Binary mode keeps each LF and CR LF as the test wrote it.
void WriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string and no error, so comparing two results says
// something only if the file is known to exist.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Built from the iterators and not from a C string, because archive data contains zero bytes that
// would end the text early.
std::string Bytes(const std::vector<std::uint8_t>& data) { return std::string(data.begin(), data.end()); }

// The top-left pixel of an icon, 0xRRGGBB; nothing without an icon.
std::optional<std::uint32_t> IconColour(HICON icon) {
    // GetIconInfo hands out two new bitmaps that the caller must delete; the two holders below do
    // that on each way out, including the early returns.
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return std::nullopt;
    UniqueGdiObj colour(info.hbmColor);
    UniqueGdiObj mask(info.hbmMask);
    // A black-and-white icon has no colour bitmap, so it counts here as having no colour.
    if (!colour) return std::nullopt;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = 32;
    // A negative height asks for the rows from the top down. With a positive one the first row
    // would be the bottom one, and pixels[0] would be the bottom-left corner.
    header.bmiHeader.biHeight = -32;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(32 * 32);
    HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of rows it copied. Anything but the full 32 is treated as no
    // icon colour, so a colour that compares equal also shows that 32 rows could be read.
    const int rows =
        GetDIBits(screen, static_cast<HBITMAP>(colour.Get()), 0, 32, pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != 32) return std::nullopt;
    // The top byte of each 32-bit pixel is not part of the colour and is cut off: 0xFFFF0000
    // becomes 0xFF0000, which is kRed.
    return pixels[0] & 0xFFFFFF;
}

// In the same 0xRRGGBB layout that IconColour returns, without an alpha byte, so the two can be
// compared directly.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The packed add-ons of PackedPictures: the icon's picture type and colour.
struct PackedPicture {
    // Serves twice: as the file extension of the icon and, behind "image/", as the type the
    // picture is encoded in. A new row needs a text that is right for both.
    const wchar_t* extension;
    std::uint32_t colour;
};
// Each type has a colour of its own, so an entry that was given another archive's icon fails the
// comparison as surely as one without an icon.
constexpr PackedPicture kPackedPictures[] = {{L"png", kRed}, {L"gif", kGreen}, {L"bmp", kBlue}};

// The folders that temporary unpacking leaves in the user's temporary folder.
std::set<std::wstring> GuidFolders() {
    // A GUID in braces is 38 characters long: 36 for the digits and hyphens and 2 for the braces.
    // Tests compare the set before and after a scan, so folders of that form left by other
    // programs do no harm as long as they stay put.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::set<std::wstring> found;
    for (const auto& entry : fs::directory_iterator(temp)) {
        const std::wstring name = entry.path().filename().wstring();
        if (entry.is_directory() && name.size() == 38 && name.front() == L'{' && name.back() == L'}')
            found.insert(name);
    }
    return found;
}

// The path must be spelled exactly as the scan gives it: a folder with its trailing "\", a packed
// file without. An entry of another class gives null through the dynamic_cast, just as an unknown
// path does. The pointer is borrowed from the list.
TFirefoxExtension* Find(const TExtensionList& list, const std::wstring& path) {
    for (const auto& entry : list) {
        if (entry->Id() == path) return dynamic_cast<TFirefoxExtension*>(entry.get());
    }
    return nullptr;
}

// The base of all the tests here. The aliases further down add no code; they give the test suites
// their names by subject, while FirefoxSourceLinks derives from it to add a folder that must stay
// untouched.
class FirefoxSourceTest : public ::testing::Test {
protected:
    // The user's places change only with the user's own rights: a shell
    // stands in where the session has none, whose token is the test's own.
    ShellStandIn shell_;
    // A profile folder with an "extensions" folder; ends in "\".
    std::wstring Profile(const std::wstring& name) {
        // Calling this twice with one name is fine, since existing folders are left as they are;
        // some tests do so to put two add-ons into one place.
        fs::create_directories(root_.Path() / name / L"extensions");
        return (root_.Path() / name).wstring() + L"\\";
    }

    // An unpacked add-on: its manifest and other files by relative path.
    std::wstring Folder(const std::wstring& profile, const std::wstring& name, const std::string& rdf,
                        const std::map<std::wstring, std::string>& files = {}) {
        // An empty manifest text means that no install.rdf is written at all, which is how the
        // tests build add-ons that lack one. The other files may lie in subfolders, which
        // WriteFile creates. The returned path with its "\" is the one to give to Find.
        const fs::path folder = fs::path(profile) / L"extensions" / name;
        fs::create_directories(folder);
        if (!rdf.empty()) WriteFile(folder / L"install.rdf", rdf);
        for (const auto& [relative, content] : files) WriteFile(folder / relative, content);
        return folder.wstring() + L"\\";
    }

    // A packed add-on; its path as the scan gives it (no trailing "\").
    std::wstring Packed(const std::wstring& profile, const std::wstring& name, const ZipWriter& zip) {
        // The archive is finished and written here, so changes to the writer's entries, such as a
        // flipped checksum, must be made before this call.
        const fs::path file = fs::path(profile) / L"extensions" / name;
        WriteFile(file, Bytes(zip.Finish()));
        return file.wstring();
    }

    // The packed add-ons of kPackedPictures, "pictured-png.xpi" and so on,
    // each with its icon as a picture of that type and colour.
    void PackedPictures(const std::wstring& profile) {
        for (const PackedPicture& picture : kPackedPictures) {
            const std::string extension = Narrow(picture.extension);
            ZipWriter pictured;
            pictured.Add("install.rdf",
                         Rdf("Pictured", "<em:iconURL>chrome://p/skin/logo." + extension + "</em:iconURL>"));
            // The top byte 0xFF makes the pixel opaque; for kGreen the value is 0xFF00FF00. The
            // picture is 5 by 3, so an icon with the 32 rows that IconColour needs cannot be a
            // plain copy of it.
            const auto pixel = [colour = picture.colour](int, int) { return IconFixtures::Argb{0xFF000000u | colour}; };
            pictured.Add("chrome/skin/logo." + extension,
                         PictureFiles::Encode(std::wstring(L"image/") + picture.extension, 5, 3, pixel));
            Packed(profile, L"pictured-" + std::wstring(picture.extension) + L".xpi", pictured);
        }
    }

    // A 32 by 32 PNG picture of one colour.
    std::string Png(IconFixtures::Argb colour) {
        // The colour's number is part of the file name, so each colour gets a file of its own. It
        // lies directly in the root, outside any profile's "extensions" folder, where a scan would
        // otherwise come across it.
        const std::wstring file = (root_.Path() / (L"picture-" + std::to_wstring(colour) + L".png")).wstring();
        IconFixtures::SavePicture(
            file, 32, 32, [colour](int, int) { return colour; }, L"image/png");
        return ReadFile(file);
    }

    // By default everything readable is listed, toolbar or not; tests that pass true rely on the
    // name or another toolbar rule to get their add-ons into the list. The profiles are given
    // directly, so profiles.ini plays no part.
    TExtensionList Scan(const std::vector<std::wstring>& profiles, bool toolbarsOnly = false) {
        TExtensionList list;
        GetProfileFirefoxExtensions(profiles, list, toolbarsOnly);
        return list;
    }

    TempFolder root_;
};

// ---- Profiles --------------------------------------------------------------

using FirefoxSourceProfiles = FirefoxSourceTest;

// Five sections, of which two survive. Profile2 names a folder that exists but has no IsRelative
// line, Profile3 names nothing on disk, and Profile4 names a file. What remains is one relative
// and one absolute path.
TEST_F(FirefoxSourceProfiles, ExistingFoldersInSectionOrder) {
    const fs::path firefox = root_.Path() / L"Mozilla Firefox";
    const fs::path elsewhere = root_.Path() / L"Elsewhere Profile";
    for (const wchar_t* folder : {L"Profiles\\abc.default", L"Profiles\\noflag"})
        fs::create_directories(firefox / folder);
    fs::create_directories(elsewhere);
    WriteFile(firefox / L"Profiles" / L"a-file", "not a folder");
    // The sections stand in the order 0, 2, 1, 3, 4. The absolute path is put in as UTF-8 between
    // two raw strings, because the temporary root is known only at run time.
    WriteFile(firefox / L"profiles.ini", R"([General]
StartWithLastProfile=1

[Profile0]
Name=default
IsRelative=1
Path=Profiles/abc.default

[Profile2]
Name=no relative flag
Path=Profiles/noflag

[Profile1]
Name=absolute
IsRelative=0
Path=)" + Narrow(elsewhere.wstring()) + R"(

[Profile3]
Name=gone
IsRelative=1
Path=Profiles/missing

[Profile4]
Name=a file
IsRelative=1
Path=Profiles/a-file
)");
    // A relative path is joined to the Firefox folder as it is written, so the "/" of
    // "Profiles/abc.default" stays, and a "\" is added at the end. A change that tidied up the
    // slashes would also change the paths under which add-ons are listed.
    const std::wstring ff = firefox.wstring() + L"\\";
    EXPECT_EQ(GetFirefoxProfiles(ff),
              (std::vector<std::wstring>{ff + L"Profiles/abc.default\\", elsewhere.wstring() + L"\\"}));
}

// One profiles.ini is rewritten in each encoding in turn. The folders of earlier steps stay, so a
// result with exactly one profile shows that the new text was read and nothing was carried over
// from before.
TEST_F(FirefoxSourceProfiles, TextEncodingsAndUnreadableFiles) {
    const fs::path firefox = root_.Path() / L"ff";
    const std::wstring ff = firefox.wstring() + L"\\";
    EXPECT_TRUE(GetFirefoxProfiles(ff).empty()) << "no profiles.ini";

    // Firefox writes UTF-8; a UTF-16 file with its mark and an ANSI one are read too.
    const std::wstring utf8Name = L"prof-L\u042E\u0448\u0440";
    // The folder name holds Cyrillic letters, so reading the UTF-8 bytes in the machine's own code
    // page would give a folder that does not exist, and the profile would drop out.
    fs::create_directories(firefox / utf8Name);
    WriteFile(firefox / L"profiles.ini", "[Profile0]\nIsRelative=1\nPath=" + Narrow(utf8Name) + "\n");
    EXPECT_EQ(GetFirefoxProfiles(ff), std::vector<std::wstring>{ff + utf8Name + L"\\"});

    // Both the mark and the CR LF line ends have to be handled: a CR left on the value would make
    // the folder name "wide" plus a control character, which matches nothing on disk.
    WriteFile(firefox / L"profiles.ini", Utf16("[Profile0]\r\nIsRelative=1\r\nPath=wide\r\n", false));
    fs::create_directories(firefox / L"wide");
    EXPECT_EQ(GetFirefoxProfiles(ff), std::vector<std::wstring>{ff + L"wide\\"});

    // The byte 0xE9 followed by "t" is not valid UTF-8, so the text can be read only by falling
    // back to the ANSI code page.
    const std::string ansiBytes = "ansi-\xE9t\xE9";
    wchar_t ansiName[32] = {};
    // The folder is named by what this machine's code page makes of the bytes, so the test does
    // not depend on a particular one. The limit of 31 leaves the last element of the zeroed array
    // as the terminator.
    MultiByteToWideChar(CP_ACP, 0, ansiBytes.data(), static_cast<int>(ansiBytes.size()), ansiName, 31);
    fs::create_directories(firefox / ansiName);
    WriteFile(firefox / L"profiles.ini", "[Profile0]\nIsRelative=1\nPath=" + ansiBytes + "\n");
    EXPECT_EQ(GetFirefoxProfiles(ff), std::vector<std::wstring>{ff + ansiName + L"\\"});

    // Locked by another program: as if there were no profiles.
    UniqueFileHandle lock(CreateFileW((ff + L"profiles.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle was opened with share mode 0, so no other open of the file succeeds while it
    // lives. Without this check a failed lock would leave the file readable, and the next line
    // would fail for a misleading reason.
    ASSERT_TRUE(lock);
    EXPECT_TRUE(GetFirefoxProfiles(ff).empty());
}

// ---- Add-ons of the profiles -----------------------------------------------

using FirefoxSourceScan = FirefoxSourceTest;

// Two profiles are needed because "staged" and "Staged" would be the same folder in one place on
// Windows. The comparison with the skipped name is exact in its letters, and the test pins that
// down.
TEST_F(FirefoxSourceScan, StagedIsSkippedStagedInOtherLettersIsNot) {
    const std::wstring lower = Profile(L"lower");
    const std::wstring upper = Profile(L"upper");
    Folder(lower, L"staged", Rdf("Staged Lower Toolbar"));
    const std::wstring examined = Folder(upper, L"Staged", Rdf("Staged Upper Toolbar"));
    const TExtensionList list = Scan({lower, upper});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Path, examined);
    EXPECT_EQ(list[0]->Name, L"Staged Upper Toolbar");
}

// One add-on per storage form and manifest style, each with untidy input: a byte order mark,
// blanks around values, a line break inside the description, and a manifest in a subfolder of the
// archive.
TEST_F(FirefoxSourceScan, FolderAndPackedEntries) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder = Folder(profile, L"folder@example.com", "\xEF\xBB\xBF" + Rdf("Folder Bar Toolbar", R"(
    <em:description>First line
second line</em:description>
    <em:updateURL>  https://updates.example.com/folder.rdf  </em:updateURL>
    <em:iconURL>chrome://folderbar/skin/icon.png</em:iconURL>)"),
                                       {{L"chrome.manifest",
                                         "\xEF\xBB\xBF\r\noverlay chrome://browser/content/browser.xul "
                                         "chrome://folderbar/content/o.xul\r\n"
                                         "  content  folderbar  chrome/content/  \r\n"}});
    // This manifest keeps its values in attributes, uses the prefix "RDF:" and declares its
    // namespaces in another order than Rdf does. It also lies in "sub/", so the archive is
    // searched for the file name and not for a fixed path.
    ZipWriter zip;
    zip.Add("sub/install.rdf", R"(<?xml version="1.0"?>
<RDF:RDF xmlns:em="http://www.mozilla.org/2004/em-rdf#" xmlns:RDF="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <RDF:Description RDF:about="urn:mozilla:install-manifest"
                   em:name="Packed L&#228;uft"
                   em:description="Packed description"
                   em:updateURL="https://updates.example.com/packed.rdf" />
</RDF:RDF>)");
    zip.Add("chrome.manifest", "content packed jar:chrome/packed.jar!/content/\n");
    const std::wstring packed = Packed(profile, L"packed@example.com.xpi", zip);

    const TExtensionList list = Scan({profile});
    ASSERT_EQ(list.size(), 2u);
    const TFirefoxExtension* f = Find(list, folder);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ExtensionType, ttFirefox);
    EXPECT_EQ(f->Name, L"Folder Bar Toolbar");
    EXPECT_EQ(f->Description(), L"First line second line");  // the file's LF became CR LF, then a blank
    EXPECT_EQ(f->UpdateUrl(), L"https://updates.example.com/folder.rdf");
    // The overlay line before it contains "/content/" too but is no content line. The chosen line
    // loses the blanks at its ends, while the double blanks inside it stay.
    EXPECT_EQ(f->ChromeContent(), L"content  folderbar  chrome/content/");
    EXPECT_EQ(f->IconAddress(), L"chrome://folderbar/skin/icon.png");
    EXPECT_FALSE(f->XpiFile());
    EXPECT_TRUE(f->IsToolbar);
    EXPECT_EQ(f->Location(), folder);

    const TFirefoxExtension* p = Find(list, packed);
    ASSERT_TRUE(p);
    // The character reference stays as written; decoding it would change the names shown for such
    // manifests.
    EXPECT_EQ(p->Name, L"Packed L&#228;uft");
    EXPECT_EQ(p->Description(), L"Packed description");
    EXPECT_EQ(p->ChromeContent(), L"content packed jar:chrome/packed.jar!/content/");
    EXPECT_TRUE(p->XpiFile());
    EXPECT_TRUE(p->IsToolbar);  // its own update address
    EXPECT_FALSE(p->Icon);
}

// Pins which text wins. An en-US block replaces the main name and description, while a German one
// does not. The name "Ask Toolbar" brings a fixed description, but just in the attribute style;
// the same name in the element style keeps what the file says.
TEST_F(FirefoxSourceScan, NamesAndDescriptionsOfBothStyles) {
    // In the byte strings "\xA7\x61is" the letter "a" is written as \x61, because a plain "a"
    // after \xA7 would be taken as one more hexadecimal digit of the same escape.
    struct Case {
        const wchar_t* folder;
        std::string rdf;
        const wchar_t* name;
        const wchar_t* description;
    } cases[] = {
        {L"element", Rdf("Element Style", "<em:description>From the file</em:description>"), L"Element Style",
         L"From the file"},
        {L"attribute", R"(<RDF:RDF xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <RDF:Description em:name="Attribute Style" em:description="From an attribute"/></RDF:RDF>)",
         L"Attribute Style", L"From an attribute"},
        {L"localized", Rdf("Hauptname", R"(<em:description>Deutsch</em:description>
    <em:localized><Description>
      <em:locale>en-US</em:locale>
      <em:name>English Name</em:name>
      <em:description>English description</em:description>
    </Description></em:localized>)"),
         L"English Name", L"English description"},
        {L"no-english",
         Rdf("Nom fran\xC3\xA7\x61is",
             "<em:description>Fran\xC3\xA7\x61is</em:description>\n"
             "<em:localized><Description><em:locale>de-DE</em:locale>"
             "<em:name>Deutsch</em:name></Description></em:localized>"),
         L"Nom fran\u00e7ais", L"Fran\u00e7ais"},
        {L"ask-element", Rdf("Ask Toolbar", "<em:description>Kept as written</em:description>"), L"Ask Toolbar",
         L"Kept as written"},
        {L"ask-attribute", R"(<RDF:Description em:name="Ask Toolbar" em:description="Replaced"/>)", L"Ask Toolbar",
         L"Convenient tools and links to make your web surfing more enjoyable"},
    };
    const std::wstring profile = Profile(L"p");
    // The folder name is the key of a case: it finds the entry again after one scan of them all
    // and labels the failure.
    for (const auto& c : cases) Folder(profile, c.folder, c.rdf);
    const TExtensionList list = Scan({profile});
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        const TFirefoxExtension* entry = Find(list, profile + L"extensions\\" + c.folder + L"\\");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Name, c.name);
        EXPECT_EQ(entry->Description(), c.description);
    }
}

TEST_F(FirefoxSourceScan, ToolbarRules) {
    // The bytes FC and DF are not valid UTF-8 here, so the file must be read as ANSI text. The "e"
    // is written \x65 because it would otherwise be read as a third digit of \xDF.
    const std::string ansiXul = "<!-- Gr\xFC\xDF\x65 -->" + kToolbarXul;
    // The rows fall into three groups. An XUL file counts if it lies directly in chrome\content,
    // has the extension .xul and holds the lower-case element; deeper, elsewhere or as a folder it
    // does not. Two names have fixed answers: "ShowIP" is no toolbar in spite of such a file, and
    // "Yoono" is one without any. Otherwise "toolbar" in the name, in any letters, or an update
    // address decides, except for the mozdev.org address.
    struct Case {
        const wchar_t* folder;
        std::string rdf;
        std::map<std::wstring, std::string> files;
        bool toolbar;
    } cases[] = {
        {L"xul-toolbar", Rdf("Plain Helper"), {{L"chrome\\content\\overlay.xul", kToolbarXul}}, true},
        {L"xul-utf16le", Rdf("Plain Helper"), {{L"chrome\\content\\o.xul", Utf16(kToolbarXul, false)}}, true},
        {L"xul-utf16be", Rdf("Plain Helper"), {{L"chrome\\content\\o.xul", Utf16(kToolbarXul, true)}}, true},
        {L"xul-utf8-bom", Rdf("Plain Helper"), {{L"chrome\\content\\o.xul", "\xEF\xBB\xBF" + kToolbarXul}}, true},
        {L"xul-ansi", Rdf("Plain Helper"), {{L"chrome\\content\\o.xul", ansiXul}}, true},
        {L"xul-no-toolbar", Rdf("Plain Helper"), {{L"chrome\\content\\o.xul", "<overlay><TOOLBAR/></overlay>"}}, false},
        {L"xul-deeper", Rdf("Plain Helper"), {{L"chrome\\content\\sub\\o.xul", kToolbarXul}}, false},
        {L"xul-elsewhere", Rdf("Plain Helper"), {{L"chrome\\o.xul", kToolbarXul}, {L"o.xul", kToolbarXul}}, false},
        {L"xul-other-extension", Rdf("Plain Helper"), {{L"chrome\\content\\o.xml", kToolbarXul}}, false},
        {L"xul-folder", Rdf("Plain Helper"), {{L"chrome\\content\\folder.xul\\o.txt", kToolbarXul}}, false},
        {L"showip", Rdf("ShowIP"), {{L"chrome\\content\\o.xul", kToolbarXul}}, false},
        {L"yoono", Rdf("Yoono"), {}, true},
        {L"named", Rdf("Search TOOLBAR for Firefox"), {}, true},
        {L"mozdev", Rdf("Plain Helper", "<em:updateURL>http://helper.mozdev.org/update.rdf</em:updateURL>"), {}, false},
        {L"updates",
         Rdf("Plain Helper", "<em:updateURL>https://helper.example.com/update.rdf</em:updateURL>"),
         {},
         true},
        {L"plain", Rdf("Plain Helper"), {}, false},
    };
    const std::wstring profile = Profile(L"p");
    for (const auto& c : cases) Folder(profile, c.folder, c.rdf, c.files);
    // A packed add-on's XUL files are not looked into.
    ZipWriter zip;
    // The same XUL text that makes the folder "xul-toolbar" a toolbar, so the answer false below
    // can come only from the add-on being packed.
    zip.Add("install.rdf", Rdf("Plain Packed"));
    zip.Add("chrome/content/overlay.xul", kToolbarXul);
    const std::wstring packed = Packed(profile, L"packed.xpi", zip);

    const TExtensionList all = Scan({profile});
    // Sixteen rows and the packed add-on, 17 entries in all. The number also shows that add-ons
    // that are no toolbars are still listed when all are asked for.
    EXPECT_EQ(all.size(), std::size(cases) + 1);
    size_t toolbars = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        const TFirefoxExtension* entry = Find(all, profile + L"extensions\\" + c.folder + L"\\");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->IsToolbar, c.toolbar);
        // The bool counts as 0 or 1. The eight rows marked true are the five readable XUL
        // overlays, "yoono", "named" and "updates", and the scan for toolbars alone must give
        // exactly that many.
        toolbars += c.toolbar;
    }
    ASSERT_TRUE(Find(all, packed));
    EXPECT_FALSE(Find(all, packed)->IsToolbar);

    const TExtensionList onlyToolbars = Scan({profile}, true);
    EXPECT_EQ(onlyToolbars.size(), toolbars);
    for (const auto& entry : onlyToolbars) EXPECT_TRUE(entry->IsToolbar) << Narrow(entry->Name);
}

TEST_F(FirefoxSourceScan, Icons) {
    // A colour for each role: red lies where the address points in most rows, blue is the fallback
    // icon.png, and green lies elsewhere in the tree. The colour found therefore tells which file
    // was taken.
    const std::string red = Png(IconFixtures::Red), green = Png(IconFixtures::Green), blue = Png(IconFixtures::Blue);
    auto withIcon = [](const std::string& address) {
        return Rdf("Icon Toolbar", "<em:iconURL>" + address + "</em:iconURL>");
    };
    // The order of search that the rows pin down: first the place the address names, then a file
    // of that name anywhere in the add-on, whatever its letters, then icon.png. The fallback is
    // not reached without an address, with a web address, or with an address that climbs out of
    // the folder. A content line with "jar:" gives no icon either, even with a picture at the
    // right place.
    struct Case {
        const wchar_t* folder;
        std::string rdf;
        std::map<std::wstring, std::string> files;
        std::optional<std::uint32_t> colour;
    } cases[] = {
        {L"chrome",
         withIcon("chrome://bar/skin/logo.png"),
         {{L"chrome\\skin\\logo.png", red}, {L"other\\logo.png", green}, {L"icon.png", blue}},
         kRed},
        {L"resource", withIcon("resource://bar/logo.png"), {{L"chrome\\logo.png", red}}, kRed},
        {L"tree",
         withIcon("chrome://bar/skin/icon32.png"),
         {{L"chrome\\skin\\classic\\Icon32.PNG", green}, {L"icon.png", blue}},
         kGreen},
        {L"tree-folder-name",
         withIcon("chrome://bar/skin/logo.png"),
         {{L"a\\logo.png\\deeper\\logo.png", green}},
         kGreen},  // a folder of that name is searched, not taken
        {L"fallback", withIcon("chrome://bar/skin/missing.png"), {{L"icon.png", blue}}, kBlue},
        {L"nothing", withIcon("chrome://bar/skin/missing.png"), {}, std::nullopt},
        {L"no-address", Rdf("Icon Toolbar"), {{L"icon.png", blue}}, std::nullopt},
        {L"web-address", withIcon("http://example.com/logo.png"), {{L"icon.png", blue}}, std::nullopt},
        {L"jar",
         withIcon("chrome://bar/skin/logo.png"),
         {{L"chrome.manifest", "content bar jar:chrome/bar.jar!/content/\n"}, {L"chrome\\skin\\logo.png", red}},
         std::nullopt},
        {L"climbing", withIcon("chrome://bar/../../../../outside.png"), {{L"icon.png", blue}}, std::nullopt},
    };
    const std::wstring profile = Profile(L"p");
    // The target of the row "climbing". From its chrome folder the four ".." steps lead to the
    // add-on, to "extensions", to the profile and to the root, where this file lies. Were the
    // address followed, the icon would be red.
    WriteFile(root_.Path() / L"outside.png", red);
    for (const auto& c : cases) Folder(profile, c.folder, c.rdf, c.files);

    // The same three outcomes for archives: the named picture in spite of "Logo" against "logo",
    // an icon.png that lies in a subfolder, and nothing when the one picture has another name.
    ZipWriter packedIcon;
    packedIcon.Add("install.rdf", withIcon("chrome://bar/skin/Logo.png"));
    packedIcon.Add("icon.png", blue);
    packedIcon.Add("chrome/skin/logo.png", red, false);
    ZipWriter packedFallback;
    packedFallback.Add("install.rdf", withIcon("chrome://bar/skin/missing.png"));
    packedFallback.Add("chrome/icons/icon.png", blue);
    ZipWriter packedNothing;
    packedNothing.Add("install.rdf", withIcon("chrome://bar/skin/missing.png"));
    packedNothing.Add("chrome/skin/other.png", red);
    // Building this map also writes the archives, since Packed runs in the initialiser, so it has
    // to stand before the scan.
    const std::map<std::wstring, std::optional<std::uint32_t>> packed = {
        {Packed(profile, L"icon.xpi", packedIcon), kRed},
        {Packed(profile, L"fallback.xpi", packedFallback), kBlue},
        {Packed(profile, L"nothing.xpi", packedNothing), std::nullopt},
    };

    const std::set<std::wstring> before = GuidFolders();
    const TExtensionList list = Scan({profile});
    EXPECT_EQ(GuidFolders(), before) << "every temporary folder is gone";
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        const TFirefoxExtension* entry = Find(list, profile + L"extensions\\" + c.folder + L"\\");
        ASSERT_TRUE(entry) << "listed with or without an icon";
        // Two empty values compare equal, so the rows without an icon are checked by the same
        // line.
        EXPECT_EQ(IconColour(entry->Icon.Get()), c.colour);
    }
    for (const auto& [path, colour] : packed) {
        SCOPED_TRACE(Narrow(path));
        const TFirefoxExtension* entry = Find(list, path);
        ASSERT_TRUE(entry);
        EXPECT_EQ(IconColour(entry->Icon.Get()), colour);
    }
}

// All the spoilt add-ons stand beside two sound ones in one profile, so the test shows both that
// they are left out and that they do not stop the scan. Most carry "Toolbar" in their text, so
// being no toolbar would not explain their absence.
TEST_F(FirefoxSourceScan, BadAddOnsAreLeftOutWithoutTrace) {
    const std::wstring profile = Profile(L"p");
    // The sources lie in a profile that is not scanned. Were the proxy file followed, "Pointed To
    // Toolbar" would turn up among the names.
    const std::wstring target = Folder(Profile(L"sources"), L"pointed-to", Rdf("Pointed To Toolbar"));
    // Firefox's "proxy file": a text file holding the path of the add-on's sources.
    WriteFile(fs::path(profile) / L"extensions" / L"proxy@example.com", Narrow(target));
    // Packed icons of every picture type are drawn in memory too.
    PackedPictures(profile);
    WriteFile(fs::path(profile) / L"extensions" / L"empty.xpi", "");
    ZipWriter sound;
    sound.Add("install.rdf", Rdf("Truncated Toolbar"));
    const std::string soundBytes = Bytes(sound.Finish());
    // A zip archive keeps its directory at the end, so the first half alone has no directory to
    // read from.
    WriteFile(fs::path(profile) / L"extensions" / L"truncated.xpi", soundBytes.substr(0, soundBytes.size() / 2));
    ZipWriter noManifest;
    noManifest.Add("readme.txt", "Toolbar without a manifest");
    Packed(profile, L"no-manifest.xpi", noManifest);
    ZipWriter lying;
    lying.Add("install.rdf", Rdf("Lying Toolbar"));
    // Flips one bit of the checksum in the central directory only; the local header keeps the
    // right one. The content itself is sound, so this archive is left out purely because of the
    // mismatch.
    lying[0].central.crc ^= 1;
    Packed(profile, L"lying.xpi", lying);
    Folder(profile, L"no-install-rdf", "", {{L"chrome.manifest", "content x chrome/content/"}});
    // Here install.rdf exists, but as a folder with a manifest text inside. Its name alone must
    // not be enough.
    Folder(profile, L"install-rdf-is-a-folder", "", {{L"install.rdf\\inner.txt", Rdf("Folder Toolbar")}});
    Folder(profile, L"cut-off", "<em:name>Cut Off Toolbar");
    Folder(profile, L"neither-style", "<RDF><Description name=\"Toolbar\"/></RDF>");
    // The length 13 is given because the text starts with a zero byte: three odd bytes, the nine
    // of the tag and a final zero. Without it the string would be empty, and Folder would then
    // write no manifest at all.
    Folder(profile, L"binary", std::string("\0\xFF\xFE<em:name>\0", 13));
    const std::wstring odd = Folder(profile, L"  .odd \u00dcnic\u00f8de \u2713 name", Rdf("Odd Name Toolbar"));
    const std::wstring hidden = Folder(profile, L"hidden", Rdf("Hidden Toolbar"));
    // Hidden and system attributes are no reason to leave an add-on out; it is expected among the
    // names below.
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    const std::set<std::wstring> before = GuidFolders();
    const TExtensionList list = Scan({profile}, true);
    EXPECT_EQ(GuidFolders(), before) << "a failed unpacking leaves no temporary folder either";
    std::set<std::wstring> names;
    for (const auto& entry : list) names.insert(entry->Name);
    // The pictured archives are read without trouble too, but they are no toolbars, and this scan
    // asks for toolbars alone.
    EXPECT_EQ(names, (std::set<std::wstring>{L"Odd Name Toolbar", L"Hidden Toolbar"}));
    EXPECT_TRUE(Find(list, odd));
}

TEST_F(FirefoxSourceScan, AnUnreadableManifestCostsOnlyItsAddOn) {
    const std::wstring profile = Profile(L"p");
    const std::wstring locked = Folder(profile, L"locked", Rdf("Locked Toolbar"));
    Folder(profile, L"open", Rdf("Open Toolbar"));
    UniqueFileHandle lock(CreateFileW((locked + L"install.rdf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle opened above shares nothing and is held to the end of the test, so both the scan
    // and the direct construction below meet the locked file.
    ASSERT_TRUE(lock);
    const TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name, L"Open Toolbar");
    // The constructor reports an unreadable manifest by throwing, and it is the scan that turns
    // this into one skipped add-on. Code that constructs entries itself has to expect the
    // exception.
    EXPECT_THROW(std::make_unique<TFirefoxExtension>(locked), FirefoxReadError);
}

// A profile without an "extensions" folder and one that does not exist add nothing and raise
// nothing. The last one is passed twice, and since no duplicates are removed, its single add-on
// makes the list 2 long.
TEST_F(FirefoxSourceScan, ProfilesWithoutExtensionsAndMissingProfiles) {
    fs::create_directories(root_.Path() / L"bare");
    const std::wstring bare = (root_.Path() / L"bare").wstring() + L"\\";
    const std::wstring missing = (root_.Path() / L"missing").wstring() + L"\\";
    const std::wstring profile = Profile(L"p");
    Folder(profile, L"bar", Rdf("Bar Toolbar"));
    const TExtensionList list = Scan({bare, missing, profile, profile}, true);
    EXPECT_EQ(list.size(), 2u) << "a profile named twice is scanned twice";
}

TEST_F(FirefoxSourceScan, RealPackedAddOns) {
    const std::wstring profile = Profile(L"p");
    const fs::path real = fs::path(QUILLMERE_REAL_FIXTURES) / L"firefox-xpi";
    for (const auto& file : fs::directory_iterator(real)) {
        // Only the archives are taken, so another kind of file beside them does not disturb the
        // count below.
        if (file.path().extension() == L".xpi")
            fs::copy_file(file.path(), fs::path(profile) / L"extensions" / file.path().filename());
    }
    struct Expected {
        const wchar_t* name;
        std::optional<bool> icon;  // nothing: not checked
    };
    // Keyed by file name. The sizes are compared as well, so an archive added to the fixtures
    // needs a row here before the test passes.
    const std::map<std::wstring, Expected> expected = {
        {L"amo-validator__amazonassist-201103011128.xpi", {L"AmazonAssist-test-addon20110103118", false}},  // jar
        {L"amo-validator__centrum-lista__new-tab-xul.xpi", {L"Li\u0161ta Centrum.cz", true}},  // an icon.png
        {L"amo-validator__conduit_structure.xpi", {L"name_value", std::nullopt}},
        {L"amo-validator__extension_with_jar.xpi", {L"xpi name", false}},
        {L"amo-validator__imgcrave__tmp.xpi", {L"IMGCrave.com Image Uploader", true}},
        {L"amo-validator__pixlr-grabber__add-on20110110356.xpi", {L"Pixlr Grabber", true}},
        {L"firefox-profile-js__no-namespace.xpi", {L"test-extension", std::nullopt}},
        {L"firefox-profile-js__packed-extension.xpi", {L"packed-extension", std::nullopt}},
    };
    const std::set<std::wstring> before = GuidFolders();
    const TExtensionList list = Scan({profile});
    EXPECT_EQ(GuidFolders(), before);
    EXPECT_EQ(list.size(), expected.size());
    for (const auto& [file, e] : expected) {
        SCOPED_TRACE(Narrow(file));
        const TFirefoxExtension* entry = Find(list, profile + L"extensions\\" + file);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Name, e.name);
        EXPECT_TRUE(entry->XpiFile());
        EXPECT_FALSE(entry->IsToolbar);
        // The optional itself decides whether the icon is looked at; its value is what is
        // expected. A row with false is still checked, for having no icon.
        if (e.icon) {
            EXPECT_EQ(static_cast<bool>(entry->Icon), *e.icon);
        }
    }
}

// Everything in the temporary folder, below it too: each path with its size
// and time of last writing, and the folder's own time of last writing.
std::map<std::wstring, std::pair<std::uintmax_t, fs::file_time_type>> TempFolderState() {
    // Taken twice and compared as a whole, this finds anything added, removed, resized or
    // rewritten. Something made and deleted again in between can escape it, which is what
    // TempFolderWatch below is for.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const fs::path folder = fs::path(temp).parent_path();  // without its trailing "\"
    std::map<std::wstring, std::pair<std::uintmax_t, fs::file_time_type>> state;
    // Stands for the folder itself. The other keys are full paths, so "." cannot clash with one of
    // them.
    state[L"."] = {0, fs::last_write_time(folder)};
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        state[entry.path().wstring()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    }
    return state;
}

// Watches the temporary folder and everything below it for any file or
// folder made, removed, renamed, resized or written. (The folder's own time of
// last writing would tell too, but Wine does not keep it.)
class TempFolderWatch {
public:
    // Watching begins with construction, so an object of this class has to be made after the
    // test's own preparations and before the scan it observes.
    TempFolderWatch() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        watch_.Reset(FindFirstChangeNotificationW(temp, TRUE,
                                                  FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                                      FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE));
    }
    // Has to be checked first: with a handle that could not be opened, Changed would answer false,
    // and a test would pass without having watched anything.
    bool Watching() const { return static_cast<bool>(watch_); }
    // A wait of 0 milliseconds asks without blocking. The notification is not renewed, so one
    // object answers for one stretch of work: has anything changed since it was made?
    bool Changed() const { return WaitForSingleObject(watch_.Get(), 0) == WAIT_OBJECT_0; }

private:
    // This kind of handle reports failure as INVALID_HANDLE_VALUE and not as null, and it is
    // closed by a function of its own, not by CloseHandle. Both differ from ordinary handles,
    // hence the separate traits.
    struct Traits {
        using Handle = HANDLE;
        static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
        static void Close(Handle h) noexcept { FindCloseChangeNotification(h); }
    };
    UniqueResource<Traits> watch_;
};

// Packed add-ons are read in memory: the scan leaves the temporary folder as
// it found it, and gives each add-on exactly what its manifests unpacked into
// a temporary folder give.
TEST_F(FirefoxSourceScan, PackedAddOnsAreReadInMemoryAsTheirUnpackedManifestsRead) {
    const std::wstring profile = Profile(L"p");
    const fs::path real = fs::path(QUILLMERE_REAL_FIXTURES) / L"firefox-xpi";
    for (const auto& file : fs::directory_iterator(real)) {
        if (file.path().extension() == L".xpi")
            fs::copy_file(file.path(), fs::path(profile) / L"extensions" / file.path().filename());
    }
    // The folder entry "install.rdf/" comes first and must not be taken for the manifest. Of the
    // two files that follow, the one in "a/" wins by its place in the archive, although the other
    // has the plainer path; the same goes for the two chrome manifests.
    ZipWriter twins;  // names that differ in case only, in folders: the first stays
    twins.AddFolder("install.rdf/");
    twins.Add("a/INSTALL.RDF", Rdf("First Twin Toolbar"));
    twins.Add("install.rdf", Rdf("Second Twin"));
    twins.AddStreamed("b/Chrome.Manifest", "content twin chrome/content/\n", false);
    twins.Add("chrome.manifest", "content other chrome/other/\n");
    Packed(profile, L"twins.xpi", twins);
    ZipWriter encoded;  // a manifest with a byte order mark, and a damaged item nobody reads
    encoded.Add("install.rdf", "\xEF\xBB\xBF" + Rdf("L\xC3\xA4uft", "<em:updateURL>https://u.example/</em:updateURL>"));
    // Add returns the entry's index. Both copies of the checksum are changed alike, so the headers
    // agree with each other and just the data contradicts them. The add-on must still be read,
    // since its overlay is not needed for that.
    const std::size_t damaged = encoded.Add("chrome/content/bar.xul", kToolbarXul);
    encoded[damaged].central.crc ^= 1;
    encoded[damaged].local.crc ^= 1;
    Packed(profile, L"encoded.xpi", encoded);
    ZipWriter lying;
    lying.Add("chrome.manifest", "content lying chrome/content/\n");
    lying.Add("install.rdf", Rdf("Lying Toolbar"));
    // Entry 1 is the install.rdf, so here it is the needed file that is damaged, while the
    // chrome.manifest before it is sound. Compare the archive above, where the damage does not
    // matter.
    lying[1].central.crc ^= 1;
    lying[1].local.crc ^= 1;
    Packed(profile, L"lying.xpi", lying);
    // Unpacks without error but holds no install.rdf, so this one tests that both ways of reading
    // call it invalid.
    ZipWriter manifestOnly;
    manifestOnly.Add("chrome.manifest", "content none chrome/content/\n");
    Packed(profile, L"manifest-only.xpi", manifestOnly);
    // Packed icons of every picture type are drawn in memory too.
    PackedPictures(profile);
    WriteFile(fs::path(profile) / L"extensions" / L"empty.xpi", "");
    WriteFile(fs::path(profile) / L"extensions" / L"text.xpi", "not an archive");

    // The paths are kept in a vector because read[i] below belongs to paths[i]; the order in which
    // the folder lists its files does not matter.
    std::vector<std::wstring> paths;
    for (const auto& file : fs::directory_iterator(fs::path(profile) / L"extensions")) {
        paths.push_back(file.path().wstring());
    }
    auto before = TempFolderState();
    std::vector<std::unique_ptr<TFirefoxExtension>> read;
    // Constructing an entry reads its manifests and needs no list, so this first half shows that
    // reading alone writes nothing. The scan, which also fetches icons, is tested separately after
    // it.
    for (const std::wstring& path : paths) read.push_back(std::make_unique<TFirefoxExtension>(path));
    EXPECT_EQ(TempFolderState(), before) << "reading packed add-ons writes nothing at all";

    // Their pictures are drawn into icons in memory as well: the whole scan
    // writes nothing there either.
    const TempFolderWatch watch;
    ASSERT_TRUE(watch.Watching());
    const TExtensionList list = Scan({profile});
    EXPECT_FALSE(watch.Changed()) << "the scan touches nothing in the temporary folder";
    EXPECT_EQ(TempFolderState(), before) << "the scan leaves the temporary folder as it found it";
    for (const PackedPicture& picture : kPackedPictures) {
        const std::wstring extension = picture.extension;
        const TFirefoxExtension* entry = Find(list, profile + L"extensions\\pictured-" + extension + L".xpi");
        ASSERT_TRUE(entry) << Narrow(extension);
        EXPECT_EQ(IconColour(entry->Icon.Get()), std::optional<std::uint32_t>(picture.colour)) << Narrow(extension);
    }

    size_t valid = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::wstring& path = paths[i];
        SCOPED_TRACE(Narrow(path));
        const TFirefoxExtension& packed = *read[i];
        EXPECT_TRUE(packed.XpiFile());
        // The yardstick: the two manifests unpacked to disk and read as a folder. This writes into
        // the temporary folder, so it must come after all the checks that nothing was written
        // there.
        const TFirefoxUnpacked unpacked = UnpackToTemp(path, L";install.rdf;chrome.manifest;");
        // An archive that gives no unpacked folder has to be invalid when read in memory and
        // absent from the list. The empty file and the plain text are of this kind.
        if (!unpacked) {
            EXPECT_FALSE(packed.Valid());
            EXPECT_FALSE(Find(list, path));
            continue;
        }
        // Reads from the folder that "unpacked" owns and removes at the end of this round, so the
        // two have to live side by side until the comparisons are done.
        const TFirefoxExtension folder(unpacked.Folder());
        EXPECT_EQ(packed.Valid(), folder.Valid());
        // An entry is listed exactly if it is valid, toolbar or not, because this scan asks for
        // all add-ons.
        EXPECT_EQ(static_cast<bool>(Find(list, path)), folder.Valid());
        if (!folder.Valid()) continue;
        ++valid;
        EXPECT_EQ(packed.Name, folder.Name);
        EXPECT_EQ(packed.Description(), folder.Description());
        EXPECT_EQ(packed.UpdateUrl(), folder.UpdateUrl());
        EXPECT_EQ(packed.ChromeContent(), folder.ChromeContent());
        EXPECT_EQ(packed.IconAddress(), folder.IconAddress());
        EXPECT_EQ(packed.IsToolbar, folder.IsToolbar);
    }
    // 8 + 1 + 1 + 3. The count guards against a loop that passes because every archive was skipped
    // as invalid.
    EXPECT_EQ(valid, 13u) << "the eight real add-ons, the twins, the encoded one and the three pictured ones";
    const TFirefoxExtension* first = Find(list, profile + L"extensions\\twins.xpi");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, L"First Twin Toolbar");
    EXPECT_EQ(first->ChromeContent(), L"content twin chrome/content/");
}

// Icon files in packed add-ons are read in memory too, fitting or not: the
// scan still writes nothing, and each packed add-on gets the icon its
// unpacked twin gets from its file.
TEST_F(FirefoxSourceScan, PackedIconFilesAreReadInMemoryAsTheirFilesRead) {
    using IconFixtures::IconFile;
    // "fitting" holds a 32-pixel image, while "unfit" has just 16 and 48, so the difference lies
    // in whether the wanted size is present. The last two are an icon file without images and a
    // text that is no icon file at all.
    const struct {
        const char* name;
        std::string icon;
    } cases[] = {
        {"fitting", IconFile({{16, IconFixtures::Red}, {32, IconFixtures::Green}})},
        {"unfit", IconFile({{16, IconFixtures::Red}, {48, IconFixtures::Blue}})},
        {"no-images", IconFile({})},
        {"no-icon-file", "not an icon file"},
    };
    const std::wstring packedProfile = Profile(L"packed");
    const std::wstring folderProfile = Profile(L"folders");
    for (const auto& c : cases) {
        // One manifest text goes into both the archive and the folder, so any difference between
        // the two entries comes from how the icon was read.
        const std::string rdf = Rdf(std::string(c.name) + " Toolbar", "<em:iconURL>chrome://p/skin/logo.ico</em:iconURL>");
        ZipWriter zip;
        zip.Add("install.rdf", rdf);
        zip.Add("chrome/skin/logo.ico", c.icon);
        Packed(packedProfile, XString::FromUtf8(c.name) + L".xpi", zip);
        Folder(folderProfile, XString::FromUtf8(c.name), rdf, {{L"chrome\\skin\\logo.ico", c.icon}});
    }

    const auto before = TempFolderState();
    const TempFolderWatch watch;
    ASSERT_TRUE(watch.Watching());
    const TExtensionList packed = Scan({packedProfile});
    EXPECT_FALSE(watch.Changed()) << "the scan touches nothing in the temporary folder";
    EXPECT_EQ(TempFolderState(), before) << "the scan leaves the temporary folder as it found it";

    // The folders are scanned separately and after the checks above, so that nothing this scan
    // does can be put down to the archives.
    const TExtensionList folders = Scan({folderProfile});
    int withIcon = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = XString::FromUtf8(c.name);
        const TFirefoxExtension* fromArchive = Find(packed, packedProfile + L"extensions\\" + name + L".xpi");
        const TFirefoxExtension* fromFolder = Find(folders, folderProfile + L"extensions\\" + name + L"\\");
        ASSERT_TRUE(fromArchive && fromFolder);
        // Compared apart from the colour, because IconColour gives an empty value both for no icon
        // and for an icon it cannot read; the colours alone could agree by accident.
        EXPECT_EQ(static_cast<bool>(fromArchive->Icon), static_cast<bool>(fromFolder->Icon));
        EXPECT_EQ(IconColour(fromArchive->Icon.Get()), IconColour(fromFolder->Icon.Get()));
        withIcon += static_cast<bool>(fromFolder->Icon);
    }
    // Which image fits depends on the system's icon size. The count is certain just where that is
    // 32 by 32; elsewhere the comparison of archive and folder still holds.
    if (GetSystemMetrics(SM_CXICON) == 32 && GetSystemMetrics(SM_CYICON) == 32) {
        EXPECT_EQ(withIcon, 1) << "only the fitting icon file gives an icon";
    }
}

// An icon that only a file could give (a program's, a picture named so that
// it is left to the shell, a metafile) is never written out of the archive to
// get it: such a packed add-on shows no icon, and the scan leaves the
// temporary folder untouched.
TEST_F(FirefoxSourceScan, PackedIconsThatOnlyAFileGivesAreNotShown) {
    // Each case has a valid address and a file at the place it names, so a missing icon cannot
    // come from a failed search. The metafile is drawn outside the profile and reaches the scan
    // only inside its archive.
    const std::wstring profile = Profile(L"p");
    const std::wstring metafile = (root_.Path() / L"drawing.emf").wstring();
    IconFixtures::SaveEnhancedMetafile(metafile, 32, 32, IconFixtures::Green);
    const auto pixel = [](int, int) { return IconFixtures::Argb{0xFF0000FFu}; };
    const struct {
        const char* extension;
        std::string icon;
    } cases[] = {
        {"exe", ReadFile(BesideTestProgram(L"quillmere.exe"))},
        {"jpg", PictureFiles::Encode(L"image/jpeg", 32, 32, pixel)},
        {"emf", ReadFile(metafile)},
        {"txt", "a text the shell gives its icon of"},
    };
    for (const auto& c : cases) {
        ZipWriter zip;
        zip.Add("install.rdf", Rdf(std::string("Packed ") + c.extension + " Toolbar",
                                   std::string("<em:iconURL>chrome://p/skin/logo.") + c.extension + "</em:iconURL>"));
        zip.Add(std::string("chrome/skin/logo.") + c.extension, c.icon);
        Packed(profile, XString::FromUtf8(c.extension) + L".xpi", zip);
    }

    const auto before = TempFolderState();
    const TempFolderWatch watch;
    ASSERT_TRUE(watch.Watching());
    const TExtensionList list = Scan({profile});
    EXPECT_FALSE(watch.Changed()) << "the scan touches nothing in the temporary folder";
    EXPECT_EQ(TempFolderState(), before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const TFirefoxExtension* entry = Find(list, profile + L"extensions\\" + XString::FromUtf8(c.extension) + L".xpi");
        ASSERT_TRUE(entry);
        // The entry was found the line before: doing without the icon must not cost the add-on its
        // place in the list.
        EXPECT_FALSE(entry->Icon);
    }
}

// ---- Registered add-ons ----------------------------------------------------

using FirefoxSourceRegistry = FirefoxSourceTest;

TEST_F(FirefoxSourceRegistry, ValuesNameAddOnsInTheDefaultView) {
    const std::wstring sources = Profile(L"sources");
    const std::wstring folder = Folder(sources, L"registered", Rdf("Registered Toolbar"));
    ZipWriter zip;
    zip.Add("install.rdf", Rdf("Registered Packed Toolbar"));
    const std::wstring packed = Packed(sources, L"registered.xpi", zip);
    const std::wstring plain = Folder(sources, L"plain", Rdf("Plain Helper"));
    const std::wstring gone = Folder(sources, L"gone", Rdf("Gone Toolbar"));
    // The folder was made just to get a well-formed path with nothing behind it. The registry
    // value that names it must add no entry and raise no error.
    TestFiles::RemoveTree(gone);
    const std::wstring only64 = Folder(sources, L"only64", Rdf("Sixty-Four Toolbar"));

    // Holds the registry values for the test. It must be filled before the registry is read below.
    MachineSeed seed;
    auto value = [&](const wchar_t* name, const MachineSeed::Value& data, View view = View::Default32) {
        seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, name, data, view);
    };
    // The value lacks the trailing "\", yet the entry is expected under the path that has it, so
    // the source adds it. Without that, the path would not match the form used for profile
    // add-ons.
    value(L"folder@quillmere.test", folder.substr(0, folder.size() - 1));  // without its "\"
    value(L"packed@quillmere.test", packed);
    value(L"plain@quillmere.test", plain);
    // The next three values name nothing usable: a folder that is gone, an empty text, and a
    // number where a text belongs. Each must be passed over.
    value(L"gone@quillmere.test", gone);
    value(L"empty@quillmere.test", std::wstring());
    value(L"dword@quillmere.test", DWORD{1});
    // Seeded only where the 32-bit and 64-bit views are separate. In that case it lies in the
    // other view and must not be listed; with a single view it would rightly be found and spoil
    // the expected set.
    if (RawRegistry::ViewsDiffer()) value(L"only64@quillmere.test", only64, View::View64);

    const std::set<std::wstring> before = GuidFolders();
    TExtensionList list;
    GetRegisteredFirefoxExtensions(list, true);
    EXPECT_EQ(GuidFolders(), before);
    std::set<std::wstring> paths;
    for (const auto& entry : list) paths.insert(entry->Path);
    EXPECT_EQ(paths, (std::set<std::wstring>{folder, packed}));

    TExtensionList everything;
    GetRegisteredFirefoxExtensions(everything, false);
    // The two toolbars and the plain helper. The values that name nothing usable stay out even
    // when all add-ons are asked for, so it is not the toolbar filter that removed them.
    EXPECT_EQ(everything.size(), 3u);
    EXPECT_TRUE(Find(everything, plain));
}

// A registered add-on whose manifest cannot be read costs only itself, as a
// profile's does: the error is logged and the add-ons registered after it
// are still listed.
TEST_F(FirefoxSourceRegistry, AnUnreadableManifestCostsOnlyItsAddOn) {
    const std::wstring folder = Folder(Profile(L"sources"), L"locked", Rdf("Locked Toolbar"));
    const std::wstring after = Folder(Profile(L"sources"), L"after", Rdf("After Toolbar"));
    MachineSeed seed;
    // The locked add-on is seeded first and has the earlier name, so a source that gave up at the
    // first error would lose "b-after" and fail below.
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"a-locked@quillmere.test", folder, View::Default32);
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"b-after@quillmere.test", after, View::Default32);
    UniqueFileHandle lock(CreateFileW((folder + L"install.rdf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);
    // Has to exist before the source runs, since the line it is asked for is written during that
    // call.
    LogCapture log;
    TExtensionList list;
    EXPECT_NO_THROW(GetRegisteredFirefoxExtensions(list, true));
    EXPECT_FALSE(Find(list, folder));
    EXPECT_TRUE(Find(list, after));
    // The log must name the registry value, so that a reader can tell which registration was
    // passed over.
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::wstring& line) {
        return line.find(L"a-locked@quillmere.test") != std::wstring::npos;
    }));
}

// ---- The whole source, through the user's own Firefox folder ---------------

TEST_F(FirefoxSourceRegistry, WholeSourceFromTheApplicationDataFolder) {
    // The one test here that works in the user's real application data, because the whole source
    // finds profiles.ini there by itself. The file may already exist, so it has to be put back
    // afterwards.
    const fs::path firefox = fs::path(XSystem::GetAppDataFolder()) / L"Mozilla" / L"Firefox";
    const fs::path ini = firefox / L"profiles.ini";
    // Put back whatever the prefix had.
    struct Restore {
        fs::path file;
        // Nothing means that there was no file, and the destructor then deletes the one the test
        // wrote. An empty text would mean an empty file that has to be restored, so the two must
        // not be mixed up.
        std::optional<std::string> content;
        ~Restore() {
            if (content) {
                WriteFile(file, *content);
            } else {
                // The error is taken and dropped, because an exception leaving a destructor would
                // end the whole test program.
                std::error_code ignored;
                fs::remove(file, ignored);
            }
        }
    } restore{ini, fs::exists(ini) ? std::optional<std::string>(ReadFile(ini)) : std::nullopt};

    TestFiles::CreatedFolders made;
    made.Make(firefox.wstring());
    const std::wstring profile = Profile(L"profile");
    const std::wstring inProfile = Folder(profile, L"in-profile", Rdf("Profile Toolbar"));
    const std::wstring registered = Folder(Profile(L"sources"), L"registered", Rdf("Registered Toolbar"));
    // Written after "restore" has read the old content. The path already ends in "\", and the
    // entry's path is still expected to hold a single one at that place.
    WriteFile(ini, "[Profile0]\r\nIsRelative=0\r\nPath=" + Narrow(profile) + "\r\n");
    MachineSeed seed;
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"whole@quillmere.test", registered, View::Default32);
    // The same add-on in a profile and in the registry is listed twice.
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"twice@quillmere.test", inProfile, View::Default32);

    TExtensionList list;
    GetFirefoxExtensions(list, true);
    std::vector<std::wstring> paths;
    for (const auto& entry : list) paths.push_back(entry->Path);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], inProfile) << "profiles first";
    // After the first entry the two registered ones may come in either order, so they are compared
    // as a set. Being two different paths for two entries, each must be there once, and the
    // profile's add-on is thus in the list twice.
    EXPECT_EQ(std::set<std::wstring>(paths.begin() + 1, paths.end()), (std::set<std::wstring>{inProfile, registered}));
}

// ---- Removal, tree search and unpacking ------------------------------------

using FirefoxSourceRemoval = FirefoxSourceTest;

TEST_F(FirefoxSourceRemoval, FolderAndPackedFile) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder =
        Folder(profile, L"folder", Rdf("Folder Toolbar"), {{L"chrome\\content\\deep\\file.js", "x"}});
    ZipWriter zip;
    zip.Add("install.rdf", Rdf("Packed Toolbar"));
    const std::wstring packed = Packed(profile, L"packed.xpi", zip);
    // Its name makes it no toolbar, so it is not in the list that gets removed, and it must
    // survive beside the two that do.
    const std::wstring neighbour = Folder(profile, L"neighbour", Rdf("Neighbour"));

    TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& entry : list) EXPECT_TRUE(entry->Remove()) << Narrow(entry->Path);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(packed));
    EXPECT_TRUE(fs::exists(neighbour + L"install.rdf"));
    // A second removal finds nothing and has to say so; success here would mean that the result
    // does not depend on what was really deleted.
    for (const auto& entry : list) EXPECT_FALSE(entry->Remove()) << "nothing left: " << Narrow(entry->Path);
    EXPECT_TRUE(Scan({profile}, true).empty());
}

// A plan changes no byte; it names the folder or the packed file, and
// refuses a registered add-on whose removal could take profiles with it.
TEST_F(FirefoxSourceRemoval, PlansChangeNothing) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder = Folder(profile, L"folder", Rdf("Folder Toolbar"));
    ZipWriter zip;
    zip.Add("install.rdf", Rdf("Packed Toolbar"));
    const std::wstring packed = Packed(profile, L"packed.xpi", zip);
    // A registered add-on whose folder is named "Profiles": deleting it could take profiles.
    const fs::path registered = root_.Path() / L"sources" / L"Profiles";
    WriteFile(registered / L"install.rdf", Rdf("Registered Toolbar"));
    MachineSeed seed;
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"registered@quillmere.test",
                      registered.wstring(), View::Default32);
    TExtensionList list = Scan({profile}, true);
    // Adds to the list that already holds the two profile entries and does not empty it, which
    // gives the 3 checked next.
    GetRegisteredFirefoxExtensions(list, true);
    ASSERT_EQ(list.size(), 3u);

    // Taken of the whole root, so it covers the profile as well as the registered folder. The
    // plans are made between the two snapshots, and nothing else happens there.
    const auto before = TestLinks::Snapshot(root_.Path().wstring());
    std::map<std::wstring, RemovalPlan> plans;
    for (const auto& entry : list) plans[entry->Path] = entry->PlanRemoval();
    EXPECT_EQ(TestLinks::Snapshot(root_.Path().wstring()), before);
    // Asked before plans[folder] is used, because operator[] would quietly add an empty plan under
    // a path that is not there.
    ASSERT_EQ(plans.count(folder), 1u);
    ASSERT_EQ(plans[folder].actions.size(), 1u);
    EXPECT_EQ(plans[folder].actions[0].type, PlanActionType::deleteFolder);
    EXPECT_EQ(plans[folder].actions[0].path, folder);
    ASSERT_EQ(plans[packed].actions.size(), 1u);
    EXPECT_EQ(plans[packed].actions[0].type, PlanActionType::deleteFile);
    EXPECT_TRUE(plans[packed].refusal.empty());
    // The registered path was written without its "\", but the entry, and so the key, has it. A
    // refused plan lists no action and gives its reason instead; the two plans above have an
    // action each.
    const RemovalPlan& whole = plans[registered.wstring() + L"\\"];
    EXPECT_TRUE(whole.actions.empty());
    EXPECT_NE(whole.refusal.find(L"no safe place"), std::wstring::npos) << Narrow(whole.refusal);
}

TEST_F(FirefoxSourceRemoval, FindFileInTree) {
    const fs::path tree = root_.Path() / L"tree";
    WriteFile(tree / L"a" / L"b" / L"c" / L"Deep.PNG", "x");
    WriteFile(tree / L"named.png" / L"inside.txt", "x");
    const std::wstring folder = tree.wstring() + L"\\";
    // The search ignores letter case but returns the name as it stands on disk, "Deep.PNG" and not
    // the name asked for. A starting folder that does not exist gives an empty text, just as a
    // name that is not found.
    EXPECT_EQ(FindFileInTree(L"deep.png", folder), folder + L"a\\b\\c\\Deep.PNG");
    EXPECT_EQ(FindFileInTree(L"named.png", folder), L"") << "a folder is no match";
    EXPECT_EQ(FindFileInTree(L"absent.png", folder), L"");
    EXPECT_EQ(FindFileInTree(L"deep.png", folder + L"missing\\"), L"");
}

TEST_F(FirefoxSourceRemoval, TheTreeSearchStopsAtItsDepthLimit) {
    const fs::path tree = root_.Path() / L"deep";
    fs::path inside = tree;
    // Builds as many nested folders as the limit allows. The file in the last of them must be
    // found and the one a single folder deeper must not, so the test catches a limit that is off
    // by one in either direction.
    for (int depth = 1; depth <= FileRules::kSearchDepthLimit; ++depth) inside /= L"d";
    WriteFile(inside / L"reachable.png", "x");             // in a folder 16 below the top
    WriteFile(inside / L"d" / L"too-deep.png", "x");       // 17 below
    const std::wstring folder = tree.wstring() + L"\\";
    EXPECT_EQ(FindFileInTree(L"reachable.png", folder), (inside / L"reachable.png").wstring());
    EXPECT_EQ(FindFileInTree(L"too-deep.png", folder), L"");
}

// ---- Links planted in add-ons ------------------------------------------------

class FirefoxSourceLinks : public FirefoxSourceTest {
protected:
    // The victim lies in a temporary folder of its own, outside the profiles, and is a readable
    // add-on itself: reached through a link it would be listed, and a removal that followed the
    // link would destroy it.
    void SetUp() override {
        victim_ = (outside_.Path() / L"victim").wstring();
        WriteFile(fs::path(victim_) / L"precious.txt", "precious bytes");
        WriteFile(fs::path(victim_) / L"install.rdf", Rdf("Victim Toolbar"));
        before_ = TestLinks::Snapshot(victim_);
    }
    // Both checks guard the tests against passing for nothing: if no real link had been made, the
    // victim would stay whole whatever the removal did.
    void Link(const std::wstring& link, const std::wstring& target, bool relative = false) {
        ASSERT_TRUE(links_.Make(link, target, relative)) << "could not make the link " << Narrow(link);
        ASSERT_TRUE(TestLinks::LooksLikeLink(link)) << Narrow(link) << " does not show as a link";
    }
    // Compares with before_, so a test that puts more files into the victim has to take that
    // snapshot again before it scans.
    void ExpectVictimWhole() { EXPECT_EQ(TestLinks::Snapshot(victim_), before_) << "the victim folder changed"; }

    // Members are destroyed in reverse order, and those of this class before those of the base.
    // The links therefore go first, then this folder, then the root with the profiles.
    TempFolder outside_;
    TestLinks::Made links_;  // gone before the folders
    std::wstring victim_;
    std::map<std::wstring, std::string> before_;
};

TEST_F(FirefoxSourceLinks, ALinkInsideAnAddOnIsNeverFollowed) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder = Folder(profile, L"folder", Rdf("Folder Toolbar"), {{L"chrome\\content\\a.js", "x"}});
    // The link sits beside a real folder in the same "chrome" folder, so the removal has to go
    // through that folder and still stop at the link.
    Link(folder + L"chrome\\inner", victim_);

    TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 1u);
    // Whether the removal reports success is left open here. What counts is the result: the
    // add-on's own files are gone and the victim is unchanged.
    list[0]->Remove();
    ExpectVictimWhole();
    EXPECT_FALSE(fs::exists(folder + L"install.rdf"));
    EXPECT_FALSE(fs::exists(folder + L"chrome\\content\\a.js"));
}

TEST_F(FirefoxSourceLinks, AnAddOnFolderThatIsALinkIsNotDeleted) {
    const std::wstring profile = Profile(L"p");
    const std::wstring link = profile + L"extensions\\linked";
    Link(link, victim_);

    TExtensionList list = Scan({profile}, true);
    // Reading through the link is allowed and the entry is listed; just the removal has to refuse,
    // leaving both the link and its target in place.
    ASSERT_EQ(list.size(), 1u) << "the linked add-on reads as the victim's";
    EXPECT_FALSE(list[0]->Remove());
    ExpectVictimWhole();
    EXPECT_TRUE(TestLinks::LooksLikeLink(link));
}

// Links to the add-on's own folder once made the icon search run for ever.
TEST_F(FirefoxSourceLinks, LinksToItsOwnFolderEndTheScanAndTheRemoval) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder =
        Folder(profile, L"looped", Rdf("Looped Toolbar", "    <em:iconURL>chrome://looped/skin/missing.png</em:iconURL>"));
    // Each link leads back to the folder it lies in, so a search that followed them would have
    // three ways on at each level. Even with a depth limit of 16 that is 3 to the power of 16,
    // over 43 million folders at the deepest level.
    for (const wchar_t* name : {L"l1", L"l2", L"l3"}) Link(folder + name, L".", true);
    // The address in the manifest names a picture that does not exist, so the icon search has to
    // look through the whole tree and meets all four links.
    Link(folder + L"out", victim_);

    EXPECT_EQ(FindFileInTree(L"missing.png", folder), L"");
    // The file does exist in the victim, so an empty answer shows that the link was left alone and
    // not that there was nothing to find.
    EXPECT_EQ(FindFileInTree(L"precious.txt", folder), L"") << "the search went through a link";
    TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]->Icon);
    list[0]->Remove();
    EXPECT_FALSE(fs::exists(folder + L"install.rdf"));
    EXPECT_TRUE(fs::exists(profile + L"extensions"));
    ExpectVictimWhole();
}

TEST_F(FirefoxSourceLinks, APackedAddOnThatIsALinkLeavesItsTargetAlone) {
    ZipWriter zip;
    zip.Add("install.rdf", Rdf("Packed Toolbar"));
    WriteFile(fs::path(victim_) / L"real.xpi", Bytes(zip.Finish()));
    // Taken again because the archive was just added to the victim; the snapshot from SetUp would
    // report it as a change.
    before_ = TestLinks::Snapshot(victim_);
    const std::wstring profile = Profile(L"p");
    const std::wstring link = profile + L"extensions\\linked.xpi";
    ASSERT_TRUE(links_.Make(link, victim_ + L"\\real.xpi"));
    // Reading the same bytes through the link shows that it works, so the scan below really does
    // reach the archive through it.
    ASSERT_EQ(ReadFile(link), ReadFile(fs::path(victim_) / L"real.xpi"));

    TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 1u);
    list[0]->Remove();
    ExpectVictimWhole();
}

TEST_F(FirefoxSourceLinks, RegisteredAddOnsNeverTakeAProfileOrALinkWithThem) {
    const std::wstring profile = Profile(L"p");
    // An ordinary add-on inside the "extensions" folder that is registered below. If removing that
    // registration deleted the folder, this one would go with it.
    const std::wstring plain = Folder(profile, L"plain", Rdf("Plain Toolbar"));
    // The "extensions" folder itself, registered as if it were an add-on.
    WriteFile(fs::path(profile) / L"extensions" / L"install.rdf", Rdf("Extensions Toolbar"));
    const std::wstring linked = profile + L"linked";
    // The link lies in the profile beside "extensions", so it is reached through its registry
    // value alone.
    Link(linked, victim_);
    const std::wstring registered = Folder(Profile(L"sources"), L"registered", Rdf("Registered Toolbar"));

    MachineSeed seed;
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"extensions@quillmere.test",
                      profile + L"extensions", View::Default32);
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"linked@quillmere.test", linked, View::Default32);
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, L"registered@quillmere.test", registered,
                      View::Default32);
    TExtensionList list;
    GetRegisteredFirefoxExtensions(list, true);
    ASSERT_EQ(list.size(), 3u);
    // The results differ from entry to entry and are not checked; the lines below look at what is
    // left on disk instead.
    for (const auto& entry : list) entry->Remove();
    EXPECT_TRUE(fs::exists(plain + L"install.rdf"));
    EXPECT_TRUE(fs::exists(profile + L"extensions\\install.rdf"));
    EXPECT_TRUE(TestLinks::LooksLikeLink(linked));
    // The counterpart to the checks above: an ordinary registered add-on is deleted, so the others
    // were not spared merely because removal did nothing.
    EXPECT_FALSE(fs::exists(registered));
    ExpectVictimWhole();
}

// The "extensions" folder is swapped for a link after the scan, to a place
// that holds a folder of the add-on's name (as a "Config.Msi" under a drive
// would): the root the entry kept no longer matches, and nothing goes.
TEST_F(FirefoxSourceLinks, AnExtensionsFolderSwappedAfterTheScanDeletesNothingElsewhere) {
    const std::wstring profile = Profile(L"p");
    const std::wstring folder = Folder(profile, L"Config.Msi", Rdf("Swapped Toolbar"));
    // The same folder name as in the profile, so that after the swap the path the entry kept leads
    // to an existing add-on in the victim. Without it a removal would fail simply for want of a
    // target.
    WriteFile(fs::path(victim_) / L"Config.Msi" / L"install.rdf", Rdf("Victim Toolbar"));
    WriteFile(fs::path(victim_) / L"Config.Msi" / L"keep.txt", "keep");
    before_ = TestLinks::Snapshot(victim_);
    // The scan has to come before the swap, since the test is about what the entry remembers from
    // that moment. Scanning afterwards would show the victim's add-on in its own right.
    TExtensionList list = Scan({profile}, true);
    ASSERT_EQ(list.size(), 1u);

    const std::wstring extensions = profile + L"extensions";
    ASSERT_TRUE(MoveFileW(extensions.c_str(), (profile + L"extensions.moved").c_str()));
    Link(extensions, victim_);
    EXPECT_FALSE(list[0]->Remove());
    ExpectVictimWhole();
    // The real add-on, now under the new folder name, is not touched either: the removal does not
    // go looking for it.
    EXPECT_TRUE(fs::exists(profile + L"extensions.moved\\Config.Msi\\install.rdf"));
}

TEST_F(FirefoxSourceRemoval, UnpackingIntoATemporaryFolder) {
    ZipWriter zip;
    // Stored in a subfolder and in mixed letters. The name is matched without regard to either,
    // and the file lands directly in the temporary folder, spelled as in the archive.
    zip.Add("deep/Install.RDF", "manifest");
    zip.Add("chrome.manifest", "chrome");
    zip.Add("other.txt", "other");
    const fs::path archive = root_.Path() / L"add-on.xpi";
    WriteFile(archive, Bytes(zip.Finish()));
    // The copy keeps the archive's read-only mark; the folder goes all the same.
    SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::set<std::wstring> before = GuidFolders();
    {
        // The wanted names stand in one text with a semicolon before and after each. The result
        // owns the temporary folder, so the paths read below are good until the end of this block.
        const TFirefoxUnpacked unpacked = UnpackToTemp(archive.wstring(), L";install.rdf;chrome.manifest;");
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(unpacked.Folder().back(), L'\\');
        EXPECT_EQ(ReadFile(unpacked.Folder() + L"Install.RDF"), "manifest");
        EXPECT_EQ(ReadFile(unpacked.Folder() + L"chrome.manifest"), "chrome");
        EXPECT_FALSE(fs::exists(unpacked.Folder() + L"other.txt"));
        // The folder also holds a copy of the archive under its name with ".zip" added. That copy
        // is the read-only file which the clean-up has to cope with.
        EXPECT_TRUE(fs::exists(unpacked.Folder() + L"add-on.xpi.zip"));
    }
    EXPECT_EQ(GuidFolders(), before);
    // Takes the mark off again, since Windows refuses to delete a read-only file and the test's
    // own root has to be cleared away.
    SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_NORMAL);

    WriteFile(root_.Path() / L"text.xpi", "C:\\somewhere\\else");
    for (const fs::path& bad : {root_.Path() / L"text.xpi", root_.Path() / L"missing.xpi"}) {
        // A file that is no archive and a path with no file both give an empty result without
        // throwing, and the comparison after the loop shows that neither attempt leaves a
        // temporary folder behind.
        EXPECT_FALSE(UnpackToTemp(bad.wstring(), L";install.rdf;")) << Narrow(bad.wstring());
    }
    EXPECT_EQ(GuidFolders(), before);
}

}  // namespace
