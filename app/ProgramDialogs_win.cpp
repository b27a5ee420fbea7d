#include "app/ProgramDialogs_win.h"

TMainWindowHooks ProgramDialogHooks() {
    // The About and promotion windows and the link opener are not part of the
    // program yet; until they are, their commands do nothing.
    return {};
}
