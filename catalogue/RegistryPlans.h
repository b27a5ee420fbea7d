#pragma once
// The removal plans of the kinds that live in the registry: an Internet
// Explorer toolbar's registration values, and a program registered for
// uninstall (its uninstaller, then what that left of its folder and key).
// Pure: the Win32 halves gather the facts as they are at that moment.

#include <string>

#include "catalogue/RemovalPlan.h"

// The key whose values list Internet Explorer's toolbars, by class id,
// below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline constexpr wchar_t kIeToolbarKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";

namespace RegistryPlans {

// Where an Internet Explorer toolbar's class id is listed now.
struct IeFacts {
    std::wstring id;  // the class id, which is the value's name
    std::wstring name;
    bool machine = false;    // in HKEY_LOCAL_MACHINE, the program's own view
    bool machine64 = false;  // in HKEY_LOCAL_MACHINE's 64-bit view (64-bit Windows only)
    bool user = false;       // in HKEY_CURRENT_USER
    // Why the user's rights cannot be had for a change in the user's keys;
    // empty when they can.
    std::wstring userRefusal;
};

// One deleteValue per place that lists it: the machine's with the program's
// rights, the user's with the user's. A user's value without the user's
// rights is left out and the refusal says why; the machine's still go.
RemovalPlan IePlan(const IeFacts& facts);

// A program registered for uninstall, as its entry and this machine say now.
struct UninstallerFacts {
    std::wstring id;  // "HKEY_...\" and the key
    std::wstring name;
    std::wstring command;       // the command line that is started
    std::wstring startRefusal;  // why that line is not started at all; empty when it is
    bool usersProgram = false;  // started with the user's own rights
    std::wstring userRefusal;   // why the user's rights cannot be had; empty when they can
    bool usersEntry = false;    // registered under HKEY_CURRENT_USER
    bool view64 = false;        // the key is in the 64-bit view
    std::wstring key;           // the uninstall key, below its root
    // The install folder, when it exists now and the clean-up rules would let
    // it go once the uninstaller ended; empty otherwise.
    std::wstring installFolder;
};

// The uninstaller, then, once it has ended, its install folder and its key
// where it left them (the folder first: the key goes only with it). A start
// that is refused (a program named by a relative folder, the user's rights
// missing for the user's program) leaves every action out.
RemovalPlan UninstallerPlan(const UninstallerFacts& facts);

}  // namespace RegistryPlans
