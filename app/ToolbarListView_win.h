#pragma once
// The toolbar list control of the main window: one 575-pixel column, check
// boxes, groups by kind, and `ImageList1` of 32 by 32 pictures whose first
// five are the kinds' default pictures. Each item points at the catalogue
// entry it shows and owns nothing; the item has no text of its own, its name
// and description are drawn over the row once the control has painted it.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ListPlan.h"
#include "catalogue/Extensions_win.h"
#include "system/Handles_win.h"

class TToolbarListView {
public:
    TToolbarListView() = default;
    TToolbarListView(const TToolbarListView&) = delete;
    TToolbarListView& operator=(const TToolbarListView&) = delete;

    // Takes the report-view control the main window made: its image lists
    // and the fonts of the rows' texts.
    void Attach(HWND list);
    // Its groups in display order, each with the header `header` gives it.
    void AddGroups(const std::function<std::wstring(const ListGroup&)>& header);
    HWND Handle() const noexcept { return list_; }

    // Between the two the control does not repaint.
    void BeginUpdate();
    void EndUpdate();

    void Clear();
    // A new unchecked item at the end, showing `entry`, with picture 0; its index.
    int AddItem(TExtension& entry);
    // Appends the icon to ImageList1; its index there, nothing when the list refused it.
    std::optional<int> AppendIcon(HICON icon);
    void SetItemPlan(int index, const PlannedItem& plan);

    int Count() const;
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    bool AnyChecked() const;
    // The first selected item, and the item with the keyboard focus.
    std::optional<int> Selected() const;
    std::optional<int> Focused() const;
    TExtension* Entry(int index) const;

    // The control's custom drawing: the name in bold and the description
    // under it, over a copy of the painted row. Answers the notification.
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) const;

private:
    void AddDefaultPictures();
    void DrawTexts(HDC target, int item) const;

    HWND list_ = nullptr;
    UniqueImageList images_;
    UniqueFont nameFont_;
    UniqueFont descriptionFont_;
};
