/*
 * Feeds literal argument lists to the parser and literal rows to the output functions, then
 * compares what they return. ParseCliArguments gives back a flag, an error text and a command; the
 * tests look at the flag first, because the command has a meaning for an accepted line and the
 * error for a refused one. Catalogue rows go through CatalogueJson and CatalogueText, which are
 * held to exact text or to the order of their parts. For removals, RemovalSucceeded judges a
 * result with its error code, and RemovalLine prints the verdict with an optional reason from
 * FailureReason.
 */
#include <gtest/gtest.h>

#include "cli/CatalogueOutput.h"
#include "cli/CliArguments.h"

using Arguments = std::vector<std::wstring>;

// The lists begin with the command word, without the program's name. They are already split into
// arguments, so an ID with a space in it, such as the registry path below, is one element.
TEST(CliArguments, Commands) {
    auto scan = ParseCliArguments({L"scan"});
    ASSERT_TRUE(scan.ok);
    EXPECT_EQ(scan.command.kind, CliCommand::Kind::Scan);
    EXPECT_FALSE(scan.command.json);

    auto json = ParseCliArguments({L"scan", L"--json"});
    ASSERT_TRUE(json.ok);
    EXPECT_TRUE(json.command.json);

    auto remove = ParseCliArguments({L"remove", L"{ID-1}", L"HKEY_CURRENT_USER\\SOFTWARE\\x y"});
    ASSERT_TRUE(remove.ok);
    EXPECT_EQ(remove.command.kind, CliCommand::Kind::Remove);
    EXPECT_EQ(remove.command.ids, (Arguments{L"{ID-1}", L"HKEY_CURRENT_USER\\SOFTWARE\\x y"}));

    // After "--" an ID may begin with "-".
    auto dashed = ParseCliArguments({L"remove", L"{ID-1}", L"--", L"--odd@example.com", L"--"});
    ASSERT_TRUE(dashed.ok);
    // The first "--" is dropped as the separator. The ID before it is kept, and the second "--" is
    // an ID like the text before it.
    EXPECT_EQ(dashed.command.ids, (Arguments{L"{ID-1}", L"--odd@example.com", L"--"}));
    EXPECT_FALSE(dashed.command.dryRun);

    // The dry run's options come before "--" in any order; after it they are ids.
    struct DryRun {
        Arguments arguments;
        bool json;
        Arguments ids;
    } dryRuns[] = {
        {{L"remove", L"--dry-run", L"{ID-1}"}, false, {L"{ID-1}"}},
        {{L"remove", L"{ID-1}", L"--json", L"--dry-run"}, true, {L"{ID-1}"}},
        {{L"remove", L"--dry-run", L"--", L"--json", L"--dry-run"}, false, {L"--json", L"--dry-run"}},
    };
    for (const DryRun& c : dryRuns) {
        auto parse = ParseCliArguments(c.arguments);
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_EQ(parse.command.kind, CliCommand::Kind::Remove);
        EXPECT_TRUE(parse.command.dryRun);
        // In the third row both words after "--" are ids, so json stays false although "--json" is
        // on the line. The "--dry-run" before the separator is the one that counts.
        EXPECT_EQ(parse.command.json, c.json);
        EXPECT_EQ(parse.command.ids, c.ids);
    }

    for (const Arguments& help : {Arguments{L"--help"}, Arguments{L"-h"}, Arguments{L"/?"}, Arguments{L"help"}}) {
        auto parse = ParseCliArguments(help);
        ASSERT_TRUE(parse.ok);
        EXPECT_EQ(parse.command.kind, CliCommand::Kind::Help);
    }
    EXPECT_NE(CliHelpText().find("scan --json"), std::string::npos);
}

TEST(CliArguments, UsageErrorsAreOneLine) {
    // The empty list is a call without any argument. "SCAN" is refused because command words are
    // matched with their case.
    for (const Arguments& wrong : {Arguments{}, Arguments{L"list"}, Arguments{L"scan", L"--xml"},
                                   Arguments{L"scan", L"--json", L"--json"}, Arguments{L"remove"},
                                   Arguments{L"--help", L"scan"}, Arguments{L"SCAN"},
                                   // An option remove does not have is never taken for an ID.
                                   Arguments{L"remove", L"--force", L"{ID-1}"}, Arguments{L"remove", L"{ID-1}", L"-n"},
                                   Arguments{L"remove", L"--"}, Arguments{L"remove", L"--dry-run"},
                                   // JSON only describes a dry run; a removal never takes it.
                                   Arguments{L"remove", L"--json", L"{ID-1}"},
                                   Arguments{L"remove", L"--dry-run", L"--dry-run", L"{ID-1}"},
                                   Arguments{L"remove", L"--dry-run", L"--json", L"--json", L"{ID-1}"}}) {
        auto parse = ParseCliArguments(wrong);
        EXPECT_FALSE(parse.ok);
        EXPECT_FALSE(parse.error.empty());
        // The console program ends the message with a line break, and its own test counts exactly
        // one in standard error, so the parser's text must not bring another.
        EXPECT_EQ(parse.error.find('\n'), std::string::npos);
    }
}

