/*
 * Unpacks small archives with TShellZip and checks what reaches the disk. The fixture writes each
 * archive from ZipWriter into a temporary folder, runs SetZipfile, SetFilter and Unzip in that
 * order, and then lists or reads the subfolder out. Failures arrive as ZipError, whose text is
 * compared in full, so the wording of the messages is part of what is fixed here. The last tests
 * use a packed add-on from the fixtures folder and count the processes and handles that
 * RegisterZipFolderHandler costs.
 */
#include "catalogue/FirefoxZip_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "support/ZipWriter.h"
#include "system/Handles_win.h"
#include "system/XString.h"

namespace fs = std::filesystem;

namespace {

// Each name stands between two semicolons and in lower case. Both matter: names match as whole
// entries, and the filter is not lowered before the comparison.
constexpr wchar_t kFilter[] = L";install.rdf;chrome.manifest;";

// Binary mode keeps line ends as they are, which the CRLF check on the real add-on relies on. A
// file that cannot be opened reads as an empty string, so compare Extracted() as well when a
// missing file must be told from an empty one.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file and folder below root, relative, with the letter case on disk.
std::set<std::wstring> Tree(const fs::path& root) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are listed too, so comparing the whole set also shows that no subfolder was
        // created.
        names.insert(fs::relative(entry.path(), root).wstring());
    }
    return names;
}

// A temporary folder with the archive in it and an empty target folder "out".
class ShellZip : public ::testing::Test {
protected:
    std::wstring Archive(const std::vector<std::uint8_t>& bytes, const std::wstring& name = L"add-on.zip") {
        const fs::path path = temp_.Path() / name;
        // The stream is a temporary and closes at the end of this statement, so the archive is
        // complete and no longer held open when its path is returned. A second call with the same
        // name replaces the first archive.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.wstring();
    }
    std::wstring Archive(const ZipWriter& zip) { return Archive(zip.Finish()); }

    // The target as the Firefox source passes it: with its backslash.
    std::wstring Target() const { return Out().wstring() + L"\\"; }
    fs::path Out() const { return temp_.Path() / L"out"; }

    // Each call uses a fresh TShellZip, so no path or filter carries over from an earlier call. A
    // ZipError passes through to the caller, where Message can turn it into text.
    void Unzip(const std::wstring& archive, const std::wstring& filter = kFilter) {
        TShellZip zip;
        zip.SetZipfile(archive);
        zip.SetFilter(filter);
        zip.Unzip(Target());
    }

    // Looks below out and not at the whole temporary folder, because the archive itself lies
    // beside out.
    std::set<std::wstring> Extracted() const { return Tree(Out()); }
    std::string Content(const wchar_t* name) const { return ReadAll(Out() / name); }

    void SetUp() override { fs::create_directories(Out()); }

    TempFolder temp_;
};

// Gives the text of a ZipError, or a fixed text that equals none of the expected messages, so a
// call that wrongly succeeds fails the comparison. An exception of another type is not caught and
// fails the test by itself.
std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZipError& error) {
        return error.what();
    }
    return "(no error)";
}

// --- Which items, and where -------------------------------------------------

TEST_F(ShellZip, ItemsInSubfoldersLandFlat) {
    ZipWriter zip;
    zip.AddFolder("chrome/");
    zip.AddFolder("chrome/content/");
    zip.Add("chrome/content/deep/install.rdf", "<?xml version=\"1.0\"?><RDF/>");
    // The last argument turns deflate off, so this test covers one stored and one compressed item.
    zip.Add("a/b/chrome.manifest", "content quill jar:chrome/quill.jar!/content/", false);
    zip.Add("other.txt", "not asked for");
    Unzip(Archive(zip));
    EXPECT_EQ(Extracted(), (std::set<std::wstring>{L"install.rdf", L"chrome.manifest"}));
    EXPECT_EQ(Content(L"install.rdf"), "<?xml version=\"1.0\"?><RDF/>");
    EXPECT_EQ(Content(L"chrome.manifest"), "content quill jar:chrome/quill.jar!/content/");
}

