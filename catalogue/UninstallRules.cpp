#include "catalogue/UninstallRules.h"

#include "system/XString.h"

namespace UninstallRules {

namespace {
bool Contains(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }
}  // namespace

bool HasBraces(std::wstring_view displayName) { return Contains(displayName, L"{") && Contains(displayName, L"}"); }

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
    if (Contains(lowerName, L"funmoods") || Contains(lowerName, L"relevantknowledge")) return true;
    const std::wstring upperKey = AsciiUpper(subkey);
    if (!Contains(upperKey, L"TOOLBAR") && !Contains(AsciiUpper(displayName), L"TOOLBAR") &&
        !Contains(AsciiUpper(command), L"TOOLBAR")) {
        return false;
    }
    return !Contains(upperKey, L"REMOVE") && !Contains(lowerName, L"toolbar remover");
}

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
    if (folder.empty()) folder = L"\\";
    return lower(folder);
}

std::wstring CommandLine(std::wstring_view command, const LowerCase& lower, const FileExists& fileExists) {
    if (!command.empty() && command.front() == L'"') return std::wstring(command);
    const std::wstring lowered = lower(command);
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

std::wstring ProgramOf(std::wstring_view commandLine) {
    if (commandLine.empty() || commandLine.front() != L'"') return std::wstring(commandLine);
    const std::size_t close = commandLine.find(L'"', 1);
    if (close == std::wstring_view::npos) return {};
    return std::wstring(commandLine.substr(1, close - 1));
}

StartRights UninstallerRights(bool elevated, bool perUserEntry, bool shellRightsAvailable) {
    if (!elevated || !perUserEntry) return StartRights::Own;
    return shellRightsAvailable ? StartRights::Shell : StartRights::Refused;
}

}  // namespace UninstallRules