TEST(CliArguments, Restore) {
    using Mode = CliCommand::Restore;
    const std::wstring run = L"20261218-072435-123-00001f3c";
    struct Case {
        // A refused row gives just its arguments and false. The remaining members are then zero or
        // empty and are not compared, since the loop leaves such a row early.
        Arguments arguments;
        bool ok;
        Mode mode;
        bool force;
        Arguments ids;
        unsigned days;
    } cases[] = {
        {{L"restore", L"--list"}, true, Mode::list, false, {}, 0},
        {{L"restore", L"--last"}, true, Mode::last, false, {}, 0},
        {{L"restore", L"--force", L"--last"}, true, Mode::last, true, {}, 0},
        {{L"restore", run}, true, Mode::run, false, {}, 0},
        {{L"restore", run, L"{ID-1}", L"--force", L"--", L"-odd"}, true, Mode::run, true, {L"{ID-1}", L"-odd"}, 0},
        {{L"restore", L"--purge", run}, true, Mode::purge, false, {}, 0},
        {{L"restore", L"--purge", L"--older-than", L"30"}, true, Mode::purgeOlder, false, {}, 30},
        // Nothing is restored, or deleted, on a command line that says two things or names no run.
        {{L"restore"}, false},
        {{L"restore", L"--list", L"--last"}, false},
        {{L"restore", L"--list", run}, false},
        {{L"restore", L"--last", run}, false},
        {{L"restore", L"--purge"}, false},
        {{L"restore", L"--purge", run, L"--older-than", L"3"}, false},
        {{L"restore", L"--purge", L"--force", run}, false},
        {{L"restore", L"--older-than", L"3"}, false},
        {{L"restore", L"--purge", L"--older-than", L"-3"}, false},
        {{L"restore", L"--purge", L"--older-than", L"3d"}, false},
        {{L"restore", L"--purge", L"--older-than"}, false},
        {{L"restore", L"--last", L"--last"}, false},
        {{L"restore", L"--all"}, false},
        // A folder name that is no run id never reaches a path.
        {{L"restore", L"..\\..\\Windows"}, false},
        {{L"restore", L"20261318-072435-123-00001f3c"}, false},
    };
    for (const auto& c : cases) {
        auto parse = ParseCliArguments(c.arguments);
        // Prints the parser's message with a failure in this round, which also shows which row it
        // was.
        SCOPED_TRACE(parse.error);
        // Stops the test on a mismatch, as the checks below read either the error or the command
        // depending on this flag.
        ASSERT_EQ(parse.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(parse.error.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(parse.command.kind, CliCommand::Kind::Restore);
        EXPECT_EQ(parse.command.restore, c.mode);
        EXPECT_EQ(parse.command.force, c.force);
        EXPECT_EQ(parse.command.ids, c.ids);
        EXPECT_EQ(parse.command.days, c.days);
        // The run id is set in the two modes that name a run and stays empty in the others. It is
        // a narrow string although the arguments are wide. The last refused row differs from the
        // accepted id in one digit, 13 for 12 after the year, so having the right length and
        // digits is not enough.
        const bool named = c.mode == Mode::run || c.mode == Mode::purge;
        EXPECT_EQ(parse.command.runId, named ? "20261218-072435-123-00001f3c" : "");
    }
    EXPECT_NE(CliHelpText().find("restore --list"), std::string::npos);
}

TEST(CatalogueOutput, JsonHasTheMembersInOrderAndEscapes) {
    std::vector<CatalogueRow> rows = {
        {ttUninstaller, L"Ask \"Toolbar\"", L"Ask.com", L"C:\\Program Files\\Ask\\u.exe /S",
         L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ask", true},
        {ttIE, L"Bar\tline\u0001 \u65e5\u672c", L"", L"", L"{ABC}", false},
    };
    const std::string json = CatalogueJson(rows);
    EXPECT_EQ(json,
              "[\n"
              "  {\"kind\": \"uninstaller\", \"name\": \"Ask \\\"Toolbar\\\"\", \"description\": \"Ask.com\", "
              "\"path\": \"C:\\\\Program Files\\\\Ask\\\\u.exe /S\", "
              "\"id\": \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Ask\", "
              "\"icon\": true},\n"
              "  {\"kind\": \"ie\", \"name\": \"Bar\\tline\\u0001 \xe6\x97\xa5\xe6\x9c\xac\", \"description\": \"\", "
              "\"path\": \"\", \"id\": \"{ABC}\", \"icon\": false}\n"
              "]\n");
    // No rows still give a valid JSON array, so a reader needs no special case for an empty
    // result.
    EXPECT_EQ(CatalogueJson({}), "[]\n");
}

TEST(CatalogueOutput, TextGroupsByKind) {
    // The Internet Explorer row stands between the two programs, so the output is right only if
    // rows are collected by kind and not printed as they come.
    std::vector<CatalogueRow> rows = {
        {ttUninstaller, L"First Toolbar", L"Maker", L"u.exe", L"HKEY_CURRENT_USER\\k1", false},
        {ttIE, L"IE Bar", L"", L"bar.dll", L"{ABC}", false},
        {ttUninstaller, L"Second Toolbar", L"", L"u2.exe", L"HKEY_CURRENT_USER\\k2", false},
    };
    const std::string text = CatalogueText(rows);
    const size_t programs = text.find("Programs registered for uninstall (2)");
    const size_t ie = text.find("Internet Explorer toolbars (1)");
    ASSERT_NE(programs, std::string::npos);
    ASSERT_NE(ie, std::string::npos);
    EXPECT_LT(programs, text.find("First Toolbar"));
    // The second program is the last row, yet it must appear before the Internet Explorer heading.
    EXPECT_LT(text.find("Second Toolbar"), ie);
    EXPECT_NE(text.find("id: {ABC}"), std::string::npos);
    EXPECT_NE(text.find("3 entries found."), std::string::npos);
    // A kind without rows gets no heading.
    EXPECT_EQ(text.find("Google Chrome"), std::string::npos);
    EXPECT_EQ(CatalogueText({}), "No toolbars found.\n");
}

TEST(CatalogueOutput, EdgeHasItsGroupAfterChrome) {
    // The rows come as Edge, Firefox, Chrome, so the order in the text cannot be taken over from
    // the input.
    const std::vector<CatalogueRow> rows = {
        {ttEdge, L"Search Bar (Work)", L"", L"", L"eeee", false, L"Work"},
        {ttFirefox, L"Fox Bar", L"", L"", L"fox@bar", false},
        {ttChrome, L"Search Bar", L"", L"", L"cccc", false},
    };
    const std::string text = CatalogueText(rows);
    const size_t chrome = text.find("Google Chrome extensions (1)");
    const size_t edge = text.find("Microsoft Edge extensions (1)");
    const size_t firefox = text.find("Mozilla Firefox add-ons (1)");
    ASSERT_NE(edge, std::string::npos) << text;
    // A missing Chrome heading fails here as well: find then gives npos, the largest size_t, which
    // is not less than any position.
    EXPECT_LT(chrome, edge);
    EXPECT_LT(edge, text.find("id: eeee"));
    EXPECT_LT(text.find("id: eeee"), firefox);
    EXPECT_NE(CatalogueJson(rows).find("{\"kind\": \"edge\", \"name\": \"Search Bar (Work)\""), std::string::npos);
}

TEST(CatalogueOutput, RemovalLines) {
    // The kind is the same word as in the JSON. The reason is an optional last argument and, when
    // given, follows the name after another colon.
    EXPECT_EQ(RemovalLine(true, ttIE, L"Bar"), "removed ie: Bar");
    EXPECT_EQ(RemovalLine(false, ttUninstaller, L"Ask Toolbar"), "failed uninstaller: Ask Toolbar");
    EXPECT_EQ(RemovalLine(false, ttChrome, L"Ext", std::string("Preferences locked")),
              "failed chrome: Ext: Preferences locked");
}

TEST(CatalogueOutput, ARemovalThatFailsOnRightsSaysSo) {
    struct Case {
        bool result;
        std::uint32_t error;
        const char* line;
    } cases[] = {
        {true, 0, "removed ie: Bar"},
        {true, 5, "failed ie: Bar: access denied: run as administrator"},     // the value stayed
        {false, 5, "failed ie: Bar: access denied: run as administrator"},
        {false, 740, "failed ie: Bar: access denied: run as administrator"},  // elevation required
        {false, 0, "failed ie: Bar"},
        {false, 2, "failed ie: Bar"},
        {true, 1008, "failed ie: Bar"},
    };
    for (const auto& c : cases) {
        // Success needs both a true result and error 0. The row {true, 5} is a failure for that
        // reason, and so is {true, 1008}.
        const bool removed = RemovalSucceeded(c.result, c.error);
        // A reason is asked for only after a failure. Codes 5 and 740 have a text of their own; 2
        // and 1008 have none, so the line ends with the name.
        EXPECT_EQ(RemovalLine(removed, ttIE, L"Bar", removed ? std::nullopt : FailureReason(c.error)), c.line)
            << c.result << " " << c.error;
    }
    // A reason of the entry's own says what to do; it is never "run as administrator".
    EXPECT_EQ(RemovalLine(false, ttChrome, L"Bar", FailureReason(1008, L"start Quillmere from your desktop")),
              "failed chrome: Bar: start Quillmere from your desktop");
    // Code 5 alone would give the "access denied" text, so this shows that the entry's own text
    // goes before the one chosen by code.
    EXPECT_EQ(RemovalLine(false, ttFirefox, L"Bar", FailureReason(5, L"cannot be removed with your rights: c:\\x")),
              "failed firefox: Bar: cannot be removed with your rights: c:\\x");
}

