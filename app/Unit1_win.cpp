// Unit1: TForm1, the main window.
#include "app/Unit1_win.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/Entry.h"
#include "app/ListPlan.h"
#include "app/MainWindowLayout_win.h"
#include "app/MainWindowSettings.h"
#include "app/SharedDialogs_win.h"
#include "reports/Statistics_win.h"
#include "system/Logger.h"
#include "system/RegistryError.h"
#include "system/SystemLibrary_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"
#include "ui/Accessible_win.h"
#include "ui/Application_win.h"
#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/MakerSettings.h"
#include "ui/PictureIds.h"
#include "ui/ProgramPictures_win.h"
#include "ui/TextSize_win.h"

UINT RestoreMessage = 0;
bool CloseBlocked = false;
bool ScanStarted = false;

namespace {

namespace Layout = MainWindowLayout;
namespace Settings = MainWindowSettings;

constexpr wchar_t kClassName[] = L"TForm1";
// The drag band: above the description (top 29) and left of the About button
// (left 570) less a margin of 8.
constexpr TDragBand kDragBand{Layout::kInfoLabel1.y, Layout::kTopButton1.x - 8};

constexpr wchar_t kDescription[] =
    L"Fed up with toolbars installing themselves on your computer? Does your browser take ages to load? Is your "
    L"browsing interrupted by intrusive pop-ups and cluttered screen space? This could be because you have too many "
    L"toolbars. Quillmere quickly removes unwanted toolbars - with just a single click you can remove any toolbar you "
    L"like.";

std::wstring Text(std::wstring_view view) { return std::wstring(view); }

// The major version Windows reports of itself. The program's manifest names
// the systems it knows, so the answer is the real one; 0 when it cannot be had.
unsigned long WindowsMajorVersion() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{sizeof(version)};
    // ntdll is in every process; it need not be loaded.
    if (auto query = ProcAddressOf<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")) {
        if (query(&version) == 0) return version.dwMajorVersion;
    }
    Logger::Log(L"TForm1.CreateForm: RtlGetVersion fail");
    return 0;
}

}  // namespace

TForm1::TForm1(TMainWindowHooks hooks) : hooks_(std::move(hooks)) {
    CreateParams params;
    params.className = kClassName;
    params.caption = Text(Entry::kApplicationTitle);
    params.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    params.width = kClientWidth;
    params.height = kClientHeight;
    // Seen only while the background picture is missing.
    params.background = GetSysColorBrush(COLOR_BTNFACE);
    if (!CreateHandle(params)) throw std::runtime_error("The main window could not be created.");
    TApplication::Instance().SetMainWindow(Handle());
    SetDragBand(kDragBand);
    CentreOnShow(nullptr, TDesktopArea::screen);
    try {
        CreateForm();
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
    }
    // Every other window reads through it, whatever stopped the creation.
    if (!language_) language_ = std::make_unique<TLanguageFile>();
}

TForm1::~TForm1() { NotifyDestroy(); }

void TForm1::CreateForm() {
    // The controls, each in its font: the description in 10 points, the
    // promotion line in 12.
    CreateControls();
    // The shape comes from the background picture.
    if (!LoadBackground(QM_PICTURE_MAIN_BACKGROUND)) Logger::Log(L"TForm1.CreateForm: no background picture");
    // A second start finds the program by this message (MessageEvent).
    RestoreMessage = RegisterWindowMessageW(Text(Entry::kRestoreMessageName).c_str());
    WriteRegistryDefaults();
    // Made before any other window, which all read their texts through it.
    language_ = std::make_unique<TLanguageFile>();
    auto caption = [this](const Settings::Caption& c) {
        return language_->ReadString(Text(c.section), Text(c.key), Text(c.fallback));
    };
    SetWindowTextW(buttons_[0]->Handle(), caption(Settings::kUninstallCaption).c_str());
    SetWindowTextW(buttons_[1]->Handle(), caption(Settings::kCloseCaption).c_str());
    SetLabelText(kLabel1, caption(Settings::kSelectAllCaption));
    SetLabelText(kLabel2, caption(Settings::kDeselectAllCaption));
    SetLabelText(kUndoLabel, language_->ReadString(L"General", L"UndoLastRemoval", L"Undo last removal"));
    lvToolbarList_.AddGroups([this](const ListGroup& group) {
        return language_->ReadString(kGroupsSection, group.key, group.header);
    });
    CloseBlocked = false;
    // The first scan follows at the first tick, once the message loop runs.
    SetTimer(Handle(), kTimer1, kTimer1Interval, nullptr);
}

