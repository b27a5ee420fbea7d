#pragma once
// The program's own answers to the main window's hooks: a new About or
// promotion window for each showing, destroyed after it, and the shell's
// "open" for the product page.

#include "app/MainWindowHooks_win.h"

TMainWindowHooks ProgramDialogHooks();
