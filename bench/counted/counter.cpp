// Linked into the counted builds of the plotter, the window's and the page's,
// with --wrap for readoutstep: passes of the main loop (one readout step
// each). The window's wraps the backend's next_event and sleep_us too: the
// time spent waiting for input or sleeping until a refresh, so that the
// benchmark can tell the loop's speed while it runs from its rests. A wait
// still going on when the counts are read is told by its start, on the
// backend's clock (the monotonic one), so that waits of any length count only
// for the time they took within a reading. The page's waits are the browser's
// turns, which its benchmark times from the page itself: a wrapper of
// next_event there would be one more frame to suspend and resume on every
// query, which the page as it is served does not have.
//
// The window's build shares the counts through a file mapped into memory,
// named by PLOTTER_COUNTS; the page's has its count as an exported function.
#include <cstdint>

#include "platform/private/backend.h"
#include "wrapped.h"

namespace {
struct Counts {
    std::uint64_t passes = 0;
    std::uint64_t waited_us = 0;        // in next_event with a timeout or sleep_us, ended
    std::uint64_t waiting_since_us = 0; // the start of the wait going on, or 0
};
Counts own;
Counts* counts = &own;
} // namespace

extern "C" void REAL_readoutstep();
extern "C" void WRAP_readoutstep() {
    ++counts->passes;
    REAL_readoutstep();
}

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
extern "C" EMSCRIPTEN_KEEPALIVE double counted_passes() {
    return static_cast<double>(counts->passes);
}
#else
namespace {
std::uint64_t clock_us() {
    return platform::backend::now_us();
}

// Counts the time from its making to its end as waiting.
struct Waiting {
    std::uint64_t start = clock_us();
    Waiting() { counts->waiting_since_us = start; }
    ~Waiting() {
        counts->waited_us += clock_us() - start;
        counts->waiting_since_us = 0;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};
} // namespace

extern "C" bool REAL_next_event(platform::Event& e, int timeout_ms);
extern "C" bool WRAP_next_event(platform::Event& e, int timeout_ms) {
    if (timeout_ms == 0) return REAL_next_event(e, 0);
    const Waiting waiting;
    return REAL_next_event(e, timeout_ms);
}

extern "C" void REAL_sleep_us(std::uint64_t us);
extern "C" void WRAP_sleep_us(std::uint64_t us) {
    const Waiting waiting;
    REAL_sleep_us(us);
}

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {
// Before main: the counts go to the shared file from the first pass on.
[[maybe_unused]] const bool mapped = [] {
    const char* path = std::getenv("PLOTTER_COUNTS");
    if (!path) return false;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(Counts)) != 0) return false;
    void* p = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return false;
    counts = new (p) Counts{};
    return true;
}();
} // namespace
#endif
