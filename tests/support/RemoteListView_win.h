#pragma once
// A list-view control of another process, read as a user's tools read it:
// messages that carry a structure get one in the other process's memory,
// read back after the answer. Both processes have the same bitness.

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <stdexcept>

#include "system/Handles_win.h"

class RemoteListView {
public:
    explicit RemoteListView(HWND list) : list_(list) {
        DWORD process = 0;
        GetWindowThreadProcessId(list, &process);
        process_.Reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process));
        if (!process_) throw std::runtime_error("the list's process cannot be opened");
        memory_ = VirtualAllocEx(process_.Get(), nullptr, kSize, MEM_COMMIT, PAGE_READWRITE);
        if (!memory_) throw std::runtime_error("no memory in the list's process");
    }
    ~RemoteListView() { VirtualFreeEx(process_.Get(), memory_, 0, MEM_RELEASE); }
    RemoteListView(const RemoteListView&) = delete;
    RemoteListView& operator=(const RemoteListView&) = delete;

    int Count() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

    bool Checked(int index) const {
        const auto state = static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK));
        return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    }
    bool IsSelected(int index) const {
        return (SendMessageW(list_, LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    }

    struct Item {
        int image = -99;
        int group = -99;
        bool hasData = false;
        bool hasText = false;
    };
    // The item's picture, group and data as the control holds them (junk in
    // what the control does not fill).
    Item Get(int index) const {
        wchar_t* text = reinterpret_cast<wchar_t*>(static_cast<char*>(memory_) + sizeof(LVITEMW));
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_GROUPID | LVIF_PARAM | LVIF_TEXT;
        item.iItem = index;
        item.iImage = -99;
        item.iGroupId = -99;
        item.pszText = text;
        item.cchTextMax = 64;
        const wchar_t junk[2] = {L'#', 0};
        Write(item);
        WriteProcessMemory(process_.Get(), text, junk, sizeof(junk), nullptr);
        if (!SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_))) return {};
        Read(item);
        wchar_t first[2] = {};
        ReadProcessMemory(process_.Get(), item.pszText ? item.pszText : text, first, sizeof(first), nullptr);
        return {item.iImage, item.iGroupId, item.lParam != 0, first[0] != 0 && first[0] != L'#'};
    }

    // The item's rectangle in screen coordinates: the whole row, or its picture.
    RECT ScreenRect(int index, int part = LVIR_BOUNDS) const {
        RECT rect{part, 0, 0, 0};
        Write(rect);
        SendMessageW(list_, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(memory_));
        Read(rect);
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // Scrolls the list until the whole item shows, as the keyboard would.
    void EnsureVisible(int index) const { SendMessageW(list_, LVM_ENSUREVISIBLE, index, FALSE); }

    // A screen point on the item's check box, found by the control's own hit test.
    std::optional<POINT> CheckBoxPoint(int index) const {
        const RECT row = ScreenRect(index);
        for (int y = row.top + 1; y < row.bottom; y += 2) {
            for (int x = row.left; x < row.left + 40; ++x) {
                LVHITTESTINFO hit{};
                hit.pt = {x, y};
                ScreenToClient(list_, &hit.pt);
                Write(hit);
                const int found = static_cast<int>(SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(memory_)));
                Read(hit);
                // The middle of the check box: a few pixels into it.
                if (found == index && (hit.flags & LVHT_ONITEMSTATEICON)) return POINT{x + 5, y + 5};
            }
        }
        return std::nullopt;
    }

private:
    static constexpr SIZE_T kSize = 4096;

    template <typename T>
    void Write(const T& value) const {
        WriteProcessMemory(process_.Get(), memory_, &value, sizeof(T), nullptr);
    }
    template <typename T>
    void Read(T& value) const {
        ReadProcessMemory(process_.Get(), memory_, &value, sizeof(T), nullptr);
    }

    HWND list_;
    UniqueHandle process_;
    void* memory_ = nullptr;
};
