#include "system/GdiPlus_win.h"

#include <algorithm>
#include <optional>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace GdiPlus {

namespace {

std::optional<Api> Load() {
    // Windows keeps GDI+ side by side in WinSxS; from Vista on the system
    // folder holds it too, which is where it is taken from here. Windows XP
    // may have it in WinSxS alone, and then pictures are not read there.
    UniqueHModule module = LoadSystemLibrary(L"gdiplus.dll");
    if (!module) {
        Logger::Log(L"GdiPlus: gdiplus.dll could not be loaded from the system folder; pictures are not read");
        return std::nullopt;
    }
    Api api{};
    const HMODULE m = module.Get();
    auto resolve = [m](const char* name, auto& entry) { return ResolveEntry(m, L"GdiPlus: gdiplus.dll", name, entry); };
    bool complete = resolve("GdiplusStartup", api.GdiplusStartup);
    complete = resolve("GdiplusShutdown", api.GdiplusShutdown) && complete;
    complete = resolve("GdipLoadImageFromFile", api.GdipLoadImageFromFile) && complete;
    complete = resolve("GdipLoadImageFromStream", api.GdipLoadImageFromStream) && complete;
    complete = resolve("GdipGetImageWidth", api.GdipGetImageWidth) && complete;
    complete = resolve("GdipGetImageHeight", api.GdipGetImageHeight) && complete;
    complete = resolve("GdipDisposeImage", api.GdipDisposeImage) && complete;
    complete = resolve("GdipCreateFromHDC", api.GdipCreateFromHDC) && complete;
    complete = resolve("GdipSetInterpolationMode", api.GdipSetInterpolationMode) && complete;
    complete = resolve("GdipSetPixelOffsetMode", api.GdipSetPixelOffsetMode) && complete;
    complete = resolve("GdipDrawImageRectI", api.GdipDrawImageRectI) && complete;
    complete = resolve("GdipDeleteGraphics", api.GdipDeleteGraphics) && complete;
    complete = resolve("GdipImageGetFrameCount", api.GdipImageGetFrameCount) && complete;
    complete = resolve("GdipImageSelectActiveFrame", api.GdipImageSelectActiveFrame) && complete;
    complete = resolve("GdipGetPropertyItemSize", api.GdipGetPropertyItemSize) && complete;
    complete = resolve("GdipGetPropertyItem", api.GdipGetPropertyItem) && complete;
    if (!complete) {
        Logger::Log(L"GdiPlus: gdiplus.dll is incomplete; pictures are not read");
        return std::nullopt;
    }
    // Loaded to the end of the run, as an imported library would be; the
    // session below shuts GDI+ down then.
    (void)module.Release();
    return api;
}

// GDI+ for the whole run, started by the first picture.
class Session {
public:
    Session() : api_(Load()) {
        if (!api_) return;
        Gdiplus::GdiplusStartupInput input;
        started_ = api_->GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
        if (!started_) Logger::Log(L"GdiPlus: GdiplusStartup failed; pictures are not read");
    }
    ~Session() {
        if (started_) api_->GdiplusShutdown(token_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Api* Functions() const noexcept { return started_ ? &*api_ : nullptr; }

private:
    std::optional<Api> api_;
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

}  // namespace

const Api* Started() {
    static Session session;
    return session.Functions();
}

MemoryImage LoadImageFromBytes(const Api& api, std::span<const std::uint8_t> bytes) {
    MemoryImage image;
    // The stream keeps a copy of its own in memory it allocates and frees itself.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, image.stream_.Put())) || !image.stream_) {
        Logger::Log(L"GdiPlus: no memory stream for a picture");
        return {};
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        ULONG written = 0;
        if (FAILED(image.stream_.Get()->Write(bytes.data() + done, chunk, &written)) || written == 0) {
            Logger::Log(L"GdiPlus: a picture could not be copied into its memory stream");
            return {};
        }
        done += written;
    }
    const LARGE_INTEGER start{};
    if (FAILED(image.stream_.Get()->Seek(start, STREAM_SEEK_SET, nullptr))) {
        Logger::Log(L"GdiPlus: a picture's memory stream could not be rewound");
        return {};
    }
    if (api.GdipLoadImageFromStream(image.stream_.Get(), image.image_.Put()) != Gdiplus::Ok) image.image_.Reset();
    return image;
}

}  // namespace GdiPlus
