#pragma once
// What a screen reader hears of the program's own controls. The picture
// buttons, the links, the check box and the toolbar list are drawn by the
// program, so the system can tell neither their roles nor (for the list's
// rows) their texts. Each such control answers WM_GETOBJECT (OBJID_CLIENT)
// with an IAccessible of ours that reads a TAccessibleSource: the control
// itself as child 0, its parts (the list's rows) as children 1..n. Nothing
// here depends on the system's list-view proxy or on annotations.

#include <windows.h>

#include <memory>
#include <string>

// One accessible thing: the control, or one of its parts.
struct TAccessibleItem {
    std::wstring name;
    std::wstring description;
    // The list's rows carry their group here: the one property a list item
    // does not otherwise use.
    std::wstring value;
    std::wstring defaultAction;
    long role = 0;   // ROLE_SYSTEM_*
    long state = 0;  // STATE_SYSTEM_*
    RECT place{};    // in screen coordinates; empty when not shown
};

class TAccessibleSource {
public:
    virtual ~TAccessibleSource() = default;
    // child 0 is the control itself, 1..Children() its parts.
    virtual TAccessibleItem Item(long child) const = 0;
    virtual long Children() const { return 0; }
    // The child with the keyboard focus (0: the control itself), -1 when the
    // focus is elsewhere.
    virtual long Focus() const { return -1; }
    // Does what the item's default action says; false when it has none.
    virtual bool DoDefaultAction(long /*child*/) { return false; }
};

// From now until the control's window is destroyed, screen readers asking
// `control` for its client object get one reading `source`. Objects a reader
// still holds after that answer that they are gone.
void AnswerScreenReaders(HWND control, std::shared_ptr<TAccessibleSource> source);

// The usual sources.
// A push button named by its window text, or by `name` when it shows none (a
// picture alone); "unavailable" while disabled.
std::shared_ptr<TAccessibleSource> PushButtonSource(HWND button, std::wstring name = {});
// A link named by its window text; its default action sends the click
// (STN_CLICKED) to its parent, as the mouse does.
std::shared_ptr<TAccessibleSource> LinkSource(HWND link);
// A check box (a BUTTON with BS_AUTOCHECKBOX) named by the text of `text`
// (its own, or the label beside it), with its state; its default action
// toggles it as a click does.
std::shared_ptr<TAccessibleSource> CheckBoxSource(HWND box, HWND text);
