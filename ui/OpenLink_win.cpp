#include "ui/OpenLink_win.h"

#include <shellapi.h>

#include <utility>

namespace {
OpenLinkHook& CurrentHook() {
    static OpenLinkHook hook;
    return hook;
}
}  // namespace

void OpenLink(HWND parent, const std::wstring& target) {
    if (const OpenLinkHook& hook = CurrentHook()) {
        hook(parent, target);
        return;
    }
    ShellExecuteW(parent, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

OpenLinkHook SetOpenLinkHook(OpenLinkHook hook) { return std::exchange(CurrentHook(), std::move(hook)); }
