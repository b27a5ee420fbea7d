/*
 * Sets up and drives a list-view control by window messages: the upper methods fill the
 * structures, and the small wrappers at the end send them to `list_`. Attach comes first, since it
 * stores that handle and makes the picture list and the accessibility object, which AddGroups then
 * gives the header texts. A row holds only the address of its TExtension, a picture index, a group
 * id and its state bits. So painting goes from CustomDraw to DrawTexts, which reads the texts back
 * through Entry, and the checks are read from the control, with no copy kept here.
 */
#include "app/ToolbarListView_win.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

#include "system/Logger.h"
#include "ui/PictureIds.h"
#include "ui/ProgramPictures_win.h"

namespace {

// As the small image list's height it also makes a report row at least this tall, which the two
// text lines need: the name from 0, the description from 16 to 32.
constexpr int kPictureSize = 32;
// Where a row's texts go, from the row's top-left corner.
constexpr int kTextLeft = 60;
constexpr int kDescriptionTop = 16;
// Fixed, not taken from the column width given to Attach: the description gets 575 - 60 = 515
// pixels.
constexpr int kDescriptionRight = 575;
constexpr int kDescriptionBottom = 32;

// The system's dialog font face at 8 points, as a fresh canvas has it.
TFontSpec RowFont(bool bold) { return TFontSpec{L"", 8, TFontSpec::Unit::points, bold, false}; }

}  // namespace

// `access_` is null if Attach never ran. The control's window may still hold the accessibility
// object, so its pointer back to this list has to be cleared here.
TToolbarListView::~TToolbarListView() {
    if (access_) access_->Detach();
}

void TToolbarListView::Attach(HWND list, int columnWidth, TFontCache& fonts) {
    list_ = list;
    access_ = std::make_shared<TToolbarListAccess>(*this);
    AnswerScreenReaders(list_, access_);
    const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    SetExtendedStyle(extended);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = columnWidth;
    InsertColumn(0, column);
    images_.Reset(ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR32, 4, 4));
    // Without a picture list the setup goes on: AddDefaultPictures returns at once and AppendIcon
    // answers nothing.
    if (!images_) Logger::Log(L"TToolbarListView.Attach: ImageList_Create fail");
    AddDefaultPictures();
    // The control shares the list (LVS_SHAREIMAGELISTS): this object owns it.
    SetImageList(LVSIL_SMALL, images_.Get());
    SetImageList(LVSIL_NORMAL, images_.Get());
    nameFont_ = fonts.Get(RowFont(true));
    descriptionFont_ = fonts.Get(RowFont(false));
}

// The kinds' pictures at indices 0 to 4 whatever happens: a picture that is
// missing leaves an empty place, so the indices of the others hold.
void TToolbarListView::AddDefaultPictures() {
    if (!images_) return;
    for (int id : {QM_PICTURE_LIST_CHROME, QM_PICTURE_LIST_FIREFOX, QM_PICTURE_LIST_PROGRAM, QM_PICTURE_LIST_IE,
                   QM_PICTURE_LIST_EDGE}) {
        UniqueBitmap picture = LoadProgramPicture(id);
        if (!picture) {
            Logger::Log(L"TToolbarListView.Attach: no list picture " + std::to_wstring(id));
            ScreenDc screen;
            picture.Reset(CreateCompatibleBitmap(screen.Get(), kPictureSize, kPictureSize));
        }
        if (ImageList_Add(images_.Get(), picture.Get(), nullptr) < 0)
            Logger::Log(L"TToolbarListView.Attach: ImageList_Add fail " + std::to_wstring(id));
    }
}

void TToolbarListView::AddGroups(const std::function<std::wstring(const ListGroup&)>& header) {
    if (!EnableGroupView(true)) Logger::Log(L"TToolbarListView.AddGroups: no group view");
    std::map<int, std::wstring> headers;
    for (const ListGroup& group : ListGroups()) {
        std::wstring text = header(group);
        // Recorded before the control is asked, so a group it refuses still has its header for
        // screen readers.
        headers[group.id] = text;
        LVGROUP item{};
        // Up to uAlign: the size every version of the common controls knows.
        item.cbSize = static_cast<UINT>(offsetof(LVGROUP, uAlign) + sizeof(item.uAlign));
        item.mask = LVGF_HEADER | LVGF_GROUPID | LVGF_ALIGN | LVGF_STATE;
        item.pszHeader = text.data();
        item.iGroupId = group.id;
        item.uAlign = LVGA_HEADER_LEFT;
        item.stateMask = LVGS_NORMAL;
        item.state = LVGS_NORMAL;
        if (InsertGroup(item) < 0)
            Logger::Log(L"TToolbarListView.AddGroups: LVM_INSERTGROUP fail " + text);
    }
    if (access_) access_->SetHeaders(std::move(headers));
}

