// Benchmark of the main window on the cluttered machine: the time from
// starting quillmere.exe to its list showing the total, next to
// "quillmere-cli scan --json" as a whole process; and one removal with the
// rescan after it (Yes to the end message, Ok to the new total), next to
// "quillmere-cli remove ID" followed by "quillmere-cli scan --json".
//
//   window_bench [rounds]      (default 5; seeds, measures, cleans up)
//
// It drives the window with the mouse, so it needs a display (Xvfb does).

#include <windows.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1_win.h"
#include "bench/BenchSupport_win.h"
#include "bench/ClutteredMachine_win.h"
#include "support/MainWindowRun_win.h"
#include "support/RemoteListView_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TestFiles_win.h"
#include "system/XSystem_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace ClutteredMachine;
using namespace MainWindowTesting;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr DWORD kLimitMs = 120000;
const std::wstring kRemovalKey = kUninstall + L"QMBench Removal Toolbar";

double Failed(const char* why) {
    std::printf("  a round failed: %s\n", why);
    return -1;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// Polls more finely than the tests do: the figures are what is measured.
template <typename Condition>
bool Poll(Condition condition) {
    return WaitUntil(condition, kLimitMs, 5);
}

HWND DialogWith(const MainWindowRun& run, int buttonId) {
    HWND found = nullptr;
    Poll([&] {
        found = run.OtherWindow();
        return found && GetDlgItem(found, buttonId) && !FindWindowW(L"QuillmereWaitWindow", nullptr);
    });
    return found;
}

// The one toolbar each removal round takes away: a program whose uninstaller
// runs and whose folder goes with it.
class RemovalEntry {
public:
    explicit RemovalEntry(MachineSeed& seed) : seed_(seed) {
        folder_ = fs::path(XSystem::GetAppDataFolder()) / L"QMBench Removal Toolbar";
        uninstaller_ = (fs::path(BesideTestProgram(L"recording_uninstaller.exe"))).wstring();
        record_ = (fs::temp_directory_path() / L"qmbench-record.txt").wstring();
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record_.c_str());
    }
    ~RemovalEntry() {
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
        DeleteFileW(record_.c_str());
        made_.reset();
    }
    void Place() {
        made_ = std::make_unique<TestFiles::CreatedFolders>();
        made_->Make(folder_.wstring());
        seed_.Key(HKEY_CURRENT_USER, kRemovalKey, View::Default32,
                  {{L"DisplayName", L"QMBench Removal Toolbar"},
                   {L"UninstallString", L"\"" + uninstaller_ + L"\" /S"},
                   {L"InstallLocation", folder_.wstring()}});
    }
    bool Gone() const { return !RawRegistry::KeyExists(HKEY_CURRENT_USER, kRemovalKey, View::Default32); }

private:
    MachineSeed& seed_;
    fs::path folder_;
    std::wstring uninstaller_, record_;
    std::unique_ptr<TestFiles::CreatedFolders> made_;
};

// The program up with its first scan's total shown; the time it took.
double StartToTotal(std::unique_ptr<MainWindowRun>& run) {
    const Clock::time_point start = Clock::now();
    // The run waits for the window and then for the scan's end.
    run = std::make_unique<MainWindowRun>(BesideTestProgram(L"quillmere.exe"));
    const double ms = MsSince(start);
    return run->Scanned() ? ms : -1;
}

// The row of the entry of that name: the list holds the catalogue in its order.
int RowOf(const RemoteListView& list, const std::string& name) {
    const CapturedRun scan = RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan --json");
    rapidjson::Document json;
    json.Parse(scan.out.c_str());
    if (json.HasParseError() || !json.IsArray()) return -1;
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
        if (name == json[i]["name"].GetString()) return static_cast<int>(i) < list.Count() ? static_cast<int>(i) : -1;
    }
    return -1;
}

// The parts of one removal in the window that a person waits for.
struct RemovalSteps {
    std::vector<double> clickToConfirmation;  // Uninstall pressed to the confirmation answering
    std::vector<double> yesToEnd;             // Yes to the end message
};

// Whether the window's thread takes messages again.
bool Answers(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kLimitMs, &ignored) != 0;
}

