// Unit1: TForm1, the main window.
#pragma once
// TForm1, the main window: borderless, 639 x 659, centred, titled "Quillmere",
// drawn by its background picture. It prepares what the whole program needs
// (the registry defaults, the language file, the restore message, the first
// scan's timer) and carries the description, the promotion line, the list, the
// two links, the Uninstall and Close buttons and the About, Minimize and Close
// buttons of its title band.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindowHooks_win.h"
#include "app/RemovalFlow.h"
#include "app/ToolbarListView_win.h"
#include "catalogue/Extensions_win.h"
#include "catalogue/RemovalRules.h"
#include "lang/LanguageFile_win.h"
#include "system/Handles_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

// The registered number of the "QuillmereRestore" message, set when the main
// window is created.
extern UINT RestoreMessage;

// True only while the Close command shows the promotion window: the main
// window then refuses every other request to close.
extern bool CloseBlocked;

// Set by the first tick of the start-up timer and never cleared: the
// automatic scan runs once per run.
extern bool ScanStarted;

class TForm1 : public TSkinnedWindow {
public:
    static constexpr int kClientWidth = 639;
    static constexpr int kClientHeight = 659;

    // Control IDs.
    static constexpr int kActionLabel = 1001;
    static constexpr int kInfoLabel1 = 1002;
    static constexpr int kLogoImage = 1003;
    static constexpr int kPromoLabel1 = 1004;
    static constexpr int kPromoLabel2 = 1005;
    static constexpr int kPromoLabel3 = 1006;
    static constexpr int kInfoLabel2 = 1007;
    static constexpr int kLvToolbarList = 1008;
    static constexpr int kLabel1 = 1009;
    static constexpr int kLabel2 = 1010;
    static constexpr int kButton1 = 1011;
    static constexpr int kButton2 = 1012;
    static constexpr int kTopButton1 = 1013;
    static constexpr int kTopButton2 = 1014;
    static constexpr int kTopButton3 = 1015;
    static constexpr int kUndoLabel = 1016;

    static constexpr UINT_PTR kTimer1 = 1;
    static constexpr UINT kTimer1Interval = 100;

    explicit TForm1(TMainWindowHooks hooks = {});
    ~TForm1() override;

    // Runs the show event, then makes the window visible.
    void Show();

    // The application-wide message hook: a restore request brings the program
    // back and to the front.
    void MessageEvent(MSG& message, bool& handled);

    // Every window of the program reads its texts through this one.
    const TLanguageFile& Language() const noexcept { return *language_; }

    // The Uninstall button takes clicks and lights up under the mouse only
    // while enabled; disabled, its label is drawn greyed.
    void SetUninstallEnabled(bool enabled);

    HWND ToolbarList() const noexcept { return lvToolbarList_.Handle(); }

    // The scan: rebuilds the catalogue and the list from it, behind the wait
    // window. Run by the first timer tick and after every removal.
    void GetUninstallList();
    HWND Tooltips() const noexcept { return tooltips_; }

protected:
    void OnDestroy() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class TCloseAction { caNone, caFree };

    void CreateControls();
    void CreateToolbarList();
    void CreateTooltips();
    void PlacePromotionLine();

    void CreateForm();
    void WriteRegistryDefaults();
    void FormShow();
    void CloseForm(TCloseAction& action);
    void CloseFlowDialogs();
    void FormDestroy();
    void Button2Click();
    void TopButton1Click();
    void TopButton2Click();
    void PromoLabel2Click();
    // The list's commands.
    void Timer1Timer();
    void Label1Click();
    void Label2Click();
    void lvToolbarListDblClick();
    LRESULT lvToolbarListAdvancedCustomDrawItem(NMLVCUSTOMDRAW& draw);
    // One flow at a time, removal or undo: `run` goes through it, `showEnd`
    // shows its end message.
    void RunFlow(const std::function<FlowEnd()>& run, const std::function<void()>& showEnd);
    // The removal flow of the checked entries (Uninstall and double click).
    void Button1Click();
    FlowEnd RunRemovalFlow(std::vector<RemovalOutcome>& outcomes, bool& restorable);
    void ShowCompletion(const std::vector<RemovalOutcome>& outcomes, bool restorable);
    std::vector<TExtensionType> CheckedKinds() const;
    bool AskAboutBrowser(const BrowserToClose& browser, std::vector<HeldBrowser>& held);
    // The undo of the last removal: its link shows while the quarantine holds
    // a removal not yet put back.
    void RefreshUndo();
    void UndoClick();
    FlowEnd RunUndoFlow(std::wstring& message);
    bool QuarantineRoomAgreed(const std::vector<HeldBrowser>& held);

    TMainWindowHooks hooks_;
    std::unique_ptr<TLanguageFile> language_;
    UniqueBitmap logo_;
    // Owned by the window, so the system destroys it with the window.
    HWND tooltips_ = nullptr;
    std::unique_ptr<TPictureButton> buttons_[5];
    TToolbarListView lvToolbarList_;
    // The entries of the last scan, which the list's items point into.
    TExtensionList BrowserToolbars;
    // The one removal flow: while it runs the window neither closes nor
    // starts another (see RemovalFlow.h).
    RemovalFlowState flow_;
};
