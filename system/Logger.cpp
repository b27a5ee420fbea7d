#include "system/Logger.h"

#include <exception>
#include <utility>

#include "system/XString.h"

namespace {
Logger::Sink& CurrentSink() {
    static Logger::Sink sink;
    return sink;
}
}  // namespace

void Logger::Log(const std::wstring& text) noexcept {
    try {
        if (auto& sink = CurrentSink()) sink(text);
    } catch (...) {
        // A log line is never worth a failure of its caller.
    }
}

Logger::Sink Logger::SetSink(Sink sink) {
    return std::exchange(CurrentSink(), std::move(sink));
}

void Logger::LogCaught(const std::wstring& where) noexcept {
    const std::exception_ptr caught = std::current_exception();
    if (!caught) {
        Log(where);
        return;
    }
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        try {
            Log(where + XString::FromUtf8(e.what()));
        } catch (...) {
            Log(where);
        }
    } catch (...) {
        try {
            Log(where + L"unknown error");
        } catch (...) {
        }
    }
}
