#pragma once
// The rules that pick toolbar programs out of the list of installed software
// and that prepare their removal. Pure: the registry and the file system are
// read by the caller.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/FileRules.h"

namespace UninstallRules {

using FileRules::LowerCase;

// A display name holding both "{" and "}" (a bare product code) is never listed.
bool HasBraces(std::wstring_view displayName);

// The integer that hides a program from the list ("NoRemove", "SystemComponent").
constexpr bool Hides(int value) { return value == 1; }

// The name tests: "funmoods" or "relevantknowledge" in the display name pass at
// once; otherwise "TOOLBAR" must stand in the subkey, the display name or the
// command, and the subkey must not hold "REMOVE" nor the name "toolbar remover".
bool PassesToolbarTests(std::wstring_view subkey, std::wstring_view displayName, std::wstring_view command,
                        const LowerCase& lower);

// Upper case for the letters a to z only.
std::wstring AsciiUpper(std::wstring_view text);

// The icon file a "DisplayIcon" value names: the quoted part when it begins
// with a quote, lower-cased, cut after the first ".exe" and then after the
// first ".ico". Empty for an empty value.
std::wstring IconFile(std::wstring_view displayIcon, const LowerCase& lower);

// The install folder: the value with a trailing "\" (the empty text becomes
// "\"), lower-cased.
std::wstring InstallFolder(std::wstring_view value, const LowerCase& lower);

// Whether a path names an existing file (not a folder).
using FileExists = std::function<bool(std::wstring_view)>;

// The command line that starts the uninstaller. A quoted command, and one
// without ".exe", is used as it is. An unquoted one is split after the first
// ".exe" that ends an existing file ("c:\program files\my.executables\un.exe"
// is not cut inside the folder name), or after the first ".exe" at all when
// none does. The program path is then quoted: always when arguments follow
// (one blank, then the arguments, both trimmed and never shortened), and when
// it holds a blank when none follow.
std::wstring CommandLine(std::wstring_view command, const LowerCase& lower, const FileExists& fileExists);

// The program a command line of CommandLine starts: the quoted part, or the
// whole line when it is not quoted; empty for an empty or unclosed quote.
std::wstring ProgramOf(std::wstring_view commandLine);

// How an uninstaller's program is started. The system looks for a program
// named without a folder ("MsiExec.exe /X{...}", "rundll32 x.dll,Entry") in
// this program's folder and in the current folder before the system folder,
// and anyone may have put a file of that name there; so such a program is
// taken from systemFolder alone, passed as a full path (application) and
// named so in the command line too, the rest of which stays as it was; ".exe"
// is added to a name without any extension, as the system adds it. It is
// refused when it is not there, and so is a program named with a relative
// folder ("bin\un.exe", "c:un.exe", "\un.exe"), which also depends on the
// current folder. A program named with its full path (a drive and root, or
// "\\server\share") is started as the command line says (application empty).
// The program is the quoted part of the line, or what comes before the first
// blank or tab when it is not quoted.
struct ProgramStart {
    std::wstring application;  // the program's full path when the line named it without a folder
    std::wstring commandLine;  // the line to start
    std::wstring refusal;      // why it is not started, for the log and the user; empty when it is
};
ProgramStart StartOf(std::wstring_view commandLine, std::wstring_view systemFolder, const FileExists& fileExists);

// Whose rights an uninstaller runs with. A program registered under
// HKEY_CURRENT_USER was registered by (or for) the user, who can also change
// its command: when this program runs elevated, that command starts with the
// user's own unelevated rights (those of the shell), never with ours; without
// the shell's rights it does not start at all. Everything else starts with
// this program's rights.
enum class StartRights { Own, Shell, Refused };
StartRights UninstallerRights(bool elevated, bool perUserEntry, bool shellRightsAvailable);

}  // namespace UninstallRules
