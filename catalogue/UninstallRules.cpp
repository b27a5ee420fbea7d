/*
 * Decides from the texts of a registered uninstall entry how it is matched, shown and started. The
 * functions share no state: lower-casing and the test for an existing file are passed in by the
 * caller, so the results depend on the arguments alone. CommandLine puts quotes around a program
 * path that has blanks or arguments, and that is the form ProgramOf and StartOf can split exactly,
 * at the closing quote. StartOf then either yields something to start or fills in a refusal, and
 * UninstallerRights separately picks the rights to start it with.
 */
#include "catalogue/UninstallRules.h"

#include "system/XString.h"

namespace UninstallRules {

namespace {
bool Contains(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }
}  // namespace

// Order and pairing do not count: "}{" passes as well as "{1234}".
bool HasBraces(std::wstring_view displayName) { return Contains(displayName, L"{") && Contains(displayName, L"}"); }

// Changes a to z only, whatever the locale, so the length stays the same and other letters never
// match by case.
std::wstring AsciiUpper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return out;
}

bool PassesToolbarTests(std::wstring_view subkey, std::wstring_view displayName, std::wstring_view command,
                        const LowerCase& lower) {
    const std::wstring lowerName = lower(displayName);
    // These two names pass at once, before the exclusions at the end can apply to them.
    if (Contains(lowerName, L"funmoods") || Contains(lowerName, L"relevantknowledge")) return true;
    const std::wstring upperKey = AsciiUpper(subkey);
    if (!Contains(upperKey, L"TOOLBAR") && !Contains(AsciiUpper(displayName), L"TOOLBAR") &&
        !Contains(AsciiUpper(command), L"TOOLBAR")) {
        return false;
    }
    // A toolbar's own remover also has the word in its texts, so a key with REMOVE or a name with
    // "toolbar remover" is left out.
    return !Contains(upperKey, L"REMOVE") && !Contains(lowerName, L"toolbar remover");
}

// Cuts whatever follows the extension, such as an icon index: "C:\App\a.exe,0" gives
// "c:\app\a.exe".
std::wstring IconFile(std::wstring_view displayIcon, const LowerCase& lower) {
    if (displayIcon.empty()) return {};
    std::wstring_view file = displayIcon;
    if (file.front() == L'"') {
        file.remove_prefix(1);
        size_t close = file.find(L'"');
        if (close != std::wstring_view::npos) file = file.substr(0, close);
    }
    std::wstring name = lower(file);
    for (std::wstring_view extension : {std::wstring_view(L".exe"), std::wstring_view(L".ico")}) {
        size_t at = name.find(extension);
        if (at != std::wstring::npos) name.erase(at + extension.size());
    }
    return name;
}

std::wstring InstallFolder(std::wstring_view value, const LowerCase& lower) {
    std::wstring folder(value);
    XString::AddBackslash(folder);
    // An empty value ends up as a lone backslash, so the result has at least one character before
    // lower-casing.
    if (folder.empty()) folder = L"\\";
    return lower(folder);
}

std::wstring CommandLine(std::wstring_view command, const LowerCase& lower, const FileExists& fileExists) {
    if (!command.empty() && command.front() == L'"') return std::wstring(command);
    const std::wstring lowered = lower(command);
    // Positions found in the lowered text are used to cut the original, which holds only while
    // both have the same length.
    if (lowered.size() != command.size()) return std::wstring(command);
    size_t end = std::wstring::npos;
    for (size_t exe = lowered.find(L".exe"); exe != std::wstring::npos; exe = lowered.find(L".exe", exe + 1)) {
        if (end == std::wstring::npos) end = exe + 4;
        if (fileExists(XString::Trim(command.substr(0, exe + 4)))) {
            end = exe + 4;
            break;
        }
    }
    if (end == std::wstring::npos) return std::wstring(command);
    const std::wstring program = XString::Trim(command.substr(0, end));
    const std::wstring arguments = XString::Trim(command.substr(end));
    if (!arguments.empty()) return L"\"" + program + L"\" " + arguments;
    if (program.find(L' ') != std::wstring::npos) return L"\"" + program + L"\"";
    return std::wstring(command);
}

// An unquoted line comes back whole, arguments included; one without a closing quote gives an
// empty text.
std::wstring ProgramOf(std::wstring_view commandLine) {
    if (commandLine.empty() || commandLine.front() != L'"') return std::wstring(commandLine);
    const std::size_t close = commandLine.find(L'"', 1);
    if (close == std::wstring_view::npos) return {};
    return std::wstring(commandLine.substr(1, close - 1));
}

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsFullPath(std::wstring_view path) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    // "C:app.exe" does not count as full, since Windows resolves it against the current folder of
    // that drive.
    const bool letter = path.size() >= 3 && ((path[0] >= L'a' && path[0] <= L'z') || (path[0] >= L'A' && path[0] <= L'Z'));
    return letter && path[1] == L':' && IsSeparator(path[2]);
}

// A name the file system could hold in one folder, without any folder.
bool IsPlainFileName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (const wchar_t c : name) {
        if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    }
    return true;
}

}  // namespace

// With the system folder "C:\Windows\System32", the line "msiexec /x" becomes
// "C:\Windows\System32\msiexec.exe" as the application, and the same path in quotes followed by "
// /x" as the command line.
ProgramStart StartOf(std::wstring_view commandLine, std::wstring_view systemFolder, const FileExists& fileExists) {
    ProgramStart start{{}, std::wstring(commandLine), {}};
    std::wstring_view program;
    std::wstring_view rest;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        const std::size_t close = commandLine.find(L'"', 1);
        program = commandLine.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
        rest = close == std::wstring_view::npos ? std::wstring_view() : commandLine.substr(close + 1);
    } else {
        const std::size_t blank = commandLine.find_first_of(L" \t");
        program = commandLine.substr(0, blank);
        // The rest keeps its leading blank, so it can be appended straight after the closing quote
        // below.
        rest = blank == std::wstring_view::npos ? std::wstring_view() : commandLine.substr(blank);
    }
    // A full path leaves the command line as given and the application empty.
    if (IsFullPath(program)) return start;
    const bool hasFolder = program.find_first_of(L"\\/:") != std::wstring_view::npos;
    if (hasFolder || !IsPlainFileName(program)) {
        start.refusal = L"the uninstaller is not named with its full path: " + std::wstring(program);
        return start;
    }
    std::wstring name(program);
    if (name.find(L'.') == std::wstring::npos) name += L".exe";
    if (systemFolder.empty() || !IsFullPath(systemFolder)) {
        start.refusal = L"the system folder is not known, for " + name;
        return start;
    }
    std::wstring full(systemFolder);
    XString::AddBackslash(full);
    full += name;
    if (!fileExists(full)) {
        start.refusal = name + L" is not in the system folder";
        return start;
    }
    start.application = full;
    start.commandLine = L"\"" + full + L"\"" + std::wstring(rest);
    return start;
}

StartRights UninstallerRights(bool elevated, bool perUserEntry, bool shellRightsAvailable) {
    // An elevated process does not fall back to its own rights for a per-user entry: without the
    // shell's rights the start is refused.
    if (!elevated || !perUserEntry) return StartRights::Own;
    return shellRightsAvailable ? StartRights::Shell : StartRights::Refused;
}

}  // namespace UninstallRules
