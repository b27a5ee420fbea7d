// Every text of every shipped language file, measured in the font and against
// the room of the label it goes to, in the main window and in the dialogs: a
// one-line text must fit its width, a wrapped one its box. Measured with the
// fonts this system draws with (under Wine, Liberation Sans for Arial and a
// stand-in for Verdana, named in the test's output).

#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "app/ListPlan.h"
#include "app/MainWindowLayout_win.h"
#include "app/RemovalFlow.h"
#include "catalogue/QuarantineSpace.h"
#include "catalogue/RemovalRules.h"
#include "support/ChildProcess_win.h"
#include "system/Handles_win.h"
#include "system/XString.h"
#include "ui/DialogParts_win.h"
#include "ui/FontCache_win.h"
#include "ui/Unit2a_win.h"

namespace Layout = MainWindowLayout;

namespace {

const wchar_t kVerdanaWidth[] = L"DejaVu Sans";
const wchar_t* const kLanguages[] = {L"English", L"German", L"French", L"Spanish", L"Italian"};

TFontSpec Arial(int pixels, bool bold = false, bool underline = false) {
    return {L"Arial", pixels, TFontSpec::Unit::pixels, bold, underline};
}
TFontSpec Verdana(int pixels) { return {L"Verdana", pixels, TFontSpec::Unit::pixels, true, false}; }

struct Room {
    const char* place;
    const wchar_t* section;
    const wchar_t* key;
    TFontSpec font;
    int width;
    int height;  // 0: one line
    const wchar_t* appended = L"";
};

// Where each text goes. The dialogs' rooms follow their layouts: a label of
// their own width keeps it; a label that follows its text may grow up to the
// next control or to 8 pixels before the window's edge.
std::vector<Room> Rooms() {
    const int buttonLabel = Layout::kButtonLabelWidth;
    std::vector<Room> rooms{
        {"main: Button1Label", L"General", L"Uninstall", DialogParts::ButtonFont(), buttonLabel, 0},
        {"main: Button2Label", L"General", L"Close", DialogParts::ButtonFont(), buttonLabel, 0},
        // Up to 3 pixels before Label2.
        {"main: Label1", L"General", L"SelectAll", Layout::LinkFont(), Layout::kLabel2.x - Layout::kLabel1.x - 3, 0},
        // Up to the Uninstall button's column.
        {"main: Label2", L"General", L"DeSelectAll", Layout::LinkFont(), Layout::kButton1.x - Layout::kLabel2.x, 0},
        // Its own width, right-aligned at the list's edge.
        {"main: UndoLabel", L"General", L"UndoLastRemoval", Layout::LinkFont(), Layout::kUndoLabel.width, 0},
        {"confirmation: undo question", L"General", L"UndoQuestion", Arial(13, true), 300, 80},
        {"information: undone", L"General", L"Restored", Arial(13, true), 300, 80},
        {"information: ActionLabel", L"Messages", L"Information", Verdana(12), 350 - 24 - 8, 0},
        {"information: InfoLabel", L"General", L"Completed", Arial(13, true), 300, TForm2a::kInfoLabelHeight},
        {"information: Button1Label", L"Buttons", L"Ok", DialogParts::ButtonFont(), buttonLabel, 0},
        {"confirmation: ActionLabel", L"Messages", L"Confirmation", Verdana(12), 350 - 24 - 8, 0},
        {"confirmation: InfoLabel", L"General", L"Question1", Arial(13, true), 300, 80},
        {"confirmation: Button1Label", L"Buttons", L"Yes", DialogParts::ButtonFont(), buttonLabel, 0},
        {"confirmation: Button2Label", L"Buttons", L"No", DialogParts::ButtonFont(), buttonLabel, 0},
        {"wait: ActionLabel", L"Messages", L"PleaseWait", Arial(12, true), 350 - 24 - 8, 0},
        {"about: ActionLabel", L"Form1", L"About", Verdana(12), 410 - 16 - 8, 0},
        {"about: VersionLabel", L"About", L"Version", Arial(11), 410 - 188 - 8, 0, L" 2.2"},
        // Right-aligned before the links at 180, right of the logo (24 + 64).
        {"about: Label3a", L"About", L"Internet", Arial(11), 180 - 3 - 88, 0, L":"},
        {"about: Label4a", L"About", L"Support", Arial(11), 180 - 3 - 88, 0, L":"},
        {"about: Button1Label", L"Buttons", L"Close", DialogParts::ButtonFont(), buttonLabel, 0},
        {"promotion: ActionLabel", L"Zephyrix", L"Message10", Verdana(13), 244, 0},
        {"promotion: Label01", L"Zephyrix", L"Message11", Arial(12, true), 290, 33},
        // Before the product link at 270, within the text column from 136.
        {"promotion: Label02", L"Zephyrix", L"Message12", Arial(12, true), 270 - 3 - 136, 0},
        {"promotion: Label05", L"Zephyrix", L"Message14", Arial(12, true), 280, 33},
        {"promotion: Label06", L"Zephyrix", L"Message15", Arial(12, true, true), 280, 0},
        {"promotion: CheckLabel", L"Zephyrix", L"Message16", Arial(12, true), 440 - 160 - 8, 0},
        {"promotion: Button1Label", L"Buttons", L"Close", DialogParts::ButtonFont(), buttonLabel, 0},
    };
    // The list's group headers, on one line across the list's column.
    for (const ListGroup& group : ListGroups())
        rooms.push_back({"main: list group", kGroupsSection, group.key, Arial(13, true), Layout::kListColumnWidth, 0});
    return rooms;
}

std::wstring Read(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[2048] = {};
    GetPrivateProfileStringW(section, key, L"\x1", value, 2048, file.c_str());
    return value;
}

std::string Narrow(const std::wstring& text) { return XString::ToUtf8(text); }

class Measure {
public:
    Measure() : dc_(CreateCompatibleDC(nullptr)) {}

