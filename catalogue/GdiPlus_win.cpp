#include "catalogue/GdiPlus_win.h"

#include <cstring>
#include <optional>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace GdiPlus {

namespace {

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn& entry) {
    entry = ProcAddressOf<Fn>(module, name);
    if (!entry) Logger::Log(L"GdiPlus: gdiplus.dll has no " + std::wstring(name, name + strlen(name)));
    return entry != nullptr;
}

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
    bool complete = Resolve(m, "GdiplusStartup", api.GdiplusStartup);
    complete = Resolve(m, "GdiplusShutdown", api.GdiplusShutdown) && complete;
    complete = Resolve(m, "GdipLoadImageFromFile", api.GdipLoadImageFromFile) && complete;
    complete = Resolve(m, "GdipGetImageWidth", api.GdipGetImageWidth) && complete;
    complete = Resolve(m, "GdipGetImageHeight", api.GdipGetImageHeight) && complete;
    complete = Resolve(m, "GdipDisposeImage", api.GdipDisposeImage) && complete;
    complete = Resolve(m, "GdipCreateFromHDC", api.GdipCreateFromHDC) && complete;
    complete = Resolve(m, "GdipSetInterpolationMode", api.GdipSetInterpolationMode) && complete;
    complete = Resolve(m, "GdipSetPixelOffsetMode", api.GdipSetPixelOffsetMode) && complete;
    complete = Resolve(m, "GdipDrawImageRectI", api.GdipDrawImageRectI) && complete;
    complete = Resolve(m, "GdipDeleteGraphics", api.GdipDeleteGraphics) && complete;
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

}  // namespace GdiPlus
