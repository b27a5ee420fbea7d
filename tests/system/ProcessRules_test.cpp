// Which processes of the machine count as a browser's in the user's session.

#include "system/ProcessRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProcessRules, OnlyTheNamedProgramsProcessesInOurSession) {
    using Ids = std::vector<std::uint32_t>;
    struct Case {
        const char* what;
        std::vector<ProcessRow> rows;
        Ids ids;
    };
    const Case cases[] = {
        {"no process", {}, {}},
        {"every process of the name, in the list's order",
         {{40, L"chrome.exe", 1}, {8, L"explorer.exe", 1}, {12, L"chrome.exe", 1}}, {40, 12}},
        {"another user's session is left alone", {{40, L"chrome.exe", 2}, {12, L"chrome.exe", 1}}, {12}},
        {"a process whose session is unknown is not taken for ours", {{40, L"chrome.exe", std::nullopt}}, {}},
        {"the whole name, not a part of it",
         {{1, L"chrome.exe.exe", 1}, {2, L"xchrome.exe", 1}, {3, L"chrome", 1}, {4, L"chrome.ex", 1}}, {}},
        // The list read again before an end: the id now names another program.
        {"an id that passed to another program", {{40, L"notepad.exe", 1}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessesInSession(c.rows, L"chrome.exe", 1), c.ids) << c.what;
}

}  // namespace
