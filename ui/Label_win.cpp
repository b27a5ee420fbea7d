/*
 * Creates text controls and paints them when their window is asked to. Add makes the control,
 * gives it a font, sizes it and files it by ID; SetText and Draw find it again by that ID. The
 * current text lives in the control and not in the stored description, so measuring and drawing
 * both read it back from there. Draw fills the whole box with the parent's picture before it
 * writes, which also wipes the previous text.
 */
#include "ui/Label_win.h"

#include <algorithm>

#include "system/Handles_win.h"
#include "ui/Accessible_win.h"
#include "ui/TextSize_win.h"

namespace {

constexpr COLORREF kDisabledText = RGB(160, 160, 160);

UINT TextFormat(const TLabelSpec& spec) {
    // DT_NOPREFIX shows an ampersand as itself; otherwise it would underline the next letter.
    UINT format = DT_NOPREFIX;
    format |= spec.wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    switch (spec.align) {
        case TLabelSpec::Align::left: format |= DT_LEFT; break;
        case TLabelSpec::Align::centre: format |= DT_CENTER; break;
        case TLabelSpec::Align::right: format |= DT_RIGHT; break;
    }
    // One line centres itself; wrapped text is moved down by hand in Draw.
    if (spec.centreVertically && !spec.wordWrap) format |= DT_VCENTER;
    return format;
}

std::wstring WindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    // The extra place takes the terminating null that GetWindowTextW writes. The resize after it
    // drops that place and any surplus, as the length asked for beforehand may be larger than the
    // real one.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// The part of the parent's picture that lies under `area` (in the control's
// coordinates, the control at `origin` of the parent).
void PaintBackground(HDC dc, const RECT& area, POINT origin, HBITMAP background) {
    if (!background) {
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (!source) return;
    SelectScope selected(source.Get(), background);
    // For a control at (28, 60) of the parent, its corner (0, 0) takes the picture's pixel (28,
    // 60). The picture must therefore match the parent's client area pixel for pixel.
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source.Get(),
           origin.x + area.left, origin.y + area.top, SRCCOPY);
}

}  // namespace

HWND TLabels::Add(HWND parent, const TLabelSpec& spec, TFontCache& fonts) {
    // Clipped by the siblings made before it: its box may reach under a
    // picture beside it, where it would paint the background over the picture.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_OWNERDRAW;
    // Without SS_NOTIFY a STATIC control lets the mouse through to its parent and reports no
    // clicks.
    if (spec.link) style |= SS_NOTIFY;
    // A size of 0 means "follow the text", so the control starts at one pixel and FitToText gives
    // it the real size.
    HWND control = CreateWindowExW(0, L"STATIC", spec.text.c_str(), style, spec.x, spec.y, std::max(spec.width, 1),
                                   std::max(spec.height, 1), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (!control) return nullptr;
    Entry entry{spec, fonts.Get(spec.font), control};
    if (entry.font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(entry.font), FALSE);
    FitToText(entry);
    // IDs must be unique within a window: a repeated one replaces the earlier entry, and Draw then
    // declines the earlier control.
    labels_[spec.id] = entry;
    if (spec.link) AnswerScreenReaders(control, LinkSource(control));
    return control;
}

void TLabels::FitToText(Entry& entry) const {
    if (entry.spec.width > 0 && entry.spec.height > 0) return;
    // A label is transparent, so room for glyphs that reach past their
    // advance costs nothing and keeps them whole.
    const SIZE size = TextSize(entry.font, WindowText(entry.control), TTextMargin{.overhang = true},
                               entry.spec.wordWrap ? std::optional<int>(entry.spec.width) : std::nullopt);
    // Each side is settled on its own: a width of 300 with a height of 0 keeps the 300 and takes
    // the measured height.
    const int width = entry.spec.width > 0 ? entry.spec.width : std::max<int>(size.cx, 1);
    const int height = entry.spec.height > 0 ? entry.spec.height : std::max<int>(size.cy, 1);
    SetWindowPos(entry.control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TLabels::SetText(HWND parent, int id, const std::wstring& text) {
    auto found = labels_.find(id);
    if (found == labels_.end()) return false;
    Entry& entry = found->second;
    // The old rectangle has to be read before the text changes, because FitToText may resize the
    // control.
    RECT before{};
    GetWindowRect(entry.control, &before);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&before), 2);
    SetWindowTextW(entry.control, text.c_str());
    FitToText(entry);
    // A label that shrank leaves its old place to the parent's picture.
    InvalidateRect(parent, &before, FALSE);
    InvalidateRect(entry.control, nullptr, FALSE);
    return true;
}

bool TLabels::IsLink(HWND control) const {
    return std::any_of(labels_.begin(), labels_.end(),
                       [control](const auto& item) { return item.second.control == control && item.second.spec.link; });
}

bool TLabels::Draw(const DRAWITEMSTRUCT& item, HBITMAP background) const {
    if (item.CtlType != ODT_STATIC) return false;
    auto found = labels_.find(static_cast<int>(item.CtlID));
    if (found == labels_.end() || found->second.control != item.hwndItem) return false;
    const Entry& entry = found->second;

    POINT origin{0, 0};
    MapWindowPoints(item.hwndItem, GetParent(item.hwndItem), &origin, 1);
    PaintBackground(item.hDC, item.rcItem, origin, background);

    const std::wstring text = WindowText(item.hwndItem);
    // An empty label still has its background painted, so it counts as drawn.
    if (text.empty()) return true;
    SelectScope selected(item.hDC, entry.font ? static_cast<HGDIOBJ>(entry.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, IsWindowEnabled(item.hwndItem) ? entry.spec.colour : kDisabledText);
    RECT box = item.rcItem;
    const UINT format = TextFormat(entry.spec);
    if (entry.spec.centreVertically && entry.spec.wordWrap) {
        // DT_CALCRECT draws nothing and changes the rectangle it is given, so it works on a copy
        // and the box stays intact.
        RECT measured = box;
        DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
        // In a box 80 high, wrapped text 32 high leaves 48 to spare and starts 24 lower. Text
        // taller than the box starts at its top, so the beginning stays visible.
        const int spare = (box.bottom - box.top) - (measured.bottom - measured.top);
        if (spare > 0) box.top += spare / 2;
    }
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &box, format);
    return true;
}