TEST_F(ShellZip, FirstItemOfANameInArchiveOrderWins) {
    ZipWriter zip;
    // The order is chosen to tell the rules apart: sorting by name would pick a/install.rdf, and
    // preferring the top folder would pick the second item. Only archive order gives this one.
    zip.Add("z/skin/install.rdf", "first, deep and last by name", false);
    zip.Add("install.rdf", "second, at the top");
    zip.Add("a/install.rdf", "third");
    Unzip(Archive(zip));
    EXPECT_EQ(Extracted(), std::set<std::wstring>{L"install.rdf"});
    EXPECT_EQ(Content(L"install.rdf"), "first, deep and last by name");
}

TEST_F(ShellZip, NamesMatchWholeFilterEntriesOnly) {
    ZipWriter zip;
    // These are near misses at either end of a listed name. The one with a semicolon inside is the
    // subtle case: install.rdf;chrome.manifest occurs in the filter text, even with a semicolon on
    // both sides, so a plain text search would accept it.
    for (const char* name : {"rdf", "install", "nstall.rdf", "xinstall.rdf", "install.rdf.bak", "install.rd",
                             "manifest", "install.rdf;chrome.manifest", ";install.rdf;", "install.rdf;"}) {
        zip.Add(std::string("content/") + name, name);
    }
    zip.Add("content/install.rdf", "the only one");
    Unzip(Archive(zip));
    EXPECT_EQ(Extracted(), std::set<std::wstring>{L"install.rdf"});
    EXPECT_EQ(Content(L"install.rdf"), "the only one");
}

TEST_F(ShellZip, NamesCompareInLowerCaseAndKeepTheirOwnCase) {
    ZipWriter zip;
    zip.Add("Chrome/Install.RDF", "mixed");
    zip.Add("CHROME.MANIFEST", "upper", false);
    zip.Add("chrome.manifest", "lower, but second");
    Unzip(Archive(zip));
    // The set compares letter case exactly, so this checks the names as written to disk. The reads
    // below may use lower case because Windows finds files in any case.
    EXPECT_EQ(Extracted(), (std::set<std::wstring>{L"Install.RDF", L"CHROME.MANIFEST"}));
    EXPECT_EQ(Content(L"install.rdf"), "mixed");
    EXPECT_EQ(Content(L"chrome.manifest"), "upper");
}

TEST_F(ShellZip, TheFilterItselfIsNotLowered) {
    ZipWriter zip;
    zip.Add("Install.RDF", "mixed");
    // The item name is lowered to install.rdf before the lookup, and that does not occur in a
    // filter spelled with capitals.
    Unzip(Archive(zip), L";Install.RDF;");
    EXPECT_TRUE(Extracted().empty());
}

TEST_F(ShellZip, EmptyFilterExtractsNothing) {
    ZipWriter zip;
    zip.Add("install.rdf", "x");
    Unzip(Archive(zip), L"");
    EXPECT_TRUE(Extracted().empty());
}

TEST_F(ShellZip, AFileAlreadyInTheTargetStays) {
    // Both names are taken before unpacking, one by a file and one by a folder. Unzip has to leave
    // them alone and still return without an error.
    std::ofstream(Out() / L"install.rdf", std::ios::binary) << "mine";
    fs::create_directories(Out() / L"chrome.manifest");  // a folder of that name counts too
    ZipWriter zip;
    zip.Add("install.rdf", "from the archive");
    zip.Add("chrome.manifest", "from the archive");
    Unzip(Archive(zip));
    EXPECT_EQ(Content(L"install.rdf"), "mine");
    EXPECT_TRUE(fs::is_directory(Out() / L"chrome.manifest"));
    EXPECT_EQ(Extracted(), (std::set<std::wstring>{L"install.rdf", L"chrome.manifest"}));
}

