// Code addresses of a native executable as its symbols give them, for the
// backends' code_offset where the program runs as a process of the system
// (window, scripted, template): an ELF image on Linux, a PE image on Windows.
//
// Limits: elsewhere the address itself, which is right only for an image
// loaded where it was linked.

#include "platform/backends/native_image.h"

#include <cstring>

#if defined(__linux__) && __has_include(<dlfcn.h>) && __has_include(<elf.h>)
#include <dlfcn.h>
#include <elf.h>
#define PLOTTER_HAVE_DLADDR 1
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace native_image {

std::uintptr_t offset(const void* place) {
    auto addr = reinterpret_cast<std::uintptr_t>(place);
#ifdef PLOTTER_HAVE_DLADDR
    Dl_info info;
    if (place == nullptr || dladdr(place, &info) == 0 || info.dli_fbase == nullptr) return 0;
    auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    unsigned char ident[EI_NIDENT + 2];
    std::memcpy(ident, info.dli_fbase, sizeof ident); // e_ident, then e_type
    std::uint16_t type;
    std::memcpy(&type, ident + EI_NIDENT, sizeof type);
    return type == ET_EXEC ? addr : addr - base;
#elif defined(_WIN32)
    // Windows loads the image anywhere: the offset from its base, which the
    // image's symbols give less its preferred base.
    HMODULE module = nullptr;
    if (place == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                static_cast<LPCWSTR>(place), &module))
        return 0;
    return addr - reinterpret_cast<std::uintptr_t>(module);
#else
    return addr;
#endif
}

} // namespace native_image
