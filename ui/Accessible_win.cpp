/*
 * Lets a control answer a screen reader's WM_GETOBJECT with an IAccessible that speaks for it.
 * AnswerScreenReaders ties a TAccessibleSource to the window through a property and a subclass;
 * the subclass procedure then makes a TAccessible for each request about the client area and
 * passes it out through oleacc. That object holds the source weakly and asks it afresh for texts,
 * states and places, so nothing is cached and a vanished control is reported as disconnected. The
 * kept source is freed when its window is destroyed. Focus and state are read with GetFocus, which
 * ties this work to the control's own thread.
 */
#include "ui/Accessible_win.h"

#include <commctrl.h>
#include <oleacc.h>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace {

// oleacc is no KnownDLL: it comes from the system folder by its full path,
// once, and stays loaded for the program's life.
struct Oleacc {
    using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using AccessibleObjectFromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);

    // Owns the loaded DLL; the two entry points below are valid only as long as it is held.
    UniqueHModule module;
    // Both pointers stay null when the DLL does not load, so callers test the one they need before
    // calling it.
    LresultFromObjectFn lresultFromObject = nullptr;
    AccessibleObjectFromWindowFn accessibleObjectFromWindow = nullptr;

    Oleacc() : module(LoadSystemLibrary(L"oleacc.dll")) {
        if (!module) {
            Logger::Log(L"AnswerScreenReaders: oleacc.dll cannot be loaded");
            return;
        }
        ResolveEntry(module.Get(), L"oleacc.dll", "LresultFromObject", lresultFromObject);
        ResolveEntry(module.Get(), L"oleacc.dll", "AccessibleObjectFromWindow", accessibleObjectFromWindow);
    }
};

// The DLL is loaded at the first question, not at program start. The static is built once, even
// with several threads asking, so a failed load is logged once and not tried again.
const Oleacc& Library() {
    static const Oleacc library;
    return library;
}

