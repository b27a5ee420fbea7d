/*
 * Lists the system's processes, keeps those with a wanted image name in this process's session,
 * and either reports how they show themselves or ends them. Both entry points lower-case the name
 * first, since the rows hold lower-cased names, and read a new list through Ours for each look.
 * Presence polls until its answer is settled, while EndAll alternates listing with rounds of
 * ending. An unreadable list stays distinct from an empty one (nullopt against no ids), and
 * neither entry point takes it to mean that nothing runs.
 */
#include "system/SessionProcesses_win.h"

#include <tlhelp32.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/XSystem_win.h"

namespace {

constexpr DWORD kSettleStepMs = 100;
// Ending a process may let the browser start another of its own before it
// goes (a crash handler, a relaunch): a few rounds catch those.
constexpr int kEndRounds = 3;

std::optional<std::uint32_t> SessionOf(DWORD processId) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(processId, &session)) return std::nullopt;
    return session;
}

std::uint32_t OwnSession() {
    // Asked once and kept: a process stays in its session for as long as it runs.
    static const std::uint32_t session = [] {
        const std::optional<std::uint32_t> own = SessionOf(GetCurrentProcessId());
        if (!own) Logger::Log(L"SessionProcesses: ProcessIdToSessionId fail for this process");
        return own.value_or(0);
    }();
    return session;
}

std::optional<std::vector<ProcessRow>> ReadProcesses() {
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        Logger::Log(L"SessionProcesses: CreateToolhelp32Snapshot fail (" + std::to_wstring(GetLastError()) + L")");
        return std::nullopt;
    }
    std::vector<ProcessRow> rows;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        entry.szExeFile[MAX_PATH - 1] = L'\0';
        // A process whose session cannot be told still gets a row, with the session left empty.
        rows.push_back({entry.th32ProcessID, XSystem::LowerCase(entry.szExeFile), SessionOf(entry.th32ProcessID)});
    }
    return rows;
}

std::optional<std::vector<std::uint32_t>> Ours(const std::wstring& wanted) {
    const std::optional<std::vector<ProcessRow>> rows = ReadProcesses();
    if (!rows) return std::nullopt;
    return ProcessesInSession(*rows, wanted, OwnSession());
}

ProcessPresence PresenceNow(const std::wstring& wanted) {
    const std::optional<std::vector<std::uint32_t>> ids = Ours(wanted);
    if (!ids) return ProcessPresence::shown;
    if (ids->empty()) return ProcessPresence::none;
    for (std::uint32_t id : *ids) {
        if (XSystem::HasVisibleWindow(id)) return ProcessPresence::shown;
    }
    return ProcessPresence::background;
}

// One round: every process of the name held open, then ended where a fresh
// list confirms it.
void EndRound(const std::wstring& wanted, const std::vector<std::uint32_t>& ids, DWORD waitMs) {
    std::vector<std::pair<std::uint32_t, UniqueHandle>> held;
    for (std::uint32_t id : ids) {
        // SYNCHRONIZE is there for the two waits below; PROCESS_TERMINATE alone would not allow
        // them.
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!process) {
            Logger::Log(L"SessionProcesses.EndAll: OpenProcess fail for " + std::to_wstring(id) + L" (" +
                        std::to_wstring(GetLastError()) + L")");
            continue;
        }
        held.emplace_back(id, std::move(process));
    }
    // While held, an id cannot name another process: one the fresh list
    // still shows under the name in this session is the one that was asked for.
    const std::optional<std::vector<std::uint32_t>> confirmed = Ours(wanted);
    if (!confirmed) return;
    for (const auto& [id, process] : held) {
        if (std::find(confirmed->begin(), confirmed->end(), id) == confirmed->end()) continue;
        // A zero wait only asks whether the process has already ended by itself, in which case
        // there is nothing to terminate.
        if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) continue;
        if (!TerminateProcess(process.Get(), 1)) {
            Logger::Log(L"SessionProcesses.EndAll: TerminateProcess fail for " + std::to_wstring(id) + L" (" +
                        std::to_wstring(GetLastError()) + L")");
            continue;
        }
        // TerminateProcess returns before the process is gone, hence the wait. The processes are
        // waited for one after another, so a round can take up to waitMs for each.
        if (WaitForSingleObject(process.Get(), waitMs) != WAIT_OBJECT_0)
            Logger::Log(L"SessionProcesses.EndAll: " + std::to_wstring(id) + L" did not end in time");
    }
}

}  // namespace

namespace SessionProcesses {

ProcessPresence Presence(const std::wstring& exeName, DWORD settleMs) {
    const std::wstring wanted = XSystem::LowerCase(exeName);
    const DWORD start = GetTickCount();
    for (;;) {
        const ProcessPresence presence = PresenceNow(wanted);
        // Unsigned subtraction stays right when the tick count wraps: from 4294967196 to 100 gives
        // 200 ms. With settleMs 250 the looks come at about 0, 100, 200 and 300 ms, and the last
        // one returns background; with 0 the first look decides.
        if (presence != ProcessPresence::background || GetTickCount() - start >= settleMs) return presence;
        Sleep(kSettleStepMs);
    }
}

bool EndAll(const std::wstring& exeName, DWORD waitMs) {
    const std::wstring wanted = XSystem::LowerCase(exeName);
    for (int round = 0; round < kEndRounds; ++round) {
        const std::optional<std::vector<std::uint32_t>> ids = Ours(wanted);
        if (!ids) return false;
        if (ids->empty()) return true;
        EndRound(wanted, *ids, waitMs);
    }
    // The last round has not been checked yet, so one more list decides; if it cannot be read, the
    // answer is false.
    const std::optional<std::vector<std::uint32_t>> left = Ours(wanted);
    return left && left->empty();
}

}  // namespace SessionProcesses
