#pragma once
// The toolbar list control of the main window: one 575-pixel column, check
// boxes, groups by kind, and `ImageList1` of 32 by 32 pictures whose first
// five are the kinds' default pictures. Each item points at the catalogue
// entry it shows and owns nothing; the item has no text of its own, its name
// and description are drawn over the row once the control has painted it.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ListPlan.h"
#include "app/ToolbarListAccess_win.h"
#include "catalogue/Extensions_win.h"
#include "system/Handles_win.h"
#include "ui/FontCache_win.h"

class TToolbarListView {
public:
    TToolbarListView() = default;
    ~TToolbarListView();
    TToolbarListView(const TToolbarListView&) = delete;
    TToolbarListView& operator=(const TToolbarListView&) = delete;

    // The control's window styles, for the window that makes it: a report
    // view without header whose image lists stay this object's.
    static constexpr DWORD kStyle =
        WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
    static constexpr DWORD kExStyle = WS_EX_CLIENTEDGE;

    // Takes the control the main window made (with the styles above) and sets
    // it up: check boxes, grid lines, whole-row selection, its one column
    // `columnWidth` pixels wide, its image lists and the fonts of the rows'
    // texts, taken from `fonts` (the window's, which outlives the list).
    void Attach(HWND list, int columnWidth, TFontCache& fonts);
    // For screen readers, the list is named by the text of `label` (its caption).
    void NameAfter(HWND label) {
        if (access_) access_->SetNameLabel(label);
    }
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
    // The row's rectangle in the control's client area.
    bool GetItemRect(int index, RECT& rect) const;

    // The control's custom drawing: the name in bold and the description
    // under it, over a copy of the painted row. Answers the notification.
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) const;

private:
    void AddDefaultPictures();
    void DrawTexts(HDC target, int item) const;

    // One list message each; their answers as the control gives them.
    void SetExtendedStyle(DWORD style) const;
    int InsertColumn(int index, const LVCOLUMNW& column) const;
    void SetImageList(int which, HIMAGELIST images) const;
    bool EnableGroupView(bool enable) const;
    int InsertGroup(LVGROUP& group) const;
    void SetRedraw(bool redraw) const;
    void DeleteAllItems() const;
    int InsertItem(const LVITEMW& item) const;
    void SetItem(const LVITEMW& item) const;
    bool GetItem(LVITEMW& item) const;
    int GetItemCount() const;
    UINT GetItemState(int index, UINT mask) const;
    void SetItemState(int index, const LVITEMW& item) const;
    int GetNextItem(int start, UINT flags) const;

    HWND list_ = nullptr;
    // What screen readers hear of the list; shared with the control's window,
    // which may outlive this object by a moment.
    std::shared_ptr<TToolbarListAccess> access_;
    UniqueImageList images_;
    // Borrowed from the window's font cache.
    HFONT nameFont_ = nullptr;
    HFONT descriptionFont_ = nullptr;
};