// A value that cannot be stored leaves the program without it: the language
// file and the first scan still come, which every other window needs.
void TForm1::WriteRegistryDefaults() {
    try {
        if (Settings::WritesCompatibilityLayers(WindowsMajorVersion())) {
            const std::wstring program = XSystem::RunningProgramPath();
            const std::wstring key = Text(Settings::kLayersKey);
            if (!program.empty() && !XRegistry::ValueExists(HKEY_CURRENT_USER, key, program, false)) {
                XRegistry::WriteString(HKEY_CURRENT_USER, key, program, Text(Settings::kLayersText));
            }
        }
    } catch (const RegistryWriteError&) {
        Logger::LogCaught(L"TForm1.CreateForm: Layers: ");
    }
    try {
        const std::wstring key = Text(Settings::kCompanyKey), name = Text(MakerSettings::kShowAdsValue);
        if (!XRegistry::ValueExists(HKEY_CURRENT_USER, key, name, false)) {
            XRegistry::WriteBool(HKEY_CURRENT_USER, key, name, true);
        }
    } catch (const RegistryWriteError&) {
        Logger::LogCaught(L"TForm1.CreateForm: ShowTessalineAds: ");
    }
}

void TForm1::CreateControls() {
    auto place = [](TLabelSpec& spec, const Layout::Place& at) {
        spec.x = at.x;
        spec.y = at.y;
        spec.width = at.width;
        spec.height = at.height;
    };
    auto label = [&](int id, const Layout::Place& at, std::wstring text, const TFontSpec& font) {
        TLabelSpec spec;
        spec.id = id;
        place(spec, at);
        spec.text = std::move(text);
        spec.font = font;
        return spec;
    };

    TLabelSpec title = label(kActionLabel, Layout::kActionLabel, Text(Entry::kApplicationTitle), Layout::TitleFont());
    title.colour = RGB(0xFF, 0xFF, 0xFF);
    title.align = TLabelSpec::Align::centre;
    AddLabel(title);

    TLabelSpec description = label(kInfoLabel1, Layout::kInfoLabel1, kDescription, Layout::InfoFont());
    description.wordWrap = true;
    description.centreVertically = true;
    AddLabel(description);

    const Layout::Place logo = Layout::kLogoImage;
    AddControl({L"STATIC", L"", kLogoImage, logo.x, logo.y, logo.width, logo.height, SS_BITMAP, 0, std::nullopt});
    logo_ = LoadProgramPicture(QM_PICTURE_LOGO);
    if (logo_) SendDlgItemMessageW(Handle(), kLogoImage, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_.Get()));

    TLabelSpec promo1 = label(kPromoLabel1, Layout::kPromoLabel1, L"Want more performance? Try", Layout::PromoFont());
    promo1.colour = Layout::kPromoGrey;
    promo1.align = TLabelSpec::Align::centre;
    AddLabel(promo1);
    TLabelSpec promo2 = label(kPromoLabel2, Layout::kPromoLabel2, L"Zephyrix", Layout::PromoLinkFont());
    promo2.link = true;
    AddLabel(promo2);
    TLabelSpec promo3 = label(kPromoLabel3, Layout::kPromoLabel3, L"software!", Layout::PromoFont());
    promo3.colour = Layout::kPromoGrey;
    promo3.align = TLabelSpec::Align::centre;
    AddLabel(promo3);
    PlacePromotionLine();

    // The list's caption until the first scan gives the total.
    AddLabel(label(kInfoLabel2, Layout::kInfoLabel2, std::wstring(kListCaptionBeforeScan), Layout::WindowFont()));
    CreateToolbarList();

    TLabelSpec selectAll = label(kLabel1, Layout::kLabel1, Text(Settings::kSelectAllCaption.fallback), Layout::LinkFont());
    selectAll.link = true;
    AddLabel(selectAll);
    TLabelSpec selectNone = label(kLabel2, Layout::kLabel2, L"Select none", Layout::LinkFont());
    selectNone.link = true;
    AddLabel(selectNone);
    // Shown only while there is a removal to undo (RefreshUndo).
    TLabelSpec undo = label(kUndoLabel, Layout::kUndoLabel, L"Undo last removal", Layout::LinkFont());
    undo.link = true;
    undo.align = TLabelSpec::Align::right;
    ShowWindow(AddLabel(undo), SW_HIDE);

    auto button = [this](int id, const Layout::Place& at, std::wstring label, int normalPicture, int litPicture) {
        return DialogParts::AddButton(Handle(), Fonts(),
                                      {.id = id, .x = at.x, .y = at.y, .width = at.width, .height = at.height,
                                       .label = std::move(label), .normalPicture = normalPicture,
                                       .litPicture = litPicture});
    };
    buttons_[0] = button(kButton1, Layout::kButton1, Text(Settings::kUninstallCaption.fallback), QM_PICTURE_BUTTON_A,
                         QM_PICTURE_BUTTON_B);
    buttons_[1] = button(kButton2, Layout::kButton2, Text(Settings::kCloseCaption.fallback), QM_PICTURE_BUTTON_A,
                         QM_PICTURE_BUTTON_B);
    buttons_[2] = button(kTopButton1, Layout::kTopButton1, L"", QM_PICTURE_TOP_ABOUT_A, QM_PICTURE_TOP_ABOUT_B);
    buttons_[3] = button(kTopButton2, Layout::kTopButton2, L"", QM_PICTURE_TOP_MINIMIZE_A, QM_PICTURE_TOP_MINIMIZE_B);
    buttons_[4] = button(kTopButton3, Layout::kTopButton3, L"", QM_PICTURE_TOP_CLOSE_A, QM_PICTURE_TOP_CLOSE_B);
    CreateTooltips();

    auto clicked = [](auto handler) {
        return [handler](UINT code) {
            if (code == BN_CLICKED) handler();
        };
    };
    OnCommand(kButton1, clicked([this] { Button1Click(); }));
    OnCommand(kButton2, clicked([this] { Button2Click(); }));
    OnCommand(kTopButton1, clicked([this] { TopButton1Click(); }));
    OnCommand(kTopButton2, clicked([this] { TopButton2Click(); }));
    OnCommand(kTopButton3, clicked([this] { Button2Click(); }));
    auto linkClicked = [](auto handler) {
        return [handler](UINT code) {
            if (code == STN_CLICKED) handler();
        };
    };
    OnCommand(kPromoLabel2, linkClicked([this] { PromoLabel2Click(); }));
    OnCommand(kLabel1, linkClicked([this] { Label1Click(); }));
    OnCommand(kLabel2, linkClicked([this] { Label2Click(); }));
    OnCommand(kUndoLabel, linkClicked([this] { UndoClick(); }));
}

