// The line editor and the number reader fed raw key sequences, on the graphics
// screen or from standard input. A small model of the editor says what each
// run must end with: the numbers read (checked against strtod), run-time error
// 106, or 255 from Ctrl+Break; a run whose keys give out must still be waiting.
// On the screen, a line edited back to empty leaves the pixels as they were.
//
// Input: byte 0 picks the path, how many numbers to read and whether keys come
// one per wait or in a burst, bytes 1 and 2 the text cursor (out of range too);
// then one key per byte, see next_key.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/headless.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/graph.h"
#include "platform/private/real_round.h"
#include "platform/private/screen.h"
#include "platform/real.h"

namespace {

constexpr std::size_t line_max = 126;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "console fuzz: %s\n", what);
    std::abort();
}

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

enum class Kind { Text, Backspace, Escape, Enter, Tab, Break };
struct Step {
    Kind kind;
    char32_t ch = 0;
};

// One byte: the characters of numbers are the most likely, then any ASCII,
// Cyrillic, edit keys, an overlong run and arbitrary code points.
void next_key(Input& in, std::vector<Step>& out) {
    static const char number_chars[] = "0123456789.eE+- ,";
    const std::uint8_t b = in.byte();
    if (b < 0x60) {
        out.push_back({Kind::Text, char32_t(number_chars[b % (sizeof number_chars - 1)])});
    } else if (b < 0xA0) {
        out.push_back({Kind::Text, char32_t(0x20 + (b - 0x60) * 3 % 0x60)});
    } else if (b < 0xE0) {
        out.push_back({Kind::Text, char32_t(0x410 + (b - 0xA0))});
    } else if (b < 0xE8) {
        out.push_back({Kind::Backspace});
    } else if (b < 0xEA) {
        out.push_back({Kind::Escape});
    } else if (b < 0xF3) {
        out.push_back({Kind::Enter});
    } else if (b == 0xF3) {
        out.push_back({Kind::Tab});
    } else if (b == 0xF4) {
        out.push_back({Kind::Break});
    } else if (b == 0xF5) {
        const char32_t c = char32_t(number_chars[in.byte() % (sizeof number_chars - 1)]);
        for (int i = 0; i < 200; ++i) out.push_back({Kind::Text, c});
    } else {
        // Any code point, the invalid ones beyond U+10FFFF included.
        char32_t c = in.byte();
        c = c << 8 | in.byte();
        if (b >= 0xFA) c = (c << 8 | in.byte()) & 0x1FFFFF;
        out.push_back({Kind::Text, c});
    }
}

// Up to 21 bits, as the window hands a typed character over.
std::string utf8_of(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

// The byte a typed character leaves in the line, or -1 when it is not taken:
// control characters are not, a typographic or full-width sign of a number is
// its ASCII form, and one without a code page 866 form leaves '?'.
int taken(char32_t c) {
    if (c < 0x20 || c == 0x7F) return -1;
    const int b = cp866_from_unicode(typed_meaning(c));
    return b < 0 ? '?' : b;
}

bool digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The number format: sign, digits with one optional point (a digit at least),
// then an optional exponent of at most 63 with its own sign.
bool well_formed(const std::string& t) {
    std::size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    bool any = false;
    while (i < n && digit(std::uint8_t(t[i]))) ++i, any = true;
    if (i < n && t[i] == '.')
        for (++i; i < n && digit(std::uint8_t(t[i])); ++i) any = true;
    if (!any) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        long e = 0;
        bool exp_digits = false;
        for (; i < n && digit(std::uint8_t(t[i])); ++i) {
            exp_digits = true;
            e = std::min(e * 10 + (t[i] - '0'), 1000L);
        }
        if (!exp_digits || e > 63) return false;
    }
    return i == n;
}

// What reading the numbers from these lines must give.
struct Outcome {
    enum Kind { Numbers, Error106, Waiting } kind = Waiting;
    std::vector<std::string> tokens;
};

