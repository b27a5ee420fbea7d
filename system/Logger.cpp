/*
 * Hands failure texts to one sink shared by the whole process, and turns exceptions into such
 * texts; while the sink is empty, a text is dropped.
 */
#include "system/Logger.h"

#include <exception>
#include <utility>

#include "system/XString.h"

namespace {
// Being local to the function, the sink is constructed on first use, so even a static initialiser
// may log.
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

std::wstring Logger::ExceptionText(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return XString::FromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

void Logger::LogCaught(const std::wstring& where) noexcept {
    try {
        const std::wstring text = ExceptionText(std::current_exception());
        Log(where + (text.empty() ? L"unknown error" : text));
    } catch (...) {
        // Joining the texts can itself throw; passing where alone builds no new string here.
        Log(where);
    }
}
