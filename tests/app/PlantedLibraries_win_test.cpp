// Libraries planted beside the programs under the names of system libraries
// that are no KnownDLLs (version, wininet, gdiplus): an elevated start from a
// downloads folder must load none of them. Each program is copied into a
// folder of the test's own with the plants beside it and made to do the work
// that needs those libraries; a plant that is loaded leaves a marker file.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"
#include "support/PictureFiles.h"
#include "support/RawRegistry_win.h"
#include "support/TempFolder_win.h"
#include "support/TestHttpServer_win.h"
#include "system/XString.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const wchar_t* const kPlantedNames[] = {L"gdiplus.dll", L"version.dll", L"wininet.dll"};
// A marker's file name and what the plant wrote in it about how it was loaded
// (see fixtures/PlantedLibrary.c).
using Marker = std::pair<std::string, std::string>;
const std::string kImported = "imported by the program";
const std::string kNeededByALibrary = "needed by a library";
constexpr DWORD kRunTimeoutMs = 60000;

// Restores an environment variable of the test process when the scope ends.
class SavedVariable {
public:
    explicit SavedVariable(const wchar_t* name) : name_(name) {
        std::vector<wchar_t> buffer(32768);
        DWORD chars = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (chars > 0 && chars < buffer.size()) value_ = std::wstring(buffer.data(), chars);
    }
    ~SavedVariable() { SetEnvironmentVariableW(name_, value_ ? value_->c_str() : nullptr); }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> value_;
};

// Under Wine the run needs the overrides that give Windows' load order for
// the planted names (ctest sets them; Wine passes them on to every program
// started from here). Windows has that order anyway.
class PlantedLibrariesTest : public ::testing::Test {
protected:
    // Copies a program built beside the tests into the test's folder, with a
    // plant under each name beside it; the copy's path.
    std::wstring PlantBeside(const std::wstring& program) {
        const std::wstring plant = BesideTestProgram(L"fixtures\\planted_library.dll");
        for (const wchar_t* name : kPlantedNames) {
            const std::wstring target = (temp_.Path() / name).wstring();
            EXPECT_TRUE(CopyFileW(plant.c_str(), target.c_str(), TRUE)) << XString::ToUtf8(target);
        }
        const std::wstring copy = (temp_.Path() / fs::path(program).filename()).wstring();
        EXPECT_TRUE(CopyFileW(BesideTestProgram(program).c_str(), copy.c_str(), TRUE)) << XString::ToUtf8(copy);
        return copy;
    }