Outcome expected(const std::vector<std::string>& lines, bool input_ends, int count) {
    Outcome o;
    for (const std::string& line : lines) {
        std::size_t i = 0;
        for (;;) {
            while (i < line.size() && std::uint8_t(line[i]) <= 0x20) ++i;
            if (i == line.size()) break;
            std::size_t start = i;
            while (i < line.size() && std::uint8_t(line[i]) > 0x20) ++i;
            std::string t = line.substr(start, i - start);
            if (!well_formed(t)) {
                o.kind = Outcome::Error106;
                return o;
            }
            double v = std::strtod(t.c_str(), nullptr);
            if (std::fabs(platform::round40(v)) > platform::real_max) {
                o.kind = Outcome::Error106;
                return o;
            }
            o.tokens.push_back(t);
            if (int(o.tokens.size()) == count) {
                o.kind = Outcome::Numbers;
                return o;
            }
        }
    }
    // Past the end of standard input a read fails.
    o.kind = input_ends ? Outcome::Error106 : Outcome::Waiting;
    return o;
}

// The value read for a well-formed token: strtod's, rounded to 40 bits, zero below
// the smallest real. Right on a 40-bit halfway point either neighbour may be correct.
bool value_matches(const std::string& t, double got) {
    const double d = std::strtod(t.c_str(), nullptr);
    double want = platform::round40(d);
    if (std::fabs(want) < platform::real_min) want = 0.0;
    if (got == want) return true;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFF) != 0x1000) return false;
    const double ulp = std::ldexp(1.0, std::ilogb(d) - 39);
    return std::fabs(got - d) <= ulp / 2;
}

// Walks the whole screen: left out of the coverage that guides the fuzzer.
__attribute__((no_sanitize("coverage"))) void check_colours() {
    const std::vector<std::uint8_t>& p = platform::screen().pixels;
    std::size_t i = 0;
    for (; i + 8 <= p.size(); i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p.data() + i, sizeof eight);
        if (eight & 0xF0F0F0F0F0F0F0F0u) fail("a pixel holds a colour above 15");
    }
    for (; i < p.size(); ++i)
        if (p[i] > 15) fail("a pixel holds a colour above 15");
}

// Something to echo over, so that a restore that misses a pixel shows: pixel i
// takes (i * 7 + i / 640 * 3) & 15. Each stretch of 640 is the stretch of
// (t * 7) & 15 entered 21q along for the q-th (7 * 7 is 1 modulo 16), so it
// is copied from there. Walks the whole screen: left out of the coverage.
__attribute__((no_sanitize("coverage"))) void paint_background() {
    static const auto stretch = [] {
        std::array<std::uint8_t, 640 + 16> r{};
        for (std::size_t t = 0; t < r.size(); ++t) r[t] = std::uint8_t(t * 7 & 15);
        return r;
    }();
    auto& pixels = platform::screen().pixels;
    for (std::size_t start = 0, q = 0; start < pixels.size(); start += 640, ++q)
        std::memcpy(&pixels[start], &stretch[q * 21 % 16],
                    std::min<std::size_t>(640, pixels.size() - start));
    // Painted behind the drawing layer's back, so told as every writer tells it.
    platform::screen().changed(0, platform::screen().height - 1);
}

struct Run {
    int code = 0;
    bool exhausted = false;
    std::vector<double> values;
};

Run read_numbers(int count) {
    Run r;
    try {
        r.code = headless::run([&] {
            for (int i = 0; i < count; ++i) r.values.push_back(readnumber().to_double());
            skipline();
            checkio();
            halt(0);
        });
    } catch (const headless::ScriptExhausted&) {
        // On the screen a run-time error waits for its answer, the end announced.
        r.exhausted = headless::announced_end() < 0;
        if (!r.exhausted) r.code = headless::announced_end();
    }
    return r;
}

void check(const Outcome& want, const Run& got) {
    switch (want.kind) {
    case Outcome::Waiting:
        if (!got.exhausted) fail("ended although the keys did not finish the numbers");
        return;
    case Outcome::Error106:
        if (got.exhausted || got.code != 106) fail("a malformed number did not end with 106");
        if (headless::stdout_text().rfind("Runtime error 106 at ", 0) != 0)
            fail("error 106 without its message");
        return;
    case Outcome::Numbers:
        if (got.exhausted || got.code != 0) fail("well-formed numbers did not end the reads");
        if (got.values.size() != want.tokens.size()) fail("read a different count of numbers");
        for (std::size_t i = 0; i < want.tokens.size(); ++i)
            if (!value_matches(want.tokens[i], got.values[i])) fail("a number read wrong");
        return;
    }
}