void TToolbarListView::BeginUpdate() { SetRedraw(false); }

// Changes made while redrawing was off have not been painted, so the whole client area is
// invalidated. Pairs are not counted: in nested ones the first EndUpdate turns painting on again.
void TToolbarListView::EndUpdate() {
    SetRedraw(true);
    InvalidateRect(list_, nullptr, TRUE);
}

// Only the rows go; the groups and the pictures in `images_` stay.
void TToolbarListView::Clear() { DeleteAllItems(); }

// The row keeps the address of `entry`, which must therefore stay alive and in place until the row
// is removed. Picture 0 holds until SetItemPlan sets the planned one.
int TToolbarListView::AddItem(TExtension& entry) {
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    // Indices start at 0, so the count is the first free one: with three rows the new one gets 3.
    item.iItem = Count();
    item.iImage = 0;
    item.lParam = reinterpret_cast<LPARAM>(&entry);
    const int index = InsertItem(item);
    if (index < 0) throw std::runtime_error("The toolbar list refused an item.");
    return index;
}

// The image list makes its own copy, so `icon` remains the caller's. After the five default
// pictures the first icon gets index 5. A missing icon is not logged, a refused one is.
std::optional<int> TToolbarListView::AppendIcon(HICON icon) {
    if (!images_ || !icon) return std::nullopt;
    const int index = ImageList_AddIcon(images_.Get(), icon);
    if (index < 0) {
        Logger::Log(L"TToolbarListView: an entry's icon could not be added to the list");
        return std::nullopt;
    }
    return index;
}

// The mask names only picture and group, so the entry's address and the check stay. The group is
// found by its id, not by its position.
void TToolbarListView::SetItemPlan(int index, const PlannedItem& plan) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_GROUPID;
    item.iItem = index;
    item.iImage = plan.imageIndex;
    item.iGroupId = plan.groupId;
    SetItem(item);
}

int TToolbarListView::Count() const { return GetItemCount(); }

bool TToolbarListView::Checked(int index) const {
    // The check box is a state image number in bits 12 to 15: 1 is unchecked, 2 checked, so a
    // checked row gives 0x2000 once selection and focus are masked off.
    return (GetItemState(index, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void TToolbarListView::SetChecked(int index, bool checked) {
    LVITEMW item{};
    // Limits the change to the check box; the row's selection and focus stay as they are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SetItemState(index, item);
}

bool TToolbarListView::AnyChecked() const {
    for (int i = 0, count = Count(); i < count; ++i) {
        if (Checked(i)) return true;
    }
    return false;
}

std::optional<int> TToolbarListView::Selected() const {
    // The search begins after the given index, so -1 includes row 0.
    const int index = GetNextItem(-1, LVNI_SELECTED);
    if (index < 0) return std::nullopt;
    return index;
}

std::optional<int> TToolbarListView::Focused() const {
    // Focus and selection are separate states, so this row need not be a selected one.
    const int index = GetNextItem(-1, LVNI_FOCUSED);
    if (index < 0) return std::nullopt;
    return index;
}

// Null when the control does not give the item, so callers test the result before using it.
TExtension* TToolbarListView::Entry(int index) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!GetItem(item)) return nullptr;
    return reinterpret_cast<TExtension*>(item.lParam);
}

// Each answer asks the control for the next stage: first a notice for each row, then one after
// that row is painted. If either request were left out, the post-paint stage would not come and
// the rows would show no texts.
LRESULT TToolbarListView::CustomDraw(NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        // The control paints the row first: background, selection, grid
        // lines, check box and picture.
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYPOSTPAINT;
        case CDDS_ITEMPOSTPAINT:
            DrawTexts(draw.nmcd.hdc, static_cast<int>(draw.nmcd.dwItemSpec));
            return CDRF_SKIPDEFAULT;
        default: return CDRF_DODEFAULT;
    }
}

