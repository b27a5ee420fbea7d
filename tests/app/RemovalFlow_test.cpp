// When a press of Uninstall starts a removal, and what the end says.

#include "app/RemovalFlow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RemovalFlow, StartsWithACheckedItemOrChecksTheSelectedOne) {
    struct Case {
        std::size_t items;
        bool checked, selected;
        RemovalStart start;
    };
    const Case cases[] = {
        {0, false, false, RemovalStart::nothing},
        {0, true, true, RemovalStart::nothing},
        {3, false, false, RemovalStart::nothing},
        {3, true, false, RemovalStart::ask},
        {3, true, true, RemovalStart::ask},
        {3, false, true, RemovalStart::checkSelectedThenAsk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideRemovalStart(c.items, c.checked, c.selected), c.start)
            << c.items << " items, checked " << c.checked << ", selected " << c.selected;
    }
}

TEST(RemovalFlow, TheEndNamesWhatCouldNotBeRemoved) {
    const std::wstring done = L"The operation was completed.";
    struct Case {
        const char* what;
        std::vector<RemovalOutcome> outcomes;
        std::wstring message;
    };
    const Case cases[] = {
        {"all removed", {{L"A", true, false}, {L"B", true, false}}, done},
        {"none tried", {}, done},
        {"one failed", {{L"A", true, false}, {L"Bar", false, false}}, done + L"\nNot removed: Bar"},
        {"two failed, one for rights",
         {{L"Bar", false, false}, {L"Baz", false, true}, {L"C", true, false}},
         done + L"\nNot removed: Bar, Baz\nQuillmere needs administrator rights to remove them."},
        {"refused for want of the user's rights: the reason, once",
         {{L"Bar", false, false, L"start Quillmere from your desktop"},
          {L"Baz", false, false, L"start Quillmere from your desktop"},
          {L"Qux", false, false, L"cannot be removed with your rights: c:\\x"}},
         done + L"\nNot removed: Bar, Baz, Qux\nstart Quillmere from your desktop\n"
                L"cannot be removed with your rights: c:\\x"},
        {"a removed entry's reason is not shown", {{L"A", true, false, L"start Quillmere from your desktop"}}, done},
    };
    for (const Case& c : cases) EXPECT_EQ(CompletionMessage(done, c.outcomes), c.message) << c.what;

    const std::vector<RemovalOutcome> failed{{L"Bar", false, true}};
    EXPECT_EQ(CompletionMessage(L"Fertig.", failed, L"Nicht entfernt: %s", L"Adminrechte nötig."),
              L"Fertig.\nNicht entfernt: Bar\nAdminrechte nötig.");
    // A translated line without a place for the names still names them.
    EXPECT_EQ(CompletionMessage(L"Done.", failed, L"Not removed:", L"Rights."), L"Done.\nNot removed: Bar\nRights.");
    // A name is text, never a place for another.
    const std::vector<RemovalOutcome> odd{{L"%s", false, false}};
    EXPECT_EQ(CompletionMessage(L"Done.", odd), L"Done.\nNot removed: %s");
}

}  // namespace
