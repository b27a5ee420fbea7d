// Unit1: TForm1, the main window; its toolbar list: the scan that fills it,
// its rows' drawing, select all, select none and the double click.

#include <exception>
#include <stdexcept>

#include "app/ListPlan.h"
#include "app/Unit1_win.h"
#include "system/Handles_win.h"
#include "ui/Unit2c_win.h"

void TForm1::Timer1Timer() {
    KillTimer(Handle(), kTimer1);
    if (ScanStarted) return;
    ScanStarted = true;
    GetUninstallList();
}

void TForm1::GetUninstallList() {
    ShowWaitWindow(Handle(), std::wstring(kScanningText), *language_);
    WaitWindowGuard guard;
    SetLabelText(kInfoLabel2, std::wstring(kListCaptionBeforeScan));
    {
        UpdateScope update(lvToolbarList_);
        // No item is left pointing at an entry that goes.
        lvToolbarList_.Clear();
        BrowserToolbars.clear();
        BrowserToolbars = GetExtensions();
        for (const auto& entry : BrowserToolbars) {
            const int index = lvToolbarList_.AddItem(*entry);
            // An icon the list cannot take costs only this entry its picture.
            const std::optional<int> iconIndex = lvToolbarList_.AppendIcon(entry->Icon.Get());
            lvToolbarList_.SetItemPlan(index, PlanItem(entry->ExtensionType, iconIndex));
        }
    }
    SetLabelText(kInfoLabel2, TotalCaption(BrowserToolbars.size()));
    SetUninstallEnabled(!BrowserToolbars.empty());
    RefreshUndo();
}

void TForm1::Label1Click() {
    for (int i = 0, count = lvToolbarList_.Count(); i < count; ++i) lvToolbarList_.SetChecked(i, true);
}

void TForm1::Label2Click() {
    for (int i = 0, count = lvToolbarList_.Count(); i < count; ++i) lvToolbarList_.SetChecked(i, false);
}

// The double-clicked item joins the checked ones, and the removal covers
// them all, after the same confirmation.
void TForm1::lvToolbarListDblClick() {
    // While a flow runs the double click changes no check either.
    if (DecideFlowRequest(flow_.Stage(), FlowRequest::uninstall) != FlowAnswer::run) return;
    const std::optional<int> focused = lvToolbarList_.Focused();
    if (!focused) return;
    lvToolbarList_.SetChecked(*focused, true);
    Button1Click();
}

LRESULT TForm1::lvToolbarListAdvancedCustomDrawItem(NMLVCUSTOMDRAW& draw) {
    return lvToolbarList_.CustomDraw(draw);
}