// The texts go onto a copy of the painted row, which then replaces the row
// in one piece.
void TToolbarListView::DrawTexts(HDC target, int index) const {
    const TExtension* entry = Entry(index);
    if (!entry) return;
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    if (!GetItemRect(index, row)) return;
    const int width = row.right - row.left, height = row.bottom - row.top;
    if (width <= 0 || height <= 0) return;
    UniqueMemoryDc canvas(CreateCompatibleDC(target));
    // Made from `target`, because a fresh memory DC holds a monochrome bitmap and one compatible
    // with it would lose the colours.
    UniqueBitmap bitmap(CreateCompatibleBitmap(target, width, height));
    if (!canvas || !bitmap) {
        Logger::Log(L"TToolbarListView.CustomDraw: no off-screen bitmap");
        return;
    }
    // Declared after the canvas and the bitmap, so it ends before them; GDI does not delete a
    // bitmap that is still selected.
    SelectScope selectedBitmap(canvas.Get(), bitmap.Get());
    // The copy back covers the whole row, so without this the selection, check box and picture
    // would be overwritten.
    BitBlt(canvas.Get(), 0, 0, width, height, target, row.left, row.top, SRCCOPY);
    // Keeps the letters from painting background boxes over a selected row.
    SetBkMode(canvas.Get(), TRANSPARENT);
    SetTextColor(canvas.Get(), GetSysColor(COLOR_WINDOWTEXT));
    {
        SelectScope font(canvas.Get(), nameFont_ ? HGDIOBJ{nameFont_} : GetStockObject(DEFAULT_GUI_FONT));
        TextOutW(canvas.Get(), kTextLeft, 0, entry->Name.c_str(), static_cast<int>(entry->Name.size()));
    }
    if (!entry->Description().empty()) {
        SelectScope font(canvas.Get(), descriptionFont_ ? HGDIOBJ{descriptionFont_} : GetStockObject(DEFAULT_GUI_FONT));
        // Canvas coordinates, with the row's corner at 0, 0. A longer text ends in an ellipsis,
        // and an ampersand is shown as it stands.
        RECT box{kTextLeft, kDescriptionTop, kDescriptionRight, kDescriptionBottom};
        std::wstring text = entry->Description();
        DrawTextW(canvas.Get(), text.data(), static_cast<int>(text.size()), &box,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
    BitBlt(target, row.left, row.top, width, height, canvas.Get(), 0, 0, SRCCOPY);
}

void TToolbarListView::SetExtendedStyle(DWORD style) const {
    // The same bits are mask and value, so the named styles are switched on and the others kept; a
    // style cannot be cleared this way.
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, style, style);
}

int TToolbarListView::InsertColumn(int index, const LVCOLUMNW& column) const {
    return static_cast<int>(SendMessageW(list_, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column)));
}

void TToolbarListView::SetImageList(int which, HIMAGELIST images) const {
    SendMessageW(list_, LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(images));
}

// The control answers -1 when it has no group view.
bool TToolbarListView::EnableGroupView(bool enable) const {
    // 0 means the view was already in that state and 1 that it changed, so both count as success.
    return SendMessageW(list_, LVM_ENABLEGROUPVIEW, enable ? TRUE : FALSE, 0) >= 0;
}

// At the end; the group's index, or -1.
int TToolbarListView::InsertGroup(LVGROUP& group) const {
    return static_cast<int>(
        SendMessageW(list_, LVM_INSERTGROUP, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&group)));
}

void TToolbarListView::SetRedraw(bool redraw) const { SendMessageW(list_, WM_SETREDRAW, redraw ? TRUE : FALSE, 0); }

void TToolbarListView::DeleteAllItems() const { SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0); }

int TToolbarListView::InsertItem(const LVITEMW& item) const {
    // The position comes from `item.iItem`; the message's own index parameter has to be 0.
    return static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void TToolbarListView::SetItem(const LVITEMW& item) const {
    SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

bool TToolbarListView::GetItem(LVITEMW& item) const {
    // The control fills in only what `item.mask` names, so mask and `iItem` are set before the
    // call.
    return SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE;
}

int TToolbarListView::GetItemCount() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

UINT TToolbarListView::GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, index, mask));
}

void TToolbarListView::SetItemState(int index, const LVITEMW& item) const {
    SendMessageW(list_, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

int TToolbarListView::GetNextItem(int start, UINT flags) const {
    return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}

// `rect.left` says which part (LVIR_BOUNDS and the others).
bool TToolbarListView::GetItemRect(int index, RECT& rect) const {
    return SendMessageW(list_, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)) != FALSE;
}
