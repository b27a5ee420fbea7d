#pragma once
// Owners of COM interface pointers, on the same owner template as every
// other handle.

#include <unknwn.h>

#include "system/UniqueResource.h"

namespace handle_traits {
template <typename Interface>
struct ComInterface {
    using Handle = Interface*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle p) noexcept { p->Release(); }
};
}  // namespace handle_traits

template <typename Interface>
using ComPtr = UniqueResource<handle_traits::ComInterface<Interface>>;

// Asks an object for another of its interfaces.
template <typename Wanted, typename Interface>
ComPtr<Wanted> QueryInterfaceOf(Interface* object, REFIID iid) {
    ComPtr<Wanted> result;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.Put()));
    return result;
}
