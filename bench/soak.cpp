// Soak run: a long scripted session over the headless backend. The button is
// held over the panel for a number of passes of the main loop, then every
// family is plotted many times, in batches with the screen cleared between
// them, and the close box ends it. Prints passes and plots per second and the
// resident memory; built with LeakSanitizer it also ends in a leak check.
//
//   bench_soak [--passes N] [--plots N] [--batch N] [--max-growth-pages N]
//
// Defaults: a million passes, ten thousand plots of each family in batches of
// a hundred. A small warm-up round of the same steps comes first, so that the
// memory at the start already holds what the first drawing allocates once
// (frame, fill stamps); the run fails when the anonymous resident memory at the
// end lies more than --max-growth-pages above it, or when the session does not
// end at the close box after the planned passes and plots.
//
// Under LeakSanitizer run it with LSAN_OPTIONS=malloc_context_size=1: the
// sanitizer keeps every distinct allocation stack it meets, and that store
// grows by some 30 pages over a run, which would hide the program's own memory.
// A leak it reports then shows its allocating call only; the scripted session
// test, run with full stacks, walks the same code.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "app/program.h"
#include "platform/backends/headless.h"
#include "platform/dos.h"
#include "wrapped.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Counts {
    long passes = 0; // readout steps: one per pass of a page
    long plots = 0;  // finished plots
    bool in_intr = false;
};
Counts counts;
// Called at every pass while the button is held; releases it when enough passed.
std::function<void()> on_pass;
// The button is held for a number of passes; when the loop would rest, as the
// panel it repaints stays the same, the pointer moves a pixel on the panel.
bool holding = false;

// Resident pages, all of them and the anonymous ones (heap and stacks). Code and
// data read from files come in as first used, the unwinder's tables at the first
// exception for one; what a leak would grow is the anonymous part.
struct Resident {
    long total = 0, anonymous = 0;
};
Resident resident() {
    long size = 0, total = 0, file = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld %ld", &size, &total, &file) != 3) total = file = 0;
        std::fclose(f);
    }
    return {total, total - file};
}

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Family {
    const char* name;
    int page, row;
    const char* params; // nullptr: reads none
};
const Family families[] = {
    {"y=sqr(x)", 1, 0, nullptr},     {"y=k*x+b", 1, 1, "0.5 1"}, {"y=a*sqrt(x)+b", 1, 2, "2 -3"},
    {"circle", 1, 3, "1 2 3"},       {"y=x*x*x", 2, 0, nullptr}, {"y=a*sin(b*x)", 2, 1, "2 1"},
    {"y=a*cos(b*x)", 2, 2, "3 0.5"},
};

// The session's steps, each taken when the main loop waits for input.
struct Plan {
    std::deque<std::function<void()>> steps;
    const char* params = nullptr; // of the plotter last clicked

    void click(int x, int y) {
        steps.push_back([x, y] { headless::click(x, y); });
    }
    void hold(long passes) {
        steps.push_back([passes] {
            const long until = counts.passes + passes;
            headless::move(30, 30); // on the panel, off every box and the field
            headless::press();
            holding = true;
            on_pass = [until] {
                if (counts.passes != until) return;
                headless::release();
                holding = false;
            };
        });
    }
    // A click on a family's item; `owner` is the plan that answers its read.
    void plot(const Family& f, Plan& owner) {
        steps.push_back([&owner, &f] {
            owner.params = f.params;
            headless::click(15, 15 + 20 * f.row);
        });
    }
    // Every family `each` times, in batches, the screen cleared after each. A
    // batch's steps are made when it begins, so the plan stays small and its
    // memory the same from batch to batch.
    void plots(long each, long batch) { steps.push_back(batch_step(each, batch)); }
    std::function<void()> batch_step(long left, long batch) {
        return [this, left, batch] {
            Plan b;
            const long n = std::min(batch, left);
            for (int page : {1, 2}) {
                for (long k = 0; k < n; ++k)
                    for (const Family& f : families)
                        if (f.page == page) b.plot(f, *this);
                if (page == 1) b.click(195, 95); // forward
            }
            b.click(15, 75); // clear the screen
            b.click(5, 95);  // back
            if (left > n) b.steps.push_back(batch_step(left - n, batch));
            steps.insert(steps.begin(), std::make_move_iterator(b.steps.begin()),
                         std::make_move_iterator(b.steps.end()));
        };
    }
    void then(std::function<void()> fn) { steps.push_back(std::move(fn)); }
};

} // namespace

// Linked with --wrap for these three: counts of passes and plots, and whether a
// wait happens inside a mouse query (the main loop) or outside (a plotter reading).
extern "C" void REAL_readoutstep();
extern "C" void WRAP_readoutstep() {
    ++counts.passes;
    if (on_pass) on_pass();
    REAL_readoutstep();
}
extern "C" void REAL_finishplot();
extern "C" void WRAP_finishplot() {
    REAL_finishplot();
    ++counts.plots;
}
extern "C" void REAL_intr(std::uint8_t vector, registers& regs);
extern "C" void WRAP_intr(std::uint8_t vector, registers& regs) {
    const bool outer = counts.in_intr;
    counts.in_intr = true;
    REAL_intr(vector, regs);
    counts.in_intr = outer;
}

