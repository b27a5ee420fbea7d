#pragma once
// Collects the diagnostic log for the length of a test.

#include <string>
#include <vector>

#include "system/Logger.h"

class LogCapture {
public:
    LogCapture() { previous_ = Logger::SetSink([this](const std::wstring& text) { lines.push_back(text); }); }
    ~LogCapture() { Logger::SetSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::wstring> lines;

private:
    Logger::Sink previous_;
};
