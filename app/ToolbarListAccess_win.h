#pragma once
// What a screen reader hears of the toolbar list: a list named by its
// caption, whose children are its rows, each named by its entry's name,
// described by its description, checked or not, with its group (by the
// entry's kind, so it holds where the control shows no groups) as its value.
// The rows are only painted, so the system's own list object could tell none
// of this.

#include <windows.h>

#include <map>
#include <string>

#include "ui/Accessible_win.h"

class TToolbarListView;

class TToolbarListAccess final : public TAccessibleSource {
public:
    explicit TToolbarListAccess(TToolbarListView& list) : list_(&list) {}
    // The label whose text names the list (its caption).
    void SetNameLabel(HWND label) noexcept { nameLabel_ = label; }
    // The groups' header texts by group id.
    void SetHeaders(std::map<int, std::wstring> headers) { headers_ = std::move(headers); }
    // The list object goes before its control's window: from then on the
    // rows are gone for a reader too.
    void Detach() noexcept { list_ = nullptr; }

    TAccessibleItem Item(long child) const override;
    long Children() const override;
    long Focus() const override;
    bool DoDefaultAction(long child) override;

private:
    TToolbarListView* list_;
    HWND nameLabel_ = nullptr;
    std::map<int, std::wstring> headers_;
};
