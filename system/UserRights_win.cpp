/*
 * Gathers the facts about this process's token and the shell's, lets ChooseUserToken judge them,
 * and carries out the result by impersonation. UserAccess::Now takes the snapshot; ActAsUser then
 * uses its shell token to switch the current thread and switches back when the scope ends. Which
 * scopes are active is kept in a per-thread flag, so nested scopes on one thread work together.
 * Queries that fail mostly yield an empty value or false, which the later steps read as no such
 * right.
 */
#include "system/UserRights_win.h"

#include <sddl.h>

#include <memory>
#include <optional>
#include <vector>

#include "system/FileHandles_win.h"
#include "system/Logger.h"
#include "system/SystemEnvironment_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace UserRights {

namespace {

const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

// Impersonation belongs to a thread, not to the process, so the flag does too: a scope on one
// thread must not make another believe that it acts as the user.
thread_local bool tActsAsUser = false;

struct LocalFreer {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

UniqueHandle OwnToken() {
    HANDLE raw = nullptr;
    // This is the process's token even while the thread impersonates, so the facts built on it
    // describe the program and not the user it acts as.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    return UniqueHandle(raw);
}

std::vector<BYTE> TokenUser(HANDLE token) {
    DWORD size = 0;
    // The SID makes the result variable in length. This first call is expected to fail and only
    // reports the size needed; a size still zero means that the query itself failed.
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size)) return {};
    return buffer;
}

PSID SidOf(std::vector<BYTE>& user) {
    // The SID pointer leads into the vector's own memory, so it is valid only while that vector
    // lives unchanged; callers keep the vector in a local variable.
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::optional<DWORD> SessionOf(HANDLE token) {
    DWORD session = 0;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size)) return std::nullopt;
    return session;
}

// Whether the token is the elevated half of a pair (UAC on): only then is
// there an unelevated token of the same user to act with.
bool HasLinkedToken(HANDLE token) {
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size)) return false;
    // With UAC off the type is TokenElevationTypeDefault, so the answer is false and
    // ChooseUserToken settles on the process's own token.
    return type == TokenElevationTypeFull;
}

// A primary token of the shell's process: the rights the signed-in user has
// without elevation. None without a shell or where it cannot be opened.
UniqueHandle ShellPrimaryToken() {
    HWND shell = GetShellWindow();
    if (!shell) return {};
    DWORD processId = 0;
    GetWindowThreadProcessId(shell, &processId);
    // The shell may exit between the two window calls; the id then keeps its initial zero.
    if (processId == 0) return {};
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return {};
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw)) return {};
    UniqueHandle token(raw);
    HANDLE primary = nullptr;
    constexpr DWORD kAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID | TOKEN_IMPERSONATE;
    // CreateProcessWithTokenW needs a primary token with query, duplicate and assign rights, more
    // than the shell's token was opened with. The copy also serves ImpersonateLoggedOnUser, and it
    // stays usable after the shell's own handles are closed here.
    if (!DuplicateTokenEx(token.Get(), kAccess, nullptr, SecurityImpersonation, TokenPrimary, &primary)) return {};
    return UniqueHandle(primary);
}

std::wstring StringSid(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    // The string was allocated by the system with LocalAlloc; the return value is copied from it
    // before this owner frees it.
    std::unique_ptr<wchar_t, LocalFreer> owned(text);
    return owned.get();
}

}  // namespace

bool IsProcessElevated() {
    UniqueHandle token = OwnToken();
    if (!token) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Windows XP knows no elevation and refuses the question.
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) return false;
    return elevation.TokenIsElevated != 0;
}

// Goes from the process token's SID to that SID's key in the machine's profile list, and from
// there to the folder's real place. A network or device path, or a root that RealRoot refuses,
// gives an empty result just as a failed lookup does.
std::wstring ProfileFolder() {
    UniqueHandle token = OwnToken();
    if (!token) return {};
    std::vector<BYTE> user = TokenUser(token.Get());
    const std::wstring sid = StringSid(SidOf(user));
    if (sid.empty()) return {};
    const std::wstring stored =
        XRegistry::ReadString(HKEY_LOCAL_MACHINE, kProfileList + sid, L"ProfileImagePath", XSystem::Is64BitWindows());
    if (stored.empty()) return {};
    const std::wstring expanded = SystemEnvironment::Expand(stored);
    if (FileRules::IsNetworkOrDevicePath(expanded)) return {};
    const FileHandles::Root real = FileHandles::RealRoot(expanded);
    return real.refusal == FileRules::DeleteRefusal::None ? real.place : std::wstring();
}

