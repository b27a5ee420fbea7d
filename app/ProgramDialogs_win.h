#pragma once
// The program's own answers to the main window's hooks: the About and
// promotion windows and the shell's "open" for the product page.

#include "app/MainWindowHooks_win.h"

TMainWindowHooks ProgramDialogHooks();
