#pragma once
// Libraries of Windows' own that are not KnownDLLs, loaded by name at run time
// from the system folder alone. The loader looks for a library named without a
// path in the program's folder first, so an elevated program started from a
// downloads folder would load a planted copy lying beside it; neither the
// program's folder nor the current one is ever searched here.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"
#include "system/Logger.h"

// The system folder (GetSystemDirectory: for a 32-bit process on 64-bit
// Windows, the name under which the system shows it its 32-bit folder);
// empty when it cannot be told.
std::wstring SystemFolder();

// The library from the system folder (for a 32-bit process on 64-bit Windows,
// the folder the system maps to its 32-bit libraries), with the libraries it
// needs in turn searched there first too; none when it cannot be loaded.
UniqueHModule LoadSystemLibrary(const std::wstring& name);

// Makes the system folder the only place later loads by name search, where the
// system can (Windows 8, and Vista and 7 with their loader update); elsewhere
// (Windows XP) it does nothing and says so with false. The programs call it
// first thing.
bool RestrictDllSearchToSystemFolder();

// An entry point of a loaded library as the function type it has, or null.
template <typename Fn>
Fn ProcAddressOf(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looks up one entry point for a table of them; a missing one is logged under
// the library's name, so an incomplete library says what it lacks.
template <typename Fn>
bool ResolveEntry(HMODULE module, const wchar_t* library, const char* name, Fn& entry) {
    entry = ProcAddressOf<Fn>(module, name);
    if (!entry) Logger::Log(std::wstring(library) + L" has no " + std::wstring(name, name + std::char_traits<char>::length(name)));
    return entry != nullptr;
}
