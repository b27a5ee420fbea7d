#pragma once
// Running the setup program and its uninstaller from a test, and reading back
// what they leave: registry values, files, shortcuts and the dialogs of an
// interactive run.

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/InstanceGuardProbe_win.h"
#include "support/RawRegistry_win.h"
#include "support/Screenshot_win.h"
#include "system/Handles_win.h"

namespace SetupRuns {

using RawRegistry::View;

inline constexpr DWORD kRunTimeoutMs = 120000;

inline std::optional<std::wstring> ReadText(HKEY root, const std::wstring& key, const std::wstring& name, View view) {
    auto value = RawRegistry::GetValue(root, key, name, view);
    if (!value || value->type != REG_SZ) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(value->data.data()), value->data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

inline std::optional<DWORD> ReadDword(HKEY root, const std::wstring& key, const std::wstring& name, View view) {
    auto value = RawRegistry::GetValue(root, key, name, view);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD)) return std::nullopt;
    DWORD number = 0;
    std::copy(value->data.begin(), value->data.end(), reinterpret_cast<BYTE*>(&number));
    return number;
}

// The folder Windows gives a 32-bit program for "Program Files".
inline std::wstring ProgramFiles32() {
    return ReadText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir",
                    View::Default32)
        .value_or(L"");
}

inline std::wstring CommonPrograms() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

inline std::string Bytes(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::set<std::wstring> Listing(const std::wstring& folder) {
    std::set<std::wstring> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.insert(entry.path().filename().wstring());
    return names;
}

inline std::wstring LinkTarget(const std::wstring& link) {
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink)))) {
        return L"";
    }
    std::wstring target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
            SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) {
            target = path;
        }
        file->Release();
    }
    shellLink->Release();
    return target;
}

// A file's or folder's rights as the system reads them back: its owner, whether
// its list of rights is protected from what the folders above hand down, and
// each entry (type, flags, rights, account) in order.
struct Rights {
    using Entry = std::tuple<BYTE, BYTE, DWORD, std::wstring>;
    bool read = false;
    std::wstring owner;
    bool isProtected = false;
    std::vector<Entry> entries;

    bool operator==(const Rights& other) const {
        return std::tie(read, owner, isProtected, entries) ==
               std::tie(other.read, other.owner, other.isProtected, other.entries);
    }
};

inline std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring result(text);
    LocalFree(text);
    return result;
}

inline Rights ReadRights(const std::wstring& path) {
    Rights rights;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return rights;
    }
    rights.read = true;
    rights.owner = SidText(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision)) rights.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Allowed and denied entries share one layout.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const bool simple = header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE;
        rights.entries.emplace_back(header->AceType, header->AceFlags, simple ? allowed->Mask : 0,
                                    simple ? SidText(const_cast<DWORD*>(&allowed->SidStart)) : L"");
    }
    LocalFree(descriptor);
    return rights;
}

// True when the file system keeps the rights a program sets: a protected list
// set on a folder of the test's own comes back protected. Wine keeps none (it
// turns them into Unix mode bits and reads back rights made up from those).
inline bool SystemKeepsFileRights(const std::wstring& scratchFolder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                                                              SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    const bool set = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
                     SetNamedSecurityInfoW(const_cast<LPWSTR>(scratchFolder.c_str()), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set && ReadRights(scratchFolder).isProtected;
}

// The program's number of the language the setup program preselects: the
// system's user-interface language when it is one of the five, else English.
inline DWORD PreselectedLanguage() {
    const std::map<WORD, DWORD> numbers = {
        {LANG_GERMAN, 2}, {LANG_FRENCH, 3}, {LANG_SPANISH, 4}, {LANG_ITALIAN, 5}};
    auto found = numbers.find(PRIMARYLANGID(GetUserDefaultUILanguage()));
    return found == numbers.end() ? 1 : found->second;
}

// The visible dialog of the process that waits for an answer (its default
// button enabled), whatever its title (the setup program's titles are in the
// language chosen).
struct DialogSearch {
    DWORD process;
    HWND found;
};

inline BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner != search->process || !IsWindowVisible(window) || std::wstring(className) != L"#32770") return TRUE;
    // The wizard stays up behind a message box, its button disabled: the
    // dialog wanted is the one that can be answered.
    HWND next = GetDlgItem(window, IDOK);
    if (!next || !IsWindowVisible(next) || !IsWindowEnabled(next)) return TRUE;
    search->found = window;
    return FALSE;
}

