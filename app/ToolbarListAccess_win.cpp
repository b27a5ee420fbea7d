/*
 * Answers accessibility queries about the toolbar list by reading the live control at each call,
 * so no copy of the rows can go stale. Child ids start at 1, with CHILDID_SELF (0) for the list
 * itself, while the list's indexes start at 0, so each method converts between them. Without a
 * list they report no children, an empty item, no focus and no action.
 */
#include "app/ToolbarListAccess_win.h"

#include <oleacc.h>

#include "app/ListPlan.h"
#include "app/ToolbarListView_win.h"

long TToolbarListAccess::Children() const { return list_ ? list_->Count() : 0; }

TAccessibleItem TToolbarListAccess::Item(long child) const {
    TAccessibleItem item;
    if (!list_) return item;
    const HWND control = list_->Handle();
    const bool focused = GetFocus() == control;
    if (child == CHILDID_SELF) {
        const HWND named = nameLabel_ ? nameLabel_ : control;
        // One extra character makes room for the terminating null; the resize below cuts to the
        // length copied. A 5-letter label uses a buffer of 6 and ends as 5.
        std::wstring name(static_cast<std::size_t>(GetWindowTextLengthW(named)) + 1, L'\0');
        name.resize(static_cast<std::size_t>(GetWindowTextW(named, name.data(), static_cast<int>(name.size()))));
        item.name = name;
        item.role = ROLE_SYSTEM_LIST;
        item.state = STATE_SYSTEM_FOCUSABLE | (focused ? STATE_SYSTEM_FOCUSED : 0) |
                     (IsWindowEnabled(control) ? 0 : STATE_SYSTEM_UNAVAILABLE);
        if (IsWindowVisible(control)) GetWindowRect(control, &item.place);
        return item;
    }
    const int index = static_cast<int>(child - 1);
    const TExtension* entry = list_->Entry(index);
    item.role = ROLE_SYSTEM_LISTITEM;
    item.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (list_->Checked(index)) item.state |= STATE_SYSTEM_CHECKED;
    if (list_->Selected() == index) item.state |= STATE_SYSTEM_SELECTED;
    if (focused && list_->Focused() == index) item.state |= STATE_SYSTEM_FOCUSED;
    // Names what DoDefaultAction would do now, so it is the opposite of the current check state.
    item.defaultAction = list_->Checked(index) ? L"Uncheck" : L"Check";
    if (entry) {
        item.name = entry->Name;
        item.description = entry->Description();
        // PlanItem is asked only for the group here, so no icon is passed. A group without a
        // header leaves `value` unset.
        const auto header = headers_.find(PlanItem(entry->ExtensionType, std::nullopt).groupId);
        if (header != headers_.end()) item.value = header->second;
    }
    RECT row{};
    if (list_->GetItemRect(index, row)) {
        // The row's rectangle is in client coordinates; its two corners are converted as two
        // points, and the null target means the screen.
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&row), 2);
        item.place = row;
    }
    return item;
}

long TToolbarListAccess::Focus() const {
    // -1 means the focus is elsewhere; a focused list without a focused row reports itself, and
    // row 0 is reported as child 1.
    if (!list_ || GetFocus() != list_->Handle()) return -1;
    const std::optional<int> focused = list_->Focused();
    return focused ? *focused + 1 : CHILDID_SELF;
}

bool TToolbarListAccess::DoDefaultAction(long child) {
    if (!list_ || child == CHILDID_SELF || !IsWindowEnabled(list_->Handle())) return false;
    // The check box toggles as Space toggles it: the list tells its window
    // of the change as it does for a click.
    const int index = static_cast<int>(child - 1);
    list_->SetChecked(index, !list_->Checked(index));
    return true;
}
