// The demo machine's toolbars' uninstaller: it shows nothing, changes
// nothing and ends at once with success, as a silent uninstaller that has
// done its work would. Quillmere then cleans up after it as after any other.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