inline HWND DialogOf(DWORD process) {
    DialogSearch search{process, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline BOOL CALLBACK AddText(HWND window, LPARAM texts) {
    wchar_t text[512] = {};
    if (GetWindowTextW(window, text, 512) > 0) reinterpret_cast<std::set<std::wstring>*>(texts)->insert(text);
    return TRUE;
}

// A person going through an interactive run, taking every default: each step
// notes the texts of the process's visible dialog (and pictures it, when
// `pictures` names the pictures), then clicks its default button.
struct ClickThrough {
    std::wstring pictures;
    std::set<std::wstring> seen;
    int steps = 0;

    void Step(DWORD process) {
        HWND page = DialogOf(process);
        HWND next = page ? GetDlgItem(page, IDOK) : nullptr;
        if (!next || !IsWindowVisible(next) || !IsWindowEnabled(next)) return;
        EnumChildWindows(page, AddText, reinterpret_cast<LPARAM>(&seen));
        ++steps;
        if (!pictures.empty()) EXPECT_TRUE(Screenshots::Save(page, pictures + L"-" + std::to_wstring(steps)));
        PostMessageW(next, BM_CLICK, 0, 0);
        Sleep(300);
    }
};

// What ran when a wait ran out: every process with its parent, and the
// visible top-level windows of each (class, title, enabled), so that a run
// that did not end says whether it waited on the setup program's own dialog,
// on Quillmere or on the program it starts to send its report.
inline BOOL CALLBACK AddWindowLine(HWND window, LPARAM lines) {
    if (!IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[128] = {};
    wchar_t title[256] = {};
    GetClassNameW(window, className, 128);
    GetWindowTextW(window, title, 256);
    auto& byProcess = *reinterpret_cast<std::map<DWORD, std::wstring>*>(lines);
    byProcess[owner] += L"    window \"" + std::wstring(title) + L"\" class " + className +
                        (IsWindowEnabled(window) ? L"" : L" (disabled)") + L"\n";
    return TRUE;
}

inline std::string MachineState() {
    std::map<DWORD, std::wstring> windows;
    EnumWindows(AddWindowLine, reinterpret_cast<LPARAM>(&windows));
    std::wstring text = L"processes when the wait ran out:\n";
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{sizeof(entry)};
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        text += L"  " + std::to_wstring(entry.th32ProcessID) + L" (parent " +
                std::to_wstring(entry.th32ParentProcessID) + L") " + entry.szExeFile + L"\n";
        if (auto found = windows.find(entry.th32ProcessID); found != windows.end()) text += found->second;
    }
    text += InstanceGuardProbe::GuardExists() ? L"the single-instance guard is held\n"
                                              : L"no single-instance guard\n";
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// The uninstaller hands its work to a copy of itself in the temporary folder
// and ends at once; the copy is the child of that first process, and its exit
// code is the uninstall's. Both are waited for; a copy still running at the end
// of the time is stopped by its own handle.
struct UninstallRun {
    std::optional<DWORD> handOver;
    std::optional<DWORD> work;
};

// `drive`, when given, is called with the copy's process id while it runs.
inline UninstallRun RunUninstaller(const std::wstring& command, const std::function<void(DWORD)>& drive = {}) {
    UninstallRun run;
    // A quoted program path and its arguments, as the entry holds them.
    const size_t close = command.find(L'"', 1);
    if (command.empty() || command[0] != L'"' || close == std::wstring::npos) return run;
    ChildProcess first(command.substr(1, close - 1), command.substr(std::min(command.size(), close + 2)));
    run.handOver = first.WaitForExit(kRunTimeoutMs);
    if (!run.handOver) {
        ADD_FAILURE() << "the uninstaller did not hand over within its time; " << MachineState();
        return run;
    }

    // A process names its parent by id alone, and ids come back into use:
    // Wine hands out small ones, and a process of the prefix that was started
    // long ago (services.exe) may name as its parent an id the uninstaller has
    // been given since. Only a process started while the uninstaller ran is
    // its copy; anything else is left alone, never waited for or stopped.
    const auto firstLifetime = first.Lifetime();
    if (!firstLifetime) {
        ADD_FAILURE() << "the uninstaller's start and end are not known";
        return run;
    }
    UniqueHandle work;
    DWORD workId = 0;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{sizeof(entry)};
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more && !work; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID != first.Id()) continue;
        UniqueHandle candidate(
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!candidate || !GetProcessTimes(candidate.Get(), &created, &exited, &kernel, &user)) continue;
        const ULONGLONG started = (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
        if (started < firstLifetime->first || started > firstLifetime->second) continue;
        work = std::move(candidate);
        workId = entry.th32ProcessID;
    }
    if (!work) {
        ADD_FAILURE() << "the uninstaller's copy was not found running; " << MachineState();
        return run;
    }
    const bool ended = drive ? WaitUntil(
                                   [&] {
                                       if (WaitForSingleObject(work.Get(), 0) == WAIT_OBJECT_0) return true;
                                       drive(workId);
                                       return false;
                                   },
                                   kRunTimeoutMs, 200)
                             : WaitForSingleObject(work.Get(), kRunTimeoutMs) == WAIT_OBJECT_0;
    if (!ended) {
        ADD_FAILURE() << "the uninstaller's copy (" << workId << ") did not end within its time; " << MachineState();
        TerminateProcess(work.Get(), 255);
        WaitForSingleObject(work.Get(), 10000);
        return run;
    }
    DWORD code = 0;
    GetExitCodeProcess(work.Get(), &code);
    run.work = code;
    return run;
}

}  // namespace SetupRuns
