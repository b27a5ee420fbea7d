/*
 * Publishes the newest pair of dialogs through one pointer; the destructor clears it only while it
 * still names this object, so an older pair cannot unregister a newer one.
 */
#include "app/SharedDialogs_win.h"

namespace {
TSharedDialogs* current = nullptr;
}  // namespace

TSharedDialogs::TSharedDialogs(const TLanguageFile& language, HWND mainWindow)
    : information_(std::make_unique<TForm2a>(language, mainWindow)),
      confirmation_(std::make_unique<TForm2b>(language, mainWindow)) {
    current = this;
}

TSharedDialogs::~TSharedDialogs() {
    if (current == this) current = nullptr;
}

TSharedDialogs* SharedDialogs() noexcept { return current; }
