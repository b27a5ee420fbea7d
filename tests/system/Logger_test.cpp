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
    Logger::SetSink(previous);
}
