#pragma once
// An animated picture (a GIF file) played frame by frame: the window that
// shows it asks for the current frame to be drawn and, after the frame's
// delay, moves on to the next, round and round. Read through GDI+; a file
// that is missing or unreadable gives no animation.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "system/GdiPlus_win.h"

class TGifAnimation {
public:
    // Nothing is read when the file does not exist; an unreadable file is
    // logged.
    explicit TGifAnimation(const std::wstring& file);

    bool Loaded() const noexcept { return static_cast<bool>(image_); }
    std::size_t FrameCount() const noexcept { return delays_.size(); }
    std::size_t Frame() const noexcept { return frame_; }
    // How long the current frame stays, in milliseconds.
    unsigned Delay() const noexcept { return delays_.empty() ? 0 : delays_[frame_]; }

    // The next frame, after the last the first.
    void Advance() noexcept;
    // The current frame, stretched to `area`.
    void Draw(HDC dc, const RECT& area) const noexcept;

private:
    GdiPlus::UniqueImage image_;
    std::vector<unsigned> delays_;
    std::size_t frame_ = 0;
};
