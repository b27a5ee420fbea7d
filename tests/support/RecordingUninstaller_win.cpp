// A stand-in uninstaller for tests: it appends its whole command line (UTF-8,
// one line) to the file named by QUILLMERE_RECORD_FILE; when
// QUILLMERE_RECORD_VARIABLE names a variable, then "<name>=<its value>" and
// "folder=<its current folder>" as it was started with; waits for
// QUILLMERE_RECORD_SLEEP_MS milliseconds if that is set, then appends "done".
//
// As a stand-in link handler it is started by a shell that does not have the
// test's environment: a first argument "/record:<file>" names the
// file then, and a line "parent <id>" says which process started it.

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

namespace {
std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD chars = GetEnvironmentVariableW(name, buffer, 1024);
    return chars > 0 && chars < 1024 ? std::wstring(buffer, chars) : std::wstring();
}

void Append(const std::wstring& file, const std::wstring& line) {
    HANDLE out = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    std::wstring text = line + L"\n";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(out);
}
DWORD ParentId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

// The file after "/record:" as the first argument, or nothing.
std::wstring RecordArgument() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring file;
    const std::wstring prefix = L"/record:";
    if (arguments && count > 1 && std::wstring(arguments[1]).rfind(prefix, 0) == 0) {
        file = std::wstring(arguments[1]).substr(prefix.size());
    }
    LocalFree(arguments);
    return file;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring argument = RecordArgument();
    const std::wstring record = argument.empty() ? Environment(L"QUILLMERE_RECORD_FILE") : argument;
    if (record.empty()) return 2;
    Append(record, GetCommandLineW());
    if (!argument.empty()) Append(record, L"parent " + std::to_wstring(ParentId()));
    const std::wstring variable = Environment(L"QUILLMERE_RECORD_VARIABLE");
    if (!variable.empty()) {
        Append(record, variable + L"=" + Environment(variable.c_str()));
        wchar_t folder[MAX_PATH + 1] = {};
        GetCurrentDirectoryW(MAX_PATH + 1, folder);
        Append(record, std::wstring(L"folder=") + folder);
    }
    const std::wstring sleep = Environment(L"QUILLMERE_RECORD_SLEEP_MS");
    if (!sleep.empty()) Sleep(static_cast<DWORD>(std::wcstoul(sleep.c_str(), nullptr, 10)));
    Append(record, L"done");
    return 0;
}