TEST_F(ShellZip, HostileNamesNeverLeaveTheTarget) {
    ZipWriter zip;
    // The first two items are written under the part after their last slash or backslash. The two
    // after them end in the same names and lose to the earlier ones, as the contents checked at
    // the end show.
    zip.Add("../install.rdf", "dot-dot slash");
    zip.Add("..\\..\\chrome.manifest", "dot-dot backslash");
    zip.Add("/install.rdf", "absolute");
    zip.Add("C:\\Windows\\chrome.manifest", "drive");
    // Leaves that are no plain file name are skipped even when listed.
    for (const char* name : {"a/..", "sub/.", "con", "aux.rdf", "install.rdf:stream", "C:install.rdf", "install.rdf.",
                             "install.rdf "}) {
        zip.Add(name, "hostile");
    }
    // The archive must be written before the snapshot is taken, or it would count as a new file in
    // the comparison.
    const std::wstring archive = Archive(zip);
    const std::set<std::wstring> before = Tree(temp_.Path());
    // Every odd leaf is listed here, the drive one in lower case because names are lowered first.
    // An item that is skipped is therefore refused for its form and not because the filter lacks
    // it.
    Unzip(archive, L";install.rdf;chrome.manifest;..;.;con;aux.rdf;install.rdf:stream;c:install.rdf;install.rdf.;"
                   L"install.rdf ;");

    std::set<std::wstring> after = Tree(temp_.Path());
    // Erasing the two expected files, each of which must exist, leaves a tree that has to equal
    // the earlier one. An install.rdf written one level up would land beside out and remain in the
    // set.
    EXPECT_EQ(after.erase(L"out\\install.rdf"), 1u);
    EXPECT_EQ(after.erase(L"out\\chrome.manifest"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Content(L"install.rdf"), "dot-dot slash");
    EXPECT_EQ(Content(L"chrome.manifest"), "dot-dot backslash");
}

TEST_F(ShellZip, TargetWithoutItsBackslashAndArchiveOpenElsewhere) {
    ZipWriter zip;
    zip.Add("install.rdf", "x");
    const std::wstring archive = Archive(zip);
    // Another reader that lets others read too (a virus scanner, say).
    UniqueFileHandle reader(CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
    ASSERT_TRUE(reader);
    TShellZip shellZip;
    shellZip.SetZipfile(archive);
    shellZip.SetFilter(kFilter);
    // Passes the folder without the closing backslash that Target() adds, so both spellings are
    // covered.
    shellZip.Unzip(Out().wstring());
    EXPECT_EQ(Content(L"install.rdf"), "x");
}

// --- Archives and folders that cannot be used ----------------------------------

TEST_F(ShellZip, UnusableArchives) {
    ZipWriter sound;
    sound.Add("install.rdf", "x");
    auto truncated = sound.Finish();
    // The end record of a zip takes at least 22 bytes, so losing 10 cuts into it and the central
    // directory can no longer be located.
    truncated.resize(truncated.size() - 10);
    ZipWriter lying;
    lying.Add("install.rdf", "x");
    // Offset 3 falls inside the first local header, where no central directory can begin.
    lying.End().directoryOffset = 3;
    fs::create_directories(temp_.Path() / L"folder.zip");

    struct Case {
        const char* what;
        std::wstring path;
    } cases[] = {
        {"missing", (temp_.Path() / L"missing.zip").wstring()},
        {"missing, in a missing folder", (temp_.Path() / L"gone\\missing.zip").wstring()},
        {"not a zip", Archive(std::vector<std::uint8_t>{'<', '?', 'x', 'm', 'l'}, L"text.zip")},
        {"empty", Archive(std::vector<std::uint8_t>{}, L"empty.zip")},
        {"a folder", (temp_.Path() / L"folder.zip").wstring()},
        {"truncated", Archive(truncated, L"truncated.zip")},
        {"lying directory offset", Archive(lying.Finish(), L"lying.zip")},
        {"empty path", L""},
    };
    for (const auto& c : cases) {
        // One message covers every reason, with the path between the brackets as it was given. For
        // the empty path the text is "<> invalid zipfile".
        EXPECT_EQ(Message([&] { Unzip(c.path); }), "<" + XString::ToUtf8(c.path) + "> invalid zipfile") << c.what;
        EXPECT_TRUE(Extracted().empty()) << c.what;
    }
}

TEST_F(ShellZip, UnusableTargetFolders) {
    ZipWriter zip;
    zip.Add("install.rdf", "x");
    const std::wstring archive = Archive(zip);
    const std::wstring file = temp_.Write(L"plain.txt");
    // A missing folder and a plain file are each tried with and without the backslash, then an
    // empty path. The message repeats the target exactly as passed, backslash included.
    for (const std::wstring& target : {(temp_.Path() / L"missing\\").wstring(), (temp_.Path() / L"missing").wstring(),
                                       file, file + L"\\", std::wstring()}) {
        TShellZip shellZip;
        shellZip.SetZipfile(archive);
        shellZip.SetFilter(kFilter);
        EXPECT_EQ(Message([&] { shellZip.Unzip(target); }), "<" + XString::ToUtf8(target) + "> invalid target folder");
    }
    // Unzip does not create a missing target folder, so preparing it is up to the caller.
    EXPECT_FALSE(fs::exists(temp_.Path() / L"missing"));
}

TEST_F(ShellZip, TheArchiveIsJudgedFirstAndMessagesAreUtf8) {
    const std::wstring archive = (temp_.Path() / L"Z\u00FCrich \u65E5\u672C\\add-on.zip").wstring();
    TShellZip zip;
    zip.SetZipfile(archive);
    zip.SetFilter(kFilter);
    // The archive and the target are both missing, so the message tells which is checked first.
    const std::string message = Message([&] { zip.Unzip((temp_.Path() / L"missing\\").wstring()); });
    // The expected bytes are UTF-8: U+00FC becomes C3 BC, and U+65E5 becomes E6 97 A5. Only the
    // end of the path is compared, as the temporary folder differs from run to run.
    EXPECT_NE(message.find("Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC\\add-on.zip> invalid zipfile"), std::string::npos)
        << message;
}

// A damaged item that is asked for makes the archive invalid; what was
// written before it stays, and nothing half-written is left.
TEST_F(ShellZip, DamagedItemsThatAreAskedFor) {
    using Change = std::function<void(ZipWriter::Entry&)>;
    // Makes the same change in the local and the central header. Otherwise the two would disagree,
    // which is a case of its own below, and the intended check might not be the one that rejects
    // the item.
    auto both = [](std::function<void(ZipWriter::Header&)> field) {
        return [field](ZipWriter::Entry& e) {
            field(e.local);
            field(e.central);
        };
    };
    struct Case {
        const char* what;
        bool deflate;
        Change change;
    } cases[] = {
        {"wrong CRC, stored", false, both([](ZipWriter::Header& h) { h.crc ^= 1; })},
        {"wrong CRC, deflated", true, both([](ZipWriter::Header& h) { h.crc ^= 1; })},
        {"cut deflate stream", true, both([](ZipWriter::Header& h) { h.compressedSize -= 2; })},
        {"lying size", true, both([](ZipWriter::Header& h) { h.size += 1; })},
        {"above the size limit", true, both([](ZipWriter::Header& h) { h.size = 65u << 20; })},
        {"encrypted", false, both([](ZipWriter::Header& h) { h.flags |= ZipWriter::kFlagEncrypted; })},
        {"bzip2", true, both([](ZipWriter::Header& h) { h.method = 12; })},
        {"headers disagree", false, [](ZipWriter::Entry& e) { e.local.crc ^= 1; }},
        {"local header elsewhere", false, [](ZipWriter::Entry& e) { e.localHeaderOffset = 1; }},
    };
    for (const auto& c : cases) {
        // The target is emptied for each case because a file left from the case before would be
        // kept, and the damaged item would then not be read at all.
        TestFiles::RemoveTree(Out().wstring());
        fs::create_directories(Out());
        ZipWriter zip;
        zip.Add("chrome.manifest", "written first");
        zip.Add("content/install.rdf", std::string(5000, 'd'), c.deflate);
        // Index 1 is the second item added, install.rdf. It must come after chrome.manifest, since
        // the test expects the item before the damaged one to be on disk.
        c.change(zip[1]);
        const std::wstring archive = Archive(zip);
        EXPECT_EQ(Message([&] { Unzip(archive); }), "<" + XString::ToUtf8(archive) + "> invalid zipfile") << c.what;
        // The failed item may leave neither a partial file under its own name nor a temporary one.
        EXPECT_EQ(Extracted(), std::set<std::wstring>{L"chrome.manifest"}) << c.what;

        // Not asked for, or already there: never read, never a fault.
        TestFiles::RemoveTree(Out().wstring());
        fs::create_directories(Out());
        EXPECT_NO_THROW(Unzip(archive, L";chrome.manifest;")) << c.what;
        // With this file in place the full filter no longer reaches the damaged item, so the same
        // archive unpacks without an error.
        std::ofstream(Out() / L"install.rdf") << "mine";
        EXPECT_NO_THROW(Unzip(archive)) << c.what;
        EXPECT_EQ(Content(L"install.rdf"), "mine") << c.what;
    }
}

// --- A real add-on ---------------------------------------------------------------

TEST_F(ShellZip, RealPackedAddOn) {
    const fs::path source =
        fs::path(QUILLMERE_REAL_FIXTURES) / L"firefox-xpi" / L"amo-validator__amazonassist-201103011128.xpi";
    const fs::path copy = temp_.Path() / L"{6F4B1C1E-0000-4000-8000-000000000001}.zip";
    ASSERT_TRUE(fs::copy_file(source, copy)) << source.string();
    Unzip(copy.wstring());
    EXPECT_EQ(Extracted(), (std::set<std::wstring>{L"install.rdf", L"chrome.manifest"}));
    const std::string manifest = Content(L"install.rdf");
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(manifest.rfind("<?xml", 0), 0u);
    EXPECT_NE(manifest.find("em:name=\"AmazonAssist-test-addon20110103118\""), std::string::npos);
    EXPECT_EQ(Content(L"chrome.manifest").rfind("content   amazonassist  jar:chrome/amazonassist.jar!/\r\n", 0), 0u);
}

// --- Start-up registration ---------------------------------------------------------

static_assert(noexcept(RegisterZipFolderHandler()));

// Every process started from inside a job is counted by it, even one that
// has already ended.
TEST(ShellZipRegistration, StartsOneProcessAndKeepsNoHandle) {
    // A process cannot leave a job once it has joined, so tests that run later in this process
    // stay inside this one.
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(job);
    if (!AssignProcessToJobObject(job.Get(), GetCurrentProcess())) {
        GTEST_SKIP() << "this test process cannot join a job (error " << GetLastError() << ")";
    }
    auto started = [&] {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        QueryInformationJobObject(job.Get(), JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                  nullptr);
        return accounting.TotalProcesses;
    };
    // Taken after joining, so the test process is already in the count and the difference is what
    // the registration starts.
    const DWORD processesBefore = started();
    DWORD handlesBefore = 0;
    // Counted while the job handle is already open, so that handle is in both numbers and does not
    // disturb the comparison.
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);

    RegisterZipFolderHandler();

    EXPECT_EQ(started(), processesBefore + 1);
    // Wine counts no handles (it always answers 0); Windows does.
    if (handlesBefore > 0) {
        DWORD handlesAfter = 0;
        GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
        EXPECT_EQ(handlesAfter, handlesBefore);
    }
}

}  // namespace