// The editor as the keys drive it: the line being typed and the lines ended.
struct Editor {
    std::string line;
    std::vector<std::string> lines;
    bool broke = false;
    void apply(const Step& s) {
        switch (s.kind) {
        case Kind::Text: {
            const int b = taken(s.ch);
            if (b >= 0 && line.size() < line_max) line += char(b);
            break;
        }
        case Kind::Backspace:
            if (!line.empty()) line.pop_back();
            break;
        case Kind::Escape:
            line.clear();
            break;
        case Kind::Enter:
            lines.push_back(line);
            line.clear();
            break;
        case Kind::Tab:
            if (line.size() < line_max) line += ' ';
            break;
        case Kind::Break:
            broke = true;
            break;
        }
    }
};

void queue(const Step& s) {
    switch (s.kind) {
    case Kind::Text:
        headless::type(utf8_of(s.ch));
        break;
    case Kind::Backspace:
        headless::key(platform::Key::Backspace);
        break;
    case Kind::Escape:
        headless::key(platform::Key::Escape);
        break;
    case Kind::Enter:
        headless::key(platform::Key::Enter);
        break;
    case Kind::Tab:
        headless::key(platform::Key::Tab);
        break;
    case Kind::Break:
        headless::ctrl_break();
        break;
    }
}

// Keys one per wait, as a person types, or all at once (fast typing: a burst
// the window hands over faster than the program reads).
void fuzz_screen(Input& in, int count, bool burst) {
    std::vector<Step> steps;
    while (in.n > 0 && steps.size() < 4096) next_key(in, steps);
    // The lines up to the first break.
    Editor model;
    for (std::size_t i = 0; i < steps.size() && !model.broke; ++i) model.apply(steps[i]);

    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    paint_background();
    auto& pixels = platform::screen().pixels;

    headless::set_fast_typing(burst);
    std::size_t next = 0;
    // Fed one per wait, everything before a step has been taken in when it is
    // fed: a line edited back to empty then shows no echo.
    Editor fed;
    static std::vector<std::uint8_t> line_start; // a screen's worth, kept from input to input
    std::size_t lines_fed = 0;
    bool started = false;
    headless::on_idle([&] {
        if (next == steps.size()) throw headless::ScriptExhausted{};
        if (burst) {
            while (next < steps.size()) queue(steps[next++]);
            return;
        }
        if (!started || fed.lines.size() != lines_fed) {
            line_start = pixels; // a new line begins here
            lines_fed = fed.lines.size();
            started = true;
        } else if (!fed.broke && fed.line.empty() && pixels != line_start) {
            // (After a break its "^C" stays on the screen until answered.)
            fail("an emptied line left echo behind");
        }
        fed.apply(steps[next]);
        queue(steps[next++]);
    });
    const Run got = read_numbers(count);
    check_colours();
    const Outcome want = expected(model.lines, false, count);
    const bool breaks = model.broke;
    if (want.kind == Outcome::Waiting && breaks) {
        if (got.exhausted || got.code != 255) fail("Ctrl+Break during a read did not end it");
        return;
    }
    // A break after the keys that end the reads: in a burst it may be taken in first.
    if (burst && breaks && !got.exhausted && got.code == 255) return;
    check(want, got);
}

void fuzz_terminal(Input& in, int count) {
    std::string text(reinterpret_cast<const char*>(in.p), in.n);
    headless::set_stdin(text);
    headless::set_display(false);
    // The model holds for ASCII input; other bytes are only run.
    bool ascii = true;
    for (char c : text) ascii = ascii && std::uint8_t(c) < 0x80;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, std::min(end - start, line_max)));
        start = end + 1;
    }
    lines.emplace_back(); // the end of input reads as an empty line
    const Run got = read_numbers(count);
    if (got.exhausted) fail("standard input never runs out");
    if (ascii) {
        check(expected(lines, true, count), got);
    } else if (got.code != 0 && got.code != 106) {
        fail("reading standard input ended neither with numbers nor with 106");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    headless::reset();
    headless::set_refresh_us(16667); // present as a window would, not after every key
    const std::uint8_t how = in.byte();
    const int count = 1 + (how >> 1) % 4;
    const int col = std::int8_t(in.byte()), row = std::int8_t(in.byte());
    gotoxy(col, row);
    if (how & 1)
        fuzz_screen(in, count, how & 0x10);
    else
        fuzz_terminal(in, count);
    headless::on_idle(nullptr);
    return 0;
}