int main(int argc, char** argv) {
    long passes = 1000000, plots = 10000, batch = 100, max_growth = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long v = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--passes"))
            passes = v;
        else if (!std::strcmp(argv[i], "--plots"))
            plots = v;
        else if (!std::strcmp(argv[i], "--batch"))
            batch = v;
        else if (!std::strcmp(argv[i], "--max-growth-pages"))
            max_growth = v;
        else
            return std::fprintf(stderr, "unknown option %s\n", argv[i]), 2;
    }
    if (passes < 0 || plots < 0 || batch < 1) return std::fprintf(stderr, "bad counts\n"), 2;
    const long page_kb = sysconf(_SC_PAGESIZE) / 1024;

    headless::reset();
    headless::set_refresh_us(16667); // presents at a display's pace, not after every query

    Plan plan;
    Resident rss_first, rss_start, rss_end;
    Clock::time_point t;
    double hold_s = 0, plot_s = 0;
    long passes_at = 0, plots_at = 0;
    bool planned_end = false;
    plan.then([&] { rss_first = resident(); });
    // Warm-up: a short hold and one batch of plots of the run's own size, so the
    // plan's steps for a batch are already allocated once.
    plan.hold(1000);
    plan.plots(batch, batch);
    plan.then([&] {
        rss_start = resident();
        passes_at = counts.passes;
        t = Clock::now();
    });
    plan.hold(passes);
    plan.then([&] {
        hold_s = seconds_since(t);
        passes_at = counts.passes - passes_at;
        plots_at = counts.plots;
        t = Clock::now();
    });
    plan.plots(plots, batch);
    plan.then([&] {
        plot_s = seconds_since(t);
        plots_at = counts.plots - plots_at;
        rss_end = resident();
        planned_end = true;
        headless::click(195, 5); // the close box
    });

    headless::on_idle([&] {
        if (!counts.in_intr) {
            // A plotter reads its parameters.
            if (!plan.params) throw headless::ScriptExhausted{};
            headless::enter_line(plan.params);
            plan.params = nullptr;
            return;
        }
        if (holding) {
            // Held still, the loop would sleep: the pointer moves a pixel.
            static int x = 30;
            x = 61 - x;
            headless::move(x, 30);
            return;
        }
        on_pass = nullptr;
        if (plan.steps.empty()) throw headless::ScriptExhausted{};
        auto step = std::move(plan.steps.front());
        plan.steps.pop_front();
        step();
        // A step that queued nothing (a measurement) lets the next one follow at once.
        while (headless::pending() == 0 && !plan.steps.empty()) {
            step = std::move(plan.steps.front());
            plan.steps.pop_front();
            step();
        }
    });

    int code = -1;
    try {
        code = headless::run(plotter_main);
    } catch (const headless::ScriptExhausted&) {
        std::fprintf(stderr, "the session stopped waiting for input it was not given\n");
        return 1;
    }
    headless::on_idle(nullptr);

    // A click on an item that reads nothing may plot it more than once: the
    // press lasts longer than such a plot.
    const long plotted_wanted = 7 * plots;
    std::printf("hold:  %ld passes in %.2f s, %.0f passes/s\n", passes_at, hold_s,
                hold_s > 0 ? double(passes_at) / hold_s : 0.0);
    std::printf("plots: %ld clicks (%ld on each family), %ld plots in %.2f s, %.0f plots/s\n",
                7 * plots, plots, plots_at, plot_s, plot_s > 0 ? double(plots_at) / plot_s : 0.0);
    for (const auto& [what, r] :
         {std::pair{"at start-up", rss_first}, std::pair{"at start (after warm-up)", rss_start},
          std::pair{"at end", rss_end}})
        std::printf("resident memory %-25s %6ld kB, of it anonymous %6ld kB\n", what,
                    r.total * page_kb, r.anonymous * page_kb);
    std::printf("growth from start to end: %+ld pages, anonymous %+ld pages\n",
                rss_end.total - rss_start.total, rss_end.anonymous - rss_start.anonymous);
    std::fflush(stdout);

    bool ok = true;
    if (code != 0 || !planned_end) {
        std::fprintf(stderr, "the session ended with exit code %d before its end\n", code);
        ok = false;
    }
    if (passes_at < passes || plots_at < plotted_wanted) {
        std::fprintf(stderr, "ran %ld passes and %ld plots, fewer than %ld and %ld\n", passes_at,
                     plots_at, passes, plotted_wanted);
        ok = false;
    }
    if (rss_end.anonymous - rss_start.anonymous > max_growth) {
        std::fprintf(stderr, "anonymous resident memory grew by %ld pages, more than %ld\n",
                     rss_end.anonymous - rss_start.anonymous, max_growth);
        ok = false;
    }
    return ok ? 0 : 1;
}