UserAccess UserAccess::Now() {
    UserAccess access;
    TokenFacts facts;
    UniqueHandle own = OwnToken();
    facts.elevated = IsProcessElevated();
    facts.linkedToken = own && HasLinkedToken(own.Get());
    // The shell's token matters only in this case; otherwise ChooseUserToken answers Own without
    // looking at the shell facts, which stay false.
    if (facts.elevated && facts.linkedToken) {
        access.shell_ = ShellPrimaryToken();
        facts.shellToken = access.shell_.Valid();
        if (facts.shellToken) {
            std::vector<BYTE> ownUser = TokenUser(own.Get());
            std::vector<BYTE> shellUser = TokenUser(access.shell_.Get());
            // EqualSid must not be given a null SID, so both are tested first. An unreadable user
            // counts as a different one, and an unreadable session below likewise.
            facts.shellSameUser = SidOf(ownUser) && SidOf(shellUser) && EqualSid(SidOf(ownUser), SidOf(shellUser));
            const std::optional<DWORD> ownSession = SessionOf(own.Get());
            const std::optional<DWORD> shellSession = SessionOf(access.shell_.Get());
            facts.shellSameSession = ownSession && shellSession && *ownSession == *shellSession;
        }
    }
    access.choice_ = ChooseUserToken(facts);
    // A token that was opened but rejected, such as another account's, is closed here, so
    // ShellToken() cannot hand it out.
    if (access.choice_.token != UserToken::Shell) access.shell_.Reset();
    access.profile_ = ProfileFolder();
    return access;
}

bool UserAccess::InsideProfile(const std::wstring& path) const {
    // With no known profile folder nothing counts as inside it, so without a user token ForRead
    // refuses such paths.
    if (profile_.empty() || FileRules::IsNetworkOrDevicePath(path)) return false;
    // Where it really is: a folder of the profile that is a link to elsewhere
    // is elsewhere.
    std::wstring real;
    const FileHandles::Root root = FileHandles::RealRoot(path);
    if (root.refusal == FileRules::DeleteRefusal::None) {
        real = root.place;
    } else {
        // Where RealRoot gives no real place, the path as written is accepted only if no link lies
        // along it, because a link could lead out of the profile.
        const std::optional<std::wstring> lexical = FileHandles::Canonical(path);
        if (!lexical || FileHandles::AnyLinkAlong(*lexical)) return false;
        real = *lexical;
    }
    return FileRules::IsStrictlyInside(real, profile_, FileHandles::kLower);
}

ActAsUser::ActAsUser(const UserAccess& access, UserRights::Acting acting) : acting_(acting), previous_(tActsAsUser) {
    // Inside a scope that impersonates already, the thread stays as it is:
    // the inner scope's end must not end the outer one's impersonation.
    if (acting_ != UserRights::Acting::Impersonated || tActsAsUser) return;
    if (!access.ShellToken() || !ImpersonateLoggedOnUser(access.ShellToken())) {
        Logger::Log(L"ActAsUser: cannot act with the user's rights: " + std::to_wstring(GetLastError()));
        // acting_ turns from what was asked into what was achieved. The thread still has the
        // program's rights here, so callers must check Allowed() before they do the work.
        acting_ = UserRights::Acting::Refused;
        return;
    }
    // Set only after the switch has succeeded, so the destructor undoes just what this very scope
    // began.
    impersonating_ = true;
    tActsAsUser = true;
}

ActAsUser::~ActAsUser() {
    if (!impersonating_) return;
    // RevertToSelf drops the thread's impersonation altogether instead of going back one level,
    // and it affects the calling thread, so a scope must end on the thread that opened it.
    RevertToSelf();
    tActsAsUser = previous_;
}

bool ThreadActsAsUser() noexcept { return tActsAsUser; }

UniqueHKey OpenCurrentUser(REGSAM access) {
    HKEY raw = nullptr;
    if (RegOpenCurrentUser(access, &raw) != ERROR_SUCCESS) return {};
    return UniqueHKey(raw);
}

}  // namespace UserRights
