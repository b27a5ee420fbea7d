// The demo machine's toolbars' uninstaller: it shows nothing and, as a real
// uninstaller does once its files are gone, takes its own registration out of
// the user's list of installed programs, then ends with success. Quillmere
// cleans up after it as after any other.
//
//   demo_uninstaller.exe [/S] NAME   NAME: its key below the user's Uninstall key

#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return 1;
    const std::wstring name = count > 1 ? arguments[count - 1] : L"";
    LocalFree(arguments);
    // Its own key only: one name, never a path.
    if (name.empty() || name == L"/S" || name.find_first_of(L"\\/") != std::wstring::npos) return 0;
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    return 0;
}
