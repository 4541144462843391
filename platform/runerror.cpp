// Run-time errors. The place is reported as an offset into the executable so
// that it stays the same from run to run whatever address the loader picked.

#include "platform/runerror.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/private/backend.h"
#include "platform/private/console_screen.h"
#include "platform/private/input.h"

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

namespace {

// The address as the executable's own symbols give it: the offset from the load
// base for a position-independent image, the address itself for a fixed one.
std::uintptr_t image_address(const void* place) {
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

} // namespace

void runerror(int code, const void* place) {
    // One byte back from the return address lies in the call instruction itself,
    // which the debug line tables attribute to the failing line.
    std::uintptr_t at = image_address(place);
    auto offset = static_cast<std::uint32_t>(at == 0 ? 0 : at - 1);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", code,
                  static_cast<unsigned>(offset >> 16), static_cast<unsigned>(offset & 0xFFFFu));
    platform::backend::terminal_write(text);
    // Where the console writes, too: a person who started the program from a
    // menu has no terminal to read it on.
    std::string_view line(text);
    line.remove_suffix(1);
    platform::console_show(line);
    platform::end_run_when_seen(code);
}