// The three parts of the promotion line read as one sentence: the link stays
// where it is, the text before it ends and the text after it starts one space
// away from it, whatever the widths of the texts.
void TForm1::PlacePromotionLine() {
    HWND before = GetDlgItem(Handle(), kPromoLabel1);
    HWND link = GetDlgItem(Handle(), kPromoLabel2);
    HWND after = GetDlgItem(Handle(), kPromoLabel3);
    if (!before || !link || !after) return;
    auto font = [](HWND label) { return reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)); };
    auto width = [&font](HWND label) {
        const int length = GetWindowTextLengthW(label);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(label, text.data(), length + 1)));
        return static_cast<int>(TextSize(font(label), text, TTextMargin{}).cx);
    };
    const int space = TextSize(font(before), L" ", TTextMargin{}).cx;
    const int beforeWidth = width(before), linkWidth = width(link);
    const Layout::Place at = Layout::kPromoLabel2;
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(before, nullptr, at.x - space - beforeWidth, Layout::kPromoLabel1.y, 0, 0, flags);
    SetWindowPos(after, nullptr, at.x + linkWidth + space, Layout::kPromoLabel3.y, 0, 0, flags);
}

void TForm1::CreateToolbarList() {
    const Layout::Place at = Layout::kToolbarList;
    TControlSpec spec;
    spec.className = WC_LISTVIEWW;
    spec.id = kLvToolbarList;
    spec.x = at.x;
    spec.y = at.y;
    spec.width = at.width;
    spec.height = at.height;
    spec.style = TToolbarListView::kStyle;
    spec.exStyle = TToolbarListView::kExStyle;
    spec.font = Layout::WindowFont();
    HWND list = AddControl(spec);
    if (!list) {
        Logger::Log(L"TForm1.CreateForm: the list could not be created");
        return;
    }
    lvToolbarList_.Attach(list, Layout::kListColumnWidth, Fonts());
    lvToolbarList_.NameAfter(GetDlgItem(Handle(), kInfoLabel2));
    OnNotify(kLvToolbarList, [this](NMHDR& header) -> LRESULT {
        switch (header.code) {
            case NM_CUSTOMDRAW: return lvToolbarListAdvancedCustomDrawItem(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
            case NM_DBLCLK: lvToolbarListDblClick(); return 0;
            default: return 0;
        }
    });
}

void TForm1::CreateTooltips() {
    tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!tooltips_) {
        Logger::Log(L"TForm1.CreateForm: no tooltips");
        return;
    }
    struct Tip {
        int id;
        const wchar_t* text;
    };
    for (const Tip& tip : {Tip{kTopButton1, L"About"}, Tip{kTopButton2, L"Minimize"}, Tip{kTopButton3, L"Close"}}) {
        TTTOOLINFOW tool{};
        // The size every version of the common controls knows.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Handle(), tip.id));
        tool.lpszText = const_cast<wchar_t*>(tip.text);
        if (!SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
            Logger::Log(L"TForm1.CreateForm: no tooltip for " + std::wstring(tip.text));
        // A picture alone: a screen reader says its tip.
        const HWND button = reinterpret_cast<HWND>(tool.uId);
        AnswerScreenReaders(button, PushButtonSource(button, tip.text));
    }
}

void TForm1::SetUninstallEnabled(bool enabled) {
    if (buttons_[0]) EnableWindow(buttons_[0]->Handle(), enabled ? TRUE : FALSE);
}

void TForm1::Show() {
    FormShow();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void TForm1::FormShow() { SendInstallStat(true, 2); }

// Refused while the promotion shows. While a removal flow runs the close
// waits for its end, or ends it while nothing is removed yet; a dialog of the
// flow that shows meanwhile is closed, so that the flow sees it at once.
void TForm1::CloseForm(TCloseAction& action) {
    action = TCloseAction::caNone;
    if (CloseBlocked) return;
    switch (flow_.Request(FlowRequest::closeMessage)) {
        case FlowAnswer::run: action = TCloseAction::caFree; return;
        case FlowAnswer::cancelFlow: CloseFlowDialogs(); return;
        case FlowAnswer::hold:
        case FlowAnswer::ignore: return;
    }
}

void TForm1::CloseFlowDialogs() {
    TSharedDialogs* dialogs = SharedDialogs();
    if (!dialogs) return;
    if (dialogs->Confirmation().Modal()) dialogs->Confirmation().Close();
    if (dialogs->Information().Modal()) dialogs->Information().Close();
}

void TForm1::OnDestroy() { FormDestroy(); }

// The items go before the entries they point at.
void TForm1::FormDestroy() {
    KillTimer(Handle(), kTimer1);
    if (lvToolbarList_.Handle()) lvToolbarList_.Clear();
    BrowserToolbars.clear();
    language_.reset();
}

// The promotion, when the user has not turned it off, shows with the main
// window already gone from the screen; whatever fails there, the program ends.
void TForm1::Button2Click() {
    switch (flow_.Request(FlowRequest::closeCommand)) {
        case FlowAnswer::run: break;
        case FlowAnswer::cancelFlow: CloseFlowDialogs(); return;
        case FlowAnswer::hold:
        case FlowAnswer::ignore: return;
    }
    try {
        if (XRegistry::ReadBool(HKEY_CURRENT_USER, Text(MakerSettings::kProductKey), Text(MakerSettings::kShowAdsValue),
                               false)) {
            ShowWindow(Handle(), SW_HIDE);
            CloseBlocked = true;
            if (hooks_.showPromotion) hooks_.showPromotion(*language_);
        }
    } catch (...) {
        Logger::LogCaught(L"TForm1.Button2Click: ");
    }
    CloseBlocked = false;
    Close();
}

void TForm1::TopButton1Click() {
    if (hooks_.showAbout) hooks_.showAbout(*language_, Handle());
}

void TForm1::TopButton2Click() { TApplication::Instance().Minimize(); }

void TForm1::PromoLabel2Click() {
    if (hooks_.openProductPage) hooks_.openProductPage();
}

void TForm1::MessageEvent(MSG& message, bool& handled) {
    (void)handled;  // the request goes on to its window, where it does nothing
    if (!Entry::IsRestoreRequest(message.message, message.wParam, RestoreMessage)) return;
    TApplication& application = TApplication::Instance();
    application.Restore();
    application.BringToFront();
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam != kTimer1) return DefaultHandler(message, wParam, lParam);
            KillTimer(Handle(), kTimer1);
            Timer1Timer();
            return 0;
        case WM_CLOSE: {
            TCloseAction action = TCloseAction::caFree;
            CloseForm(action);
            if (action != TCloseAction::caNone) DestroyWindow(Handle());
            return 0;
        }
        case WM_QUERYENDSESSION:
            return CloseBlocked ? FALSE : TRUE;
        case WM_DESTROY:
            // OnDestroy has run.
            PostQuitMessage(0);
            return 0;
        default:
            return TSkinnedWindow::HandleMessage(message, wParam, lParam);
    }
}
