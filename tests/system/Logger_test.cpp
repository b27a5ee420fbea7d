/*
 * Checks that logging never disturbs its caller, whether the sink is absent, working or throwing,
 * and how a caught exception turns into a line of text. The sink is shared by the whole process,
 * so each test that sets one keeps the previous sink and puts it back.
 */
#include "system/Logger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(Logger, RecordsNothingWithoutASink) {
    Logger::Sink previous = Logger::SetSink({});
    EXPECT_NO_THROW(Logger::Log(L"XFile.GetShortcutPath: PFile.Load fail: c:\\x.lnk"));
    Logger::SetSink(previous);
}

TEST(Logger, HandsTextsToTheSinkAndSurvivesAFailingOne) {
    std::vector<std::wstring> seen;
    Logger::Sink previous = Logger::SetSink([&](const std::wstring& text) { seen.push_back(text); });
    Logger::Log(L"one");
    Logger::Log(L"two");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"one", L"two"}));

    Logger::SetSink([](const std::wstring&) { throw std::runtime_error("sink broke"); });
    EXPECT_NO_THROW(Logger::Log(L"three"));
    // Must run before the test ends, and so must the same step in the other tests: a sink that
    // captured a local vector by reference would otherwise outlive it.
    Logger::SetSink(previous);
}

// Every exception becomes text one way: its what() (UTF-8), or nothing, which
// the log spells "unknown error".
TEST(Logger, TellsWhatWasCaught) {
    EXPECT_EQ(Logger::ExceptionText(std::make_exception_ptr(std::runtime_error("caf\xc3\xa9 failed"))), L"caf\u00e9 failed");
    // An int is no std::exception and has no what(), so the text is empty.
    EXPECT_EQ(Logger::ExceptionText(std::make_exception_ptr(42)), L"");
    EXPECT_EQ(Logger::ExceptionText(nullptr), L"");

    std::vector<std::wstring> lines;
    const Logger::Sink previous = Logger::SetSink([&](const std::wstring& line) { lines.push_back(line); });
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        // Takes no exception argument, so it has to be called inside the catch block, while the
        // exception is still the current one.
        Logger::LogCaught(L"Save: ");
    }
    try {
        throw 42;
    } catch (...) {
        Logger::LogCaught(L"Load: ");
    }
    Logger::SetSink(previous);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Save: disk full", L"Load: unknown error"}));
}
