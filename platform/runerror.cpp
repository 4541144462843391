// Run-time errors. The place is reported as an offset into the executable so
// that it stays the same from run to run whatever address the loader picked.

#include "platform/runerror.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/private/backend.h"
#include "platform/private/end_wait.h"
#include "platform/private/error_shown.h"

namespace {
platform::ErrorShower shower = nullptr;
} // namespace

void platform::show_errors_by(ErrorShower show) {
    shower = show;
}

void runerror(int code, const void* place) {
    // One byte back from the return address lies in the call instruction itself,
    // which the debug line tables attribute to the failing line.
    std::uintptr_t at = platform::backend::code_offset(place);
    auto offset = static_cast<std::uint32_t>(at == 0 ? 0 : at - 1);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", code,
                  static_cast<unsigned>(offset >> 16), static_cast<unsigned>(offset & 0xFFFFu));
    platform::backend::terminal_write(text);
    // Where the console writes, too: a person who started the program from a
    // menu has no terminal to read it on.
    std::string_view line(text);
    line.remove_suffix(1);
    if (shower) shower(line);
    platform::end_run_when_seen(code);
}
