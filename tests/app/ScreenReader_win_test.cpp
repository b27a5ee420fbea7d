// The real quillmere.exe read from this process as a screen reader reads it:
// the list and its rows, the picture buttons and the links, each with its
// role, name, state and (for the rows) description and group, and a row's
// default action checking it.

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1_win.h"
#include "support/AccessibleReader_win.h"
#include "support/ToolbarWindow_win.h"

using namespace ToolbarWindowTesting;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ScreenReaderWindowTest : public ToolbarListWindowTest {};

TEST_F(ScreenReaderWindowTest, TheListsRowsAndTheButtonsAndLinksSayWhatTheyAre) {
    const std::wstring program = L"QMTest Spoken Toolbar";
    // Both entries are seeded before Start, so that the program's scan finds them.
    machine_.Program(program, false);
    machine_.IeToolbar();
    Start();

    const AccessibleReader list(Run().Control(TForm1::kLvToolbarList));
    ASSERT_TRUE(list.Ok()) << "the list answers no screen reader";
    EXPECT_EQ(list.Role(), ROLE_SYSTEM_LIST);
    EXPECT_EQ(list.Name(), Run().Text(TForm1::kInfoLabel2)) << "the list is named by its caption";
    const std::vector<long> rows = list.ChildIds();
    // Fatal on a difference, because the loop below uses the same index for the reader's children
    // and the list's rows.
    ASSERT_EQ(static_cast<int>(rows.size()), List().Count());
    int programRow = -1, ieRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Child ids count from 1, as 0 stands for the list itself. Row 0 is child 1, hence the + 1
        // in the calls below.
        EXPECT_EQ(rows[i], static_cast<long>(i) + 1);
        EXPECT_EQ(list.Role(rows[i]), ROLE_SYSTEM_LISTITEM);
        EXPECT_FALSE(list.Name(rows[i]).empty()) << "every row has its entry's name";
        EXPECT_EQ(list.State(rows[i]) & STATE_SYSTEM_CHECKED, 0);
        if (list.Name(rows[i]) == program) programRow = static_cast<int>(i);
        if (list.Name(rows[i]) == L"QMTest IE Bar") ieRow = static_cast<int>(i);
    }
    // A row not found stays -1, and -1 + 1 would ask about the list itself instead of a row.
    ASSERT_GE(programRow, 0);
    ASSERT_GE(ieRow, 0);
    EXPECT_EQ(list.Description(programRow + 1), L"Maker of " + program);
    EXPECT_EQ(list.Value(programRow + 1), L"Uninstaller") << "a row's group";
    EXPECT_EQ(list.Value(ieRow + 1), L"Internet Explorer");

    // The default action checks the row as Space does, and says so after.
    EXPECT_EQ(list.DoDefaultAction(programRow + 1), S_OK);
    // The row is checked in another process, so its state is polled for up to five seconds before
    // the reader is asked about it.
    EXPECT_TRUE(WaitUntil([&] { return List().Checked(programRow); }, 5000));
    EXPECT_NE(list.State(programRow + 1) & STATE_SYSTEM_CHECKED, 0);
    // The action must reach its own row only.
    EXPECT_FALSE(List().Checked(ieRow));

    struct Control {
        int id;
        long role;
        std::wstring name;
    };
    // The names of the first two links are read from the running window, so this compares what the
    // reader says with what is shown; the other names are fixed texts.
    const Control controls[] = {
        {TForm1::kButton1, ROLE_SYSTEM_PUSHBUTTON, L"Uninstall"},
        {TForm1::kButton2, ROLE_SYSTEM_PUSHBUTTON, L"Close"},
        {TForm1::kTopButton1, ROLE_SYSTEM_PUSHBUTTON, L"About"},
        {TForm1::kTopButton2, ROLE_SYSTEM_PUSHBUTTON, L"Minimize"},
        {TForm1::kTopButton3, ROLE_SYSTEM_PUSHBUTTON, L"Close"},
        {TForm1::kLabel1, ROLE_SYSTEM_LINK, Run().Text(TForm1::kLabel1)},
        {TForm1::kLabel2, ROLE_SYSTEM_LINK, Run().Text(TForm1::kLabel2)},
        {TForm1::kPromoLabel2, ROLE_SYSTEM_LINK, L"Zephyrix"},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        const AccessibleReader reader(Run().Control(control.id));
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(reader.Role(), control.role);
        EXPECT_EQ(reader.Name(), control.name);
        // Without this, a link whose window text is empty would pass, since an empty name equals
        // an empty text.
        EXPECT_FALSE(control.name.empty());
        EXPECT_EQ(reader.State() & STATE_SYSTEM_UNAVAILABLE, 0);
        // A control that cannot take the focus would be out of reach for someone working by
        // keyboard.
        EXPECT_NE(reader.State() & STATE_SYSTEM_FOCUSABLE, 0);
    }
}

}  // namespace
