/*
 * Fetches one IAccessible when built and answers every later query from it. Role and State go
 * through Number, while Name, Description and Value go through Text; both helpers pack the child
 * id into a VARIANT with Child and call the getter they are given as a member pointer. Trouble
 * comes back as a value, not an exception: -1 for a number, an empty string for text.
 */
#pragma once
// A window's client object read as a screen reader reads it: through oleacc
// (AccessibleObjectFromWindow, AccessibleChildren), from this process or
// another one.

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "system/ComPtr_win.h"

class AccessibleReader {
public:
    explicit AccessibleReader(HWND window) {
        if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(object_.Put())))) {
            object_.Reset();
        }
    }
    bool Ok() const { return static_cast<bool>(object_); }

    long ChildCount() const {
        // Stays -1 without an object, which a test can tell from 0, an object with no children.
        // ChildIds returns an empty list for both.
        long count = -1;
        if (object_) object_.Get()->get_accChildCount(&count);
        return count;
    }
    // The children's ids as AccessibleChildren gives them (simple elements only).
    std::vector<long> ChildIds() const {
        std::vector<long> ids;
        const long count = ChildCount();
        if (count <= 0) return ids;
        std::vector<VARIANT> children(static_cast<size_t>(count));
        LONG got = 0;
        if (FAILED(AccessibleChildren(object_.Get(), 0, count, children.data(), &got))) return ids;
        // Fewer entries than asked for may be filled, so got is the bound. A child that is an
        // object of its own is not VT_I4 and is left out, but its entry is still cleared to
        // release the reference.
        for (LONG i = 0; i < got; ++i) {
            if (children[static_cast<size_t>(i)].vt == VT_I4) ids.push_back(children[static_cast<size_t>(i)].lVal);
            VariantClear(&children[static_cast<size_t>(i)]);
        }
        return ids;
    }
    long Role(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accRole, child); }
    long State(long child = CHILDID_SELF) const { return Number(&IAccessible::get_accState, child); }
    std::wstring Name(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accName, child); }
    std::wstring Description(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accDescription, child); }
    std::wstring Value(long child = CHILDID_SELF) const { return Text(&IAccessible::get_accValue, child); }
    HRESULT DoDefaultAction(long child = CHILDID_SELF) const {
        return object_ ? object_.Get()->accDoDefaultAction(Child(child)) : E_FAIL;
    }

private:
    static VARIANT Child(long child) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = child;
        return id;
    }
    long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, VARIANT*), long child) const {
        VARIANT value;
        VariantInit(&value);
        if (!object_ || FAILED((object_.Get()->*read)(Child(child), &value)) || value.vt != VT_I4) return -1;
        return value.lVal;
    }
    std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, BSTR*), long child) const {
        BSTR text = nullptr;
        // A getter may succeed and still give no string, so null is tested apart from FAILED.
        if (!object_ || FAILED((object_.Get()->*read)(Child(child), &text)) || !text) return {};
        // The length comes from the BSTR itself, and the copy is made before the string is freed.
        std::wstring result(text, SysStringLen(text));
        SysFreeString(text);
        return result;
    }

    ComPtr<IAccessible> object_;
};
