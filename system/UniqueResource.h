#pragma once
// One owner template for every kind of OS handle. A Traits type names the handle
// type, the value that means "nothing owned" and how to release a handle:
//
//   struct KeyTraits {
//       using Handle = HKEY;
//       static Handle Invalid() noexcept { return nullptr; }
//       static void Close(Handle h) noexcept { RegCloseKey(h); }
//   };
//   using UniqueHKey = UniqueResource<KeyTraits>;
//
// The owner can be moved but never copied, so a handle is released exactly once.

#include <utility>

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
    ~UniqueResource() { Reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    UniqueResource(UniqueResource&& other) noexcept : handle_(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    [[nodiscard]] Handle Get() const noexcept { return handle_; }
    [[nodiscard]] bool Valid() const noexcept { return handle_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives up ownership without releasing the handle.
    [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }

    // Releases the owned handle (if any) and takes ownership of another.
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Traits::Invalid()) Traits::Close(old);
    }

    // For APIs that fill a handle through a pointer: releases what is owned first.
    [[nodiscard]] Handle* Put() noexcept {
        Reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Invalid();
};
