/*
 * Starts programs and watches them from outside through their process handles. ChildProcess keeps
 * a handle and id for a program that runs alongside the test, and finds its windows by enumerating
 * the top-level ones and comparing owners. RunCaptured instead runs a program to its end, with one
 * PipeReader for each output stream: the pipes are made first, the child inherits their write
 * ends, and reading starts only once the child exists.
 */
#include "support/ChildProcess_win.h"

#include <stdexcept>
#include <thread>
#include <vector>

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into the command line, so it gets a writable, null-terminated copy.
    // The quotes keep a path with spaces as one argument: C:\a b\t.exe with -x becomes "C:\a
    // b\t.exe" -x.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        throw std::runtime_error("cannot start the program under test");
    }
    UniqueHandle thread(info.hThread);
    // While this handle is open the system does not reuse the process id, so id_ keeps naming this
    // child in the window searches.
    process_.Reset(info.hProcess);
    id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::Stop() {
    if (process_ && Running()) {
        TerminateProcess(process_.Get(), 255);
        // TerminateProcess only begins the ending; the wait, at most ten seconds, lets the process
        // be gone before Stop returns.
        WaitForSingleObject(process_.Get(), 10000);
    }
}

std::optional<std::pair<ULONGLONG, ULONGLONG>> ChildProcess::Lifetime() const {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process_.Get(), &created, &exited, &kernel, &user)) return std::nullopt;
    // Joins the two 32-bit halves into one count of 100 ns units: high 1 and low 5 give
    // 4294967301.
    auto number = [](const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; };
    return std::make_pair(number(created), number(exited));
}

bool ChildProcess::Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeoutMs) const {
    // The wait comes first because GetExitCodeProcess also succeeds on a running process, giving
    // STILL_ACTIVE.
    if (WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

namespace {
struct WindowSearch {
    DWORD process;
    const std::wstring* title;  // null: any window
    bool visibleOnly;
    HWND found;
};

// TRUE moves EnumWindows on to the next window and FALSE ends it, so found holds the first match.
BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != search->process) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
    if (search->title) {
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if (*search->title != text) return TRUE;
    }
    search->found = hwnd;
    return FALSE;
}
}  // namespace

HWND ChildProcess::WaitForWindow(const std::wstring& title, DWORD timeoutMs) const {
    // One search serves all the polls: found stays null until a match, so a timeout returns null.
    WindowSearch search{id_, &title, true, nullptr};
    WaitUntil(
        [&] {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

bool ChildProcess::OwnsTopLevelWindow() const {
    WindowSearch search{id_, nullptr, false, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
}

std::wstring BesideTestProgram(const std::wstring& fileName) {
    wchar_t path[MAX_PATH * 4];
    DWORD chars = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring folder(path, chars);
    // Keeps the last separator: C:\t\run.exe leaves C:\t\, ready for the file name.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + fileName;
}

namespace {
// Reads a pipe to its end on a thread of its own, so that a full pipe never
// blocks the child.
class PipeReader {
public:
    PipeReader() {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        read_.Reset(read);
        write_.Reset(write);
        // Both ends were created inheritable; the child should receive only the write end.
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE WriteEnd() const { return write_.Get(); }
    void Start() {
        // Must follow CreateProcessW, which needs the handle. If it stayed open here, ReadFile
        // would never see the end of the pipe and Finish would wait forever.
        write_.Reset();  // only the child holds the write end now
        thread_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) text_.append(buffer, got);
        });
    }
    std::string Finish() {
        // The thread appends to text_ without a lock, so the text is read only after the join.
        if (thread_.joinable()) thread_.join();
        return text_;
    }

private:
    UniqueHandle read_, write_;
    std::thread thread_;
    std::string text_;
};
}  // namespace

CapturedRun RunCaptured(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs) {
    PipeReader out, err;
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.WriteEnd();
    startup.hStdError = err.WriteEnd();
    PROCESS_INFORMATION info{};
    // Handle inheritance is on (TRUE) so that the pipes' write ends reach the child.
    if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        throw std::runtime_error("cannot start the program under test");
    }
    UniqueHandle process(info.hProcess), thread(info.hThread);
    out.Start();
    err.Start();
    CapturedRun run;
    if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.Get(), &code);
        run.exitCode = code;
    } else {
        // exitCode stays empty on this path. Ending the child also closes its write ends, which
        // the readers need before Finish can return; what was written until then is kept.
        TerminateProcess(process.Get(), 255);
        WaitForSingleObject(process.Get(), 10000);
    }
    run.out = out.Finish();
    run.err = err.Finish();
    return run;
}
