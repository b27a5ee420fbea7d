// Random paths and command lines: the canonical spelling is stable and has no
// "." or ".." left, "strictly inside" is never true both ways nor of a path
// and itself, the clean-up decision never picks a folder outside its root,
// command lines of any shape are taken apart without fault, and a program
// named without a folder is only ever started from the system folder. Names
// of any shape print with no control character, and an id's printed form
// names it; a link that may open has one of the schemes and no control
// character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/CleanupRules.h"
#include "catalogue/UninstallRules.h"
#include "cli/ConsoleText.h"
#include "system/FileRules.h"
#include "system/XString.h"
#include "ui/LinkTarget.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::wstring Lower(std::wstring_view text) { return XString::AsciiLower(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // UTF-16LE units; U+0001 separates the parts.
    std::vector<std::wstring> parts(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 1) {
            parts.emplace_back();
        } else {
            parts.back() += unit;
        }
    }
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    const std::wstring& a = parts[0];
    const std::wstring& b = parts[1];

    if (const auto canonical = FileRules::CanonicalFolder(a)) {
        Check(!canonical->empty() && canonical->back() == L'\\');
        Check(canonical->find(L"\\.\\") == std::wstring::npos && canonical->find(L"\\..\\") == std::wstring::npos);
        const auto again = FileRules::CanonicalFolder(*canonical);
        Check(again && *again == *canonical);
        Check(FileRules::IsSameFolder(a, *canonical, Lower));
    }
    Check(!FileRules::IsStrictlyInside(a, a, Lower));
    Check(!(FileRules::IsStrictlyInside(a, b, Lower) && FileRules::IsStrictlyInside(b, a, Lower)));

    CleanupRules::Facts facts;
    facts.uninstallerEnded = true;
    facts.machineEntry = !a.empty() && (a[0] & 1);
    facts.folder = Lower(a);
    facts.programFiles = {Lower(b)};
    facts.appData = Lower(parts[2]);
    facts.profile = Lower(parts.size() > 3 ? parts[3] : std::wstring());
    if (const auto cleanup = CleanupRules::FolderToDelete(facts)) {
        Check(FileRules::IsStrictlyInside(cleanup->folder, cleanup->allowedRoot, Lower));
    }

    UninstallRules::CommandLine(a, Lower, [&](std::wstring_view path) { return path == b; });

    // A program started from the system folder is that folder's file, named
    // in full in the line too; nothing is both started and refused.
    const UninstallRules::ProgramStart start =
        UninstallRules::StartOf(a, parts[2], [&](std::wstring_view path) { return path.size() > parts[2].size(); });
    Check(start.refusal.empty() || start.application.empty());
    if (!start.application.empty()) {
        Check(start.application.compare(0, parts[2].size(), parts[2]) == 0);
        Check(start.commandLine.compare(0, start.application.size() + 2, L"\"" + start.application + L"\"") == 0);
    }

    const std::wstring shown = ConsoleText(a);
    for (wchar_t c : shown) Check(!IsHiddenControl(c));
    Check(shown.size() >= a.size());
    const std::vector<std::wstring> ids{a, b};
    const ShownIdMatch match = MatchShownIds(ids, std::vector<std::wstring>{shown});
    Check(match.notFound.empty());
    Check(match.entries.size() + match.ambiguous.size() >= 1);
    for (std::size_t index : match.entries) Check(ids[index] == shown || ConsoleText(ids[index]) == shown);

    if (IsOpenableLink(a)) {
        for (wchar_t c : a) Check(c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
        const std::wstring scheme = Lower(a.substr(0, a.find(L':') + 1));
        Check(scheme == L"http:" || scheme == L"https:" || scheme == L"mailto:");
    }
    return 0;
}