    // The size the text takes: one line, or wrapped at `width`.
    SIZE Of(const std::wstring& text, const TFontSpec& spec, int width, bool wrap) {
        SelectScope font(dc_.Get(), fonts_.Get(spec));
        if (!wrap) {
            SIZE size{};
            GetTextExtentPoint32W(dc_.Get(), text.c_str(), static_cast<int>(text.size()), &size);
            return size;
        }
        RECT box{0, 0, width, 0};
        DrawTextW(dc_.Get(), text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return {box.right, box.bottom};
    }

    std::wstring FaceOf(const TFontSpec& spec) {
        SelectScope font(dc_.Get(), fonts_.Get(spec));
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc_.Get(), LF_FACESIZE, face);
        return face;
    }

private:
    UniqueMemoryDc dc_;
    TFontCache fonts_;
};

TEST(LabelFit, EveryShippedTextFitsItsLabel) {
    Measure measure;
    TFontSpec wide = Verdana(12);
    wide.face = kVerdanaWidth;
    std::cout << "Arial is drawn as " << Narrow(measure.FaceOf(Arial(11))) << ", Verdana as "
              << Narrow(measure.FaceOf(Verdana(12))) << "; Verdana's width checked in "
              << Narrow(measure.FaceOf(wide)) << "\n";
    for (const wchar_t* language : kLanguages) {
        const std::wstring file = BesideTestProgram(std::wstring(language) + L".ini");
        ASSERT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(file);
        std::vector<Room> rooms = Rooms();
        for (const Room& room : rooms) {
            const std::wstring text = Read(file, room.section, room.key);
            SCOPED_TRACE(Narrow(std::wstring(language) + L" " + room.key));
            ASSERT_NE(text, L"\x1") << room.place << ": the file lacks the key";
            const std::wstring shown = text + room.appended;
            const SIZE size = measure.Of(shown, room.font, room.width, room.height > 0);
            EXPECT_LE(size.cx, room.width) << room.place << ": \"" << Narrow(shown) << "\" is " << size.cx
                                           << " px wide";
            if (room.height > 0)
                EXPECT_LE(size.cy, room.height) << room.place << ": \"" << Narrow(shown) << "\" is " << size.cy
                                                << " px high";
            // Wine has no Verdana and draws a narrower face instead. DejaVu
            // Sans is a little wider than Verdana (the built-in English
            // headline of the promotion window, which fits on Windows, does
            // not fit in it), so a text too wide in it is only named here.
            if (room.font.face == L"Verdana") {
                TFontSpec wide = room.font;
                wide.face = kVerdanaWidth;
                const SIZE wideSize = measure.Of(shown, wide, room.width, room.height > 0);
                if (wideSize.cx > room.width)
                    std::cout << room.place << ": \"" << Narrow(shown) << "\" is " << wideSize.cx << " px wide in "
                              << Narrow(kVerdanaWidth) << ", room " << room.width << "\n";
            }
        }
        // The browser message, with each browser's name in it.
        for (const BrowserToClose& browser : BrowsersToClose()) {
            const std::wstring closeBrowser = Read(file, L"General", L"CloseBrowser");
            ASSERT_NE(closeBrowser, L"\x1") << Narrow(std::wstring(language));
            const std::wstring text = CloseBrowserText(closeBrowser, std::nullopt, browser.displayName);
            const SIZE size = measure.Of(text, Arial(13, true), 300, true);
            EXPECT_LE(size.cx, 300) << Narrow(text);
            EXPECT_LE(size.cy, 80) << Narrow(text);
        }
        // The question about a browser that runs in the background, in the
        // confirmation window, and the end message that names an entry it
        // kept, with each reason, in the information window.
        auto key = [&](const wchar_t* name) {
            const std::wstring text = Read(file, L"General", name);
            EXPECT_NE(text, L"\x1") << Narrow(std::wstring(language) + L": no " + name);
            return text;
        };
        for (const BrowserToClose& browser : BrowsersToClose()) {
            std::vector<std::wstring> texts{BackgroundQuestion(key(L"BrowserInBackground"), key(L"EndProcesses"),
                                                               browser.displayName)};
            for (const wchar_t* reason : {L"BrowserStillRunning", L"BrowserNotEnded"}) {
                const RemovalOutcome kept{L"Example Search Toolbar", false, false,
                                          BrowserText(key(reason), {}, browser.displayName)};
                texts.push_back(CompletionMessage(key(L"Completed"), std::span(&kept, 1), key(L"NotRemoved"),
                                                  key(L"NeedsRights")));
            }
            for (const std::wstring& text : texts) {
                const SIZE size = measure.Of(text, Arial(13, true), 300, true);
                EXPECT_LE(size.cx, 300) << Narrow(text);
                EXPECT_LE(size.cy, 80) << Narrow(text) << " is " << size.cy << " px high";
            }
        }
        // The end message of a run that saved something, with the most lines
        // it holds at once: the entry not removed, the rights or a browser's
        // reason, and how to restore, the command as it is typed.
        const std::wstring restore = key(L"RestoreLast") + L"\n" + std::wstring(kRestoreCommand);
        const RemovalOutcome needsRights{L"Example Search Toolbar", false, true};
        std::vector<std::wstring> ends{CompletionMessage(key(L"Completed"), std::span(&needsRights, 1),
                                                         key(L"NotRemoved"), key(L"NeedsRights"), restore)};
        for (const BrowserToClose& browser : BrowsersToClose()) {
            const RemovalOutcome kept{L"Example Search Toolbar", false, false,
                                      BrowserText(key(L"BrowserNotEnded"), {}, browser.displayName)};
            ends.push_back(CompletionMessage(key(L"Completed"), std::span(&kept, 1), key(L"NotRemoved"),
                                             key(L"NeedsRights"), restore));
        }
        for (const std::wstring& text : ends) {
            const SIZE size = measure.Of(text, Arial(13, true), 300, true);
            EXPECT_LE(size.cx, 300) << Narrow(text);
            EXPECT_LE(size.cy, TForm2a::kInfoLabelHeight) << Narrow(text) << " is " << size.cy << " px high";
        }
        // The question when the quarantine lacks the room, with sizes of six digits.
        const Quarantine::Shortage shortage{Quarantine::Place::machine, L"M", 999999ull << 20, 999999ull << 20};
        const std::wstring question = Quarantine::SpaceQuestion(key(L"QuarantineFull"), std::span(&shortage, 1));
        EXPECT_EQ(question.find(L'%'), std::wstring::npos) << Narrow(question);
        const SIZE size = measure.Of(question, Arial(13, true), 300, true);
        EXPECT_LE(size.cx, 300) << Narrow(question);
        EXPECT_LE(size.cy, 80) << Narrow(question) << " is " << size.cy << " px high";
    }
}

TEST(LabelFit, TheMainWindowsOwnTextsFit) {
    Measure measure;
    // The description, wrapped in its box.
    const std::wstring description =
        L"Fed up with toolbars installing themselves on your computer? Does your browser take ages to load? Is your "
        L"browsing interrupted by intrusive pop-ups and cluttered screen space? This could be because you have too "
        L"many toolbars. Quillmere quickly removes unwanted toolbars - with just a single click you can remove any "
        L"toolbar you like.";
    const SIZE size = measure.Of(description, Layout::InfoFont(), Layout::kInfoLabel1.width, true);
    EXPECT_LE(size.cx, Layout::kInfoLabel1.width);
    EXPECT_LE(size.cy, Layout::kInfoLabel1.height);
    // The built-in captions, as for a missing file.
    for (const auto& [text, spec, width] :
         {std::tuple<std::wstring, TFontSpec, int>{L"Uninstall", DialogParts::ButtonFont(), Layout::kButtonLabelWidth},
          {L"Close", DialogParts::ButtonFont(), Layout::kButtonLabelWidth},
          {L"Select all", Layout::LinkFont(), Layout::kLabel2.x - Layout::kLabel1.x - 3},
          {L"Quillmere", Layout::TitleFont(), Layout::kActionLabel.width}}) {
        EXPECT_LE(measure.Of(text, spec, width, false).cx, width) << Narrow(text);
    }
}

}  // namespace