// The IAccessible of one control. It holds its source weakly: once the
// control's window is gone, every question answers that the object is.
class TAccessible final : public IAccessible {
public:
    TAccessible(HWND control, std::weak_ptr<TAccessibleSource> source)
        : control_(control), source_(std::move(source)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three ids.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // The caller receives a reference of its own and must release it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone after `delete this`, when
        // references_ can no longer be read.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: readers use the interface's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        // The handle may be dead or reused once the source is gone, so control_ is not touched
        // before this check.
        if (source_.expired()) return RPC_E_DISCONNECTED;
        if (!Library().accessibleObjectFromWindow) return E_FAIL;
        // The client area's parent is the same window taken as a whole, hence control_ with
        // OBJID_WINDOW and not the handle of its parent window.
        return Library().accessibleObjectFromWindow(control_, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                                    reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        // The locked pointer keeps the source alive until the method returns, even if the window
        // lets go of it meanwhile. The other methods that ask the source do the same.
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        *count = source->Children();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        // The parts are simple elements, named by their child ids.
        if (!child) return E_POINTER;
        *child = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Text(child, name, &TAccessibleItem::name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Text(child, value, &TAccessibleItem::value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return Text(child, description, &TAccessibleItem::description);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Text(child, action, &TAccessibleItem::defaultAction);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return Number(child, role, &TAccessibleItem::role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return Number(child, state, &TAccessibleItem::state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return Nothing(help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override { return Nothing(shortcut); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        VariantInit(focus);
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        const long focused = source->Focus();
        // A negative number from Focus() means that the focus is elsewhere; the variant then stays
        // VT_EMPTY. 0 is the control itself and a higher number one of its parts.
        if (focused < 0) return S_FALSE;
        focus->vt = VT_I4;
        focus->lVal = focused;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        VariantInit(selection);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        if (!Valid(*source, child)) return E_INVALIDARG;
        // Only the focus is taken; the parts are chosen by the control's own keys.
        if (flags != SELFLAG_TAKEFOCUS || child.lVal != CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
        SetFocus(control_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        if (!Valid(*source, child)) return E_INVALIDARG;
        // The source gives edges, the caller wants sizes: left 100 and right 180 become left 100
        // and width 80.
        const RECT place = source->Item(child.lVal).place;
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
        if (end) VariantInit(end);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
        if (!hit) return E_POINTER;
        VariantInit(hit);
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        const POINT point{x, y};
        // The parts are tried before the control, whose own rectangle would otherwise claim the
        // point first. Child ids start at 1, and with no parts the loop is skipped. Where parts
        // overlap, the lowest id wins.
        for (long child = 1; child <= source->Children(); ++child) {
            const RECT place = source->Item(child).place;
            if (PtInRect(&place, point)) {
                hit->vt = VT_I4;
                hit->lVal = child;
                return S_OK;
            }
        }
        const RECT self = source->Item(CHILDID_SELF).place;
        if (!PtInRect(&self, point)) return S_FALSE;
        hit->vt = VT_I4;
        hit->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        if (!Valid(*source, child)) return E_INVALIDARG;
        // False from the source, for instance for a disabled control, is reported as having no
        // such action.
        return source->DoDefaultAction(child.lVal) ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that the object can be ended only through Release and never be put on the stack.
    ~TAccessible() = default;

    // Checks the type first, since lVal means something only for VT_I4. Ids run from 0, the
    // control itself, up to Children(): with two parts, 0, 1 and 2 pass and 3 does not.
    static bool Valid(const TAccessibleSource& source, const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal >= 0 && child.lVal <= source.Children();
    }
    static HRESULT Nothing(BSTR* text) {
        if (!text) return E_POINTER;
        *text = nullptr;
        return S_FALSE;
    }
    // Shared by the text getters, which differ only in the field they point to. The output is
    // nulled first, so a failure leaves the caller nothing to free; an empty text is S_FALSE with
    // a null string. A returned BSTR belongs to the caller.
    HRESULT Text(const VARIANT& child, BSTR* text, std::wstring TAccessibleItem::*field) const {
        if (!text) return E_POINTER;
        *text = nullptr;
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        if (!Valid(*source, child)) return E_INVALIDARG;
        const std::wstring value = source->Item(child.lVal).*field;
        if (value.empty()) return S_FALSE;
        *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    // The counterpart of Text for role and state. Zero is a proper answer here, so there is no
    // S_FALSE case.
    HRESULT Number(const VARIANT& child, VARIANT* number, long TAccessibleItem::*field) const {
        if (!number) return E_POINTER;
        VariantInit(number);
        const auto source = source_.lock();
        if (!source) return RPC_E_DISCONNECTED;
        if (!Valid(*source, child)) return E_INVALIDARG;
        number->vt = VT_I4;
        number->lVal = source->Item(child.lVal).*field;
        return S_OK;
    }

    // Starts at 1 for the creator, which gives that reference up in Answer.
    LONG references_ = 1;
    HWND control_;
    std::weak_ptr<TAccessibleSource> source_;
};

// Windows tells subclasses apart by procedure and id together, so setting and removing must use
// the same pair.
constexpr UINT_PTR kSubclassId = 0x51a11;
// Where a control keeps its source, so a second call finds the first.
constexpr wchar_t kSourceProperty[] = L"QuillmereAccessibleSource";

// The subclass procedure. `data` points to the heap-allocated shared_ptr that AnswerScreenReaders
// made, which this procedure frees with the window.
LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* source = reinterpret_cast<std::shared_ptr<TAccessibleSource>*>(data);
    // OBJID_CLIENT is a negative 32-bit number, so lParam is cut to LONG before comparing; in
    // 64-bit code its upper half need not match. Without oleacc the message takes the default
    // path.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT && Library().lresultFromObject) {
        auto* object = new TAccessible(window, *source);
        const LRESULT answer = Library().lresultFromObject(__uuidof(IAccessible), wParam, object);
        // Gives up the creator's reference. oleacc holds its own if the call succeeded; if not,
        // the object ends here.
        object->Release();
        // A negative result is an error code, not an answer; it is logged and the default handling
        // answers instead.
        if (answer >= 0) return answer;
        Logger::Log(L"AnswerScreenReaders: LresultFromObject failed: " + std::to_wstring(answer));
    } else if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets. Subclass and property go before the
        // delete, so neither is left pointing at freed memory, and DefSubclassProc below still
        // passes the message on.
        RemoveWindowSubclass(window, Answer, kSubclassId);
        RemovePropW(window, kSourceProperty);
        delete source;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

std::wstring WindowText(HWND window) {
    // The extra character is room for the terminating null that GetWindowTextW writes; the resize
    // then cuts the string to what was really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    // "&&" shows one "&"; a lone "&" marks the mnemonic and is not spoken.
    std::wstring shown;
    // "&Save && close" becomes "Save & close": each "&" is skipped and the character after it
    // taken as it is, even a second "&". An "&" at the very end has nothing after it and is kept.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A hidden window gets an empty rectangle, so its location reads as zeros and no hit test finds
// it.
RECT ScreenPlace(HWND window) {
    RECT place{};
    if (IsWindowVisible(window)) GetWindowRect(window, &place);
    return place;
}

// What every focusable control of ours says of its state.
long CommonState(HWND window) {
    long state = STATE_SYSTEM_FOCUSABLE;
    if (!IsWindowEnabled(window)) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!IsWindowVisible(window)) state |= STATE_SYSTEM_INVISIBLE;
    // GetFocus sees only the calling thread's windows, so this bit is right only on the thread
    // that made the control.
    if (GetFocus() == window) state |= STATE_SYSTEM_FOCUSED;
    return state;
}

// Source for a control that is one element by itself, a button or a link. The child id is ignored,
// and each call reads the window anew.
class TControlSource : public TAccessibleSource {
public:
    TControlSource(HWND window, long role, std::wstring action, std::wstring name = {})
        : window_(window), role_(role), action_(std::move(action)), name_(std::move(name)) {}
    TAccessibleItem Item(long) const override {
        TAccessibleItem item;
        item.name = WindowText(window_);
        // The given name speaks only when the window has no text of its own.
        if (item.name.empty()) item.name = name_;
        item.role = role_;
        item.state = CommonState(window_);
        if (role_ == ROLE_SYSTEM_LINK) item.state |= STATE_SYSTEM_LINKED;
        item.defaultAction = action_;
        item.place = ScreenPlace(window_);
        return item;
    }
    long Focus() const override { return GetFocus() == window_ ? CHILDID_SELF : -1; }
    bool DoDefaultAction(long) override {
        if (!IsWindowEnabled(window_)) return false;
        // Posted, as the mouse's click is: the reader's call returns before
        // the command's work starts (it may show a window of its own).
        if (role_ != ROLE_SYSTEM_LINK) return PostMessageW(window_, BM_CLICK, 0, 0) != FALSE;
        // BM_CLICK is a button message, so for a link the parent is posted the WM_COMMAND that a
        // clicked static control sends: the id in the low word, STN_CLICKED in the high one.
        const WPARAM command = MAKEWPARAM(GetDlgCtrlID(window_), STN_CLICKED);
        return PostMessageW(GetParent(window_), WM_COMMAND, command, reinterpret_cast<LPARAM>(window_)) != FALSE;
    }

private:
    HWND window_;
    long role_;
    std::wstring action_;
    std::wstring name_;
};

// One check box made of two windows: the name comes from the text beside it, while state, place,
// focus and action come from the box, whichever of the two the source is attached to.
class TCheckBoxSource final : public TAccessibleSource {
public:
    TCheckBoxSource(HWND box, HWND text) : box_(box), text_(text) {}
    TAccessibleItem Item(long) const override {
        TAccessibleItem item;
        item.name = WindowText(text_);
        item.role = ROLE_SYSTEM_CHECKBUTTON;
        item.state = CommonState(box_);
        // Asked on each call, so the default action names what a click would do now: "Uncheck" for
        // a ticked box, "Check" otherwise.
        const bool checked = SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (checked) item.state |= STATE_SYSTEM_CHECKED;
        item.defaultAction = checked ? L"Uncheck" : L"Check";
        item.place = ScreenPlace(box_);
        return item;
    }
    long Focus() const override { return GetFocus() == box_ ? CHILDID_SELF : -1; }
    bool DoDefaultAction(long) override {
        return IsWindowEnabled(box_) && PostMessageW(box_, BM_CLICK, 0, 0) != FALSE;
    }

private:
    HWND box_;
    HWND text_;
};

}  // namespace

// Must run on the thread that owns the control, since SetWindowSubclass does not work across
// threads. A repeated call swaps the source inside the kept shared_ptr, so the pointer held by the
// subclass stays valid. A null control or source does nothing.
void AnswerScreenReaders(HWND control, std::shared_ptr<TAccessibleSource> source) {
    if (!control || !source) return;
    // A second source for one control takes the first one's place.
    if (auto* kept = static_cast<std::shared_ptr<TAccessibleSource>*>(GetPropW(control, kSourceProperty))) {
        *kept = std::move(source);
        return;
    }
    // Property and subclass can carry only a plain pointer, so the shared_ptr itself goes on the
    // heap. From here on it belongs to the window and is deleted in Answer.
    auto* kept = new std::shared_ptr<TAccessibleSource>(std::move(source));
    if (!SetPropW(control, kSourceProperty, kept) ||
        !SetWindowSubclass(control, Answer, kSubclassId, reinterpret_cast<DWORD_PTR>(kept))) {
        // The property may already be set when subclassing fails; it is removed before the delete,
        // or a later call would find a dead pointer.
        RemovePropW(control, kSourceProperty);
        delete kept;
        Logger::Log(L"AnswerScreenReaders: the control cannot be subclassed");
    }
}

// `name` is the fallback for a button without text, such as one that shows only a picture.
std::shared_ptr<TAccessibleSource> PushButtonSource(HWND button, std::wstring name) {
    return std::make_shared<TControlSource>(button, ROLE_SYSTEM_PUSHBUTTON, L"Press", std::move(name));
}

std::shared_ptr<TAccessibleSource> LinkSource(HWND link) {
    return std::make_shared<TControlSource>(link, ROLE_SYSTEM_LINK, L"Jump");
}

std::shared_ptr<TAccessibleSource> CheckBoxSource(HWND box, HWND text) {
    return std::make_shared<TCheckBoxSource>(box, text);
}
