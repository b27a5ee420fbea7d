#include "system/Logger.h"

#include <utility>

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