    // The markers the loaded plants left (file name in lower case, then how
    // the plant was loaded), sorted.
    std::vector<Marker> Markers() const {
        std::vector<Marker> found;
        for (const auto& entry : fs::directory_iterator(temp_.Path())) {
            const std::string name = XString::ToUtf8(XString::AsciiLower(entry.path().filename().wstring()));
            if (name.size() <= 7 || !name.ends_with(".loaded")) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            found.emplace_back(name, std::string(std::istreambuf_iterator<char>(file), {}));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The plants the program itself brought in: by its imports or by a load
    // at run time. A plant loaded at start as an import of a library the
    // program imports is the system's doing, not the program's: Wine's own
    // user32 imports version.dll, so under Windows' load order it takes a
    // version.dll beside any program.
    std::vector<Marker> ProgramsOwnLoads() const {
        std::vector<Marker> own = Markers();
        std::erase_if(own, [](const Marker& marker) { return marker.second == kNeededByALibrary; });
        return own;
    }

    TempFolder temp_;
};

// Without this the other tests would prove nothing: a plain import does load
// a plant of each name, under Wine as on Windows.
TEST_F(PlantedLibrariesTest, APlainImportLoadsEveryPlant) {
    const CapturedRun run = RunCaptured(PlantBeside(L"fixtures\\plant_importer.exe"), L"", kRunTimeoutMs);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    EXPECT_EQ(Markers(), (std::vector<Marker>{{"gdiplus.dll.loaded", kImported},
                                              {"version.dll.loaded", kImported},
                                              {"wininet.dll.loaded", kImported}}))
        << "under Wine, WINEDLLOVERRIDES must hold version,wininet,gdiplus=n,b";
}

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
const std::wstring kClsid = L"{5C000000-0000-0000-0000-0000000000A1}";
const std::string kProgramId =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QMTest Planted Toolbar";

// The console program's scans take an entry's icon from a picture, which
// starts GDI+, and read a toolbar's version texts: the work that once needed
// gdiplus.dll and version.dll.
TEST_F(PlantedLibrariesTest, TheConsoleProgramScansWithoutLoadingThem) {
    const std::wstring picture = temp_.Write(
        L"icon.png", PictureFiles::Png(4, 4, [](int, int) -> PictureFiles::Argb { return 0xFFFF0000; }));
    MachineSeed seed;
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Planted Toolbar", View::Default32,
             {{L"DisplayName", L"QMTest Planted Toolbar"},
              {L"UninstallString", L"\"" + (temp_.Path() / L"uninst.exe").wstring() + L"\" /S"},
              {L"DisplayIcon", picture}});
    seed.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + kClsid, View::Default32, {{L"", L"Planted IE Bar"}});
    seed.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + kClsid + L"\\InprocServer32", View::Default32,
             {{L"", BesideTestProgram(L"fixtures\\version_match.dll")}});
    seed.ForeignValue(HKEY_CURRENT_USER, kToolbar, kClsid, std::wstring(), View::Default32);

    const std::wstring cli = PlantBeside(L"quillmere-cli.exe");
    const CapturedRun json = RunCaptured(cli, L"scan --json", kRunTimeoutMs);
    ASSERT_EQ(json.exitCode, std::optional<DWORD>(0)) << json.err;
    rapidjson::Document entries;
    entries.Parse(json.out.c_str());
    ASSERT_FALSE(entries.HasParseError()) << json.out;
    ASSERT_TRUE(entries.IsArray());
    bool sawProgram = false, sawToolbar = false;
    for (const auto& entry : entries.GetArray()) {
        const std::string id = entry["id"].GetString();
        if (id == kProgramId) {
            sawProgram = true;
            EXPECT_TRUE(entry["icon"].GetBool());
        } else if (id == XString::ToUtf8(kClsid)) {
            sawToolbar = true;
            EXPECT_STREQ(entry["description"].GetString(), "Match Toolbar");
        }
    }
    EXPECT_TRUE(sawProgram) << json.out;
    EXPECT_TRUE(sawToolbar) << json.out;

    const CapturedRun text = RunCaptured(cli, L"scan", kRunTimeoutMs);
    EXPECT_EQ(text.exitCode, std::optional<DWORD>(0)) << text.err;
    EXPECT_NE(text.out.find("Planted IE Bar"), std::string::npos) << text.out;

    EXPECT_EQ(ProgramsOwnLoads(), std::vector<Marker>{});
}

// The window program's report-only run sends its report through WinINet; the
// report arriving shows that the system's WinINet did the work.
TEST_F(PlantedLibrariesTest, TheWindowProgramReportsWithoutLoadingThem) {
    const std::wstring flags = L"SOFTWARE\\Quillmere";
    RawRegistry::KeyBackup savedFlags(HKEY_CURRENT_USER, flags, View::View64);
    RawRegistry::DeleteTree(HKEY_CURRENT_USER, flags, View::View64);
    SavedVariable savedUrl(L"QUILLMERE_REPORT_URL");
    TestHttpServer server(200);
    SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", server.Url().c_str());

    ChildProcess run(PlantBeside(L"quillmere.exe"), L"/uninstall");
    EXPECT_EQ(run.WaitForExit(kRunTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(server.RequestLines(),
              std::vector<std::string>{"GET /rpc/sendspmuninstall?partner=Quillmere&build=2.2 HTTP/1.1"});

    EXPECT_EQ(ProgramsOwnLoads(), std::vector<Marker>{});
}

}  // namespace