// Yes to the end message plus Ok to the new total, in the window.
double WindowRemoval(RemovalEntry& entry, RemovalSteps& steps) {
    entry.Place();
    std::unique_ptr<MainWindowRun> run;
    if (StartToTotal(run) < 0) return Failed("no first scan");
    RemoteListView list(run->Control(TForm1::kLvToolbarList));
    const int row = RowOf(list, "QMBench Removal Toolbar");
    if (row < 0) return Failed("the entry is not listed");
    list.EnsureVisible(row);
    const std::optional<POINT> box = list.CheckBoxPoint(row);
    if (!box) return Failed("no check box found");
    SetForegroundWindow(run->Window());
    MoveMouseThere(box->x, box->y);
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    if (!Poll([&] { return list.Checked(row); })) return Failed("the click did not check it");
    const Clock::time_point click = Clock::now();
    Click(run->Control(TForm1::kButton1));
    HWND confirmation = DialogWith(*run, TForm2b::kButton1);
    if (!confirmation || !Answers(confirmation)) return Failed("no confirmation");
    steps.clickToConfirmation.push_back(MsSince(click));
    const Clock::time_point yes = Clock::now();
    Click(GetDlgItem(confirmation, TForm2b::kButton1));
    HWND end = DialogWith(*run, TForm2a::kButton1);
    if (!end || !Answers(end)) return Failed("no end message");
    const double removal = MsSince(yes);
    steps.yesToEnd.push_back(removal);
    const Clock::time_point ok = Clock::now();
    Click(GetDlgItem(end, TForm2a::kButton1));
    Poll([&] { return !IsWindowVisible(end); });
    if (!run->WaitForScan(kLimitMs)) return Failed("no rescan");
    const double rescan = MsSince(ok);
    return entry.Gone() ? removal + rescan : Failed("the entry is still there");
}

double CliRemoval(RemovalEntry& entry) {
    entry.Place();
    const Clock::time_point start = Clock::now();
    RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"remove \"HKEY_CURRENT_USER\\" + kRemovalKey + L"\"");
    RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan --json");
    const double ms = MsSince(start);
    return entry.Gone() ? ms : Failed("quillmere-cli left the entry");
}

void PrintRatio(const char* what, const std::vector<double>& window, const std::vector<double>& cli) {
    const bool failed = std::any_of(window.begin(), window.end(), [](double t) { return t < 0; }) ||
                        std::any_of(cli.begin(), cli.end(), [](double t) { return t < 0; });
    if (failed) {
        std::printf("  %s: a round failed; no figure\n", what);
        return;
    }
    const double w = Median(window), c = Median(cli);
    std::printf("  %s: window median %8.1f ms, quillmere-cli median %8.1f ms, ratio %.2f\n", what, w, c, c > 0 ? w / c : 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    // The program's own places come back as they were; its reports go nowhere.
    ProgramPlaces places;
    SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", L"http://127.0.0.1:9/");
    SeedClutteredMachine(places.Seed());

    std::vector<double> cliStart;
    for (int r = 0; r <= rounds; ++r) {
        const Clock::time_point start = Clock::now();
        RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"--help");
        if (r > 0) cliStart.push_back(MsSince(start));
    }
    std::vector<double> windowStart, cliScan;
    for (int r = 0; r <= rounds; ++r) {
        std::unique_ptr<MainWindowRun> run;
        const double window = StartToTotal(run);
        run.reset();
        const Clock::time_point start = Clock::now();
        RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan --json");
        const double cli = MsSince(start);
        if (r == 0) continue;  // warm-up
        windowStart.push_back(window);
        cliScan.push_back(cli);
    }

    std::vector<double> windowRemoval, cliRemoval;
    RemovalSteps steps;
    {
        // A per-user uninstaller starts with the shell's rights; Wine runs no shell.
        ShellStandIn shell;
        RemovalEntry entry(places.Seed());
        for (int r = 0; r < rounds; ++r) {
            windowRemoval.push_back(WindowRemoval(entry, steps));
            cliRemoval.push_back(CliRemoval(entry));
        }
    }

    std::printf("main window benchmark: 2000 uninstall keys (3 places), 200 IE toolbars, %d rounds\n", rounds);
    PrintRatio("start to total shown    ", windowStart, cliScan);
    PrintRatio("one removal and rescan  ", windowRemoval, cliRemoval);
    std::printf("  Uninstall pressed to the confirmation answering: median %8.1f ms\n", Median(steps.clickToConfirmation));
    std::printf("  Yes to the end message answering:                median %8.1f ms\n", Median(steps.yesToEnd));
    std::printf("  a start of quillmere-cli that scans nothing (\"--help\"): median %8.1f ms\n", Median(cliStart));
    std::printf("  (the window's removal counts from Yes to the end message and from its Ok to the new total;\n"
                "   quillmere-cli's is \"remove ID\" then \"scan --json\", each a whole process)\n");
    return 0;
}
