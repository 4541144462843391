// The console: number input, line editing with its echo, the error latch,
// Ctrl-Break and the standard-input path.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/graph.h"
#include "platform/private/input.h"
#include "platform/private/screen.h"
#include "platform/private/text_watch.h"
#include "platform/real.h"

namespace {

using platform::Key;

// Outcome of one run. After a malformed number the values mean nothing, since a failed read still
// returns and its result is stored like the others.
struct Reads {
    int code = 0;
    std::vector<double> values;
};

// Reads count numbers, discards the rest of the line and checks, as the plotters do.
Reads read_numbers(int count) {
    Reads r;
    // A bad number does not break the loop: the latched error ends the run at checkio with 106,
    // and halt(0) is reached when nothing failed.
    r.code = headless::run([&] {
        for (int i = 0; i < count; ++i) r.values.push_back(readnumber().to_double());
        skipline();
        checkio();
        halt(0);
    });
    return r;
}

// "Runtime error NNN at HHHH:LLLL." and a line end.
bool is_error_message(const std::string& out, int code) {
    char head[32];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
    // Position 0 makes rfind a test for the prefix. Without the prefix place stays empty, and the
    // size test must come first because it keeps the indexing in range.
    std::string place = out.rfind(head, 0) == 0 ? out.substr(std::strlen(head)) : "";
    // Eleven characters are four digits, the colon, four digits, the point and the line end. As
    // place runs to the end of out, a match also proves that nothing else was written.
    if (place.size() != 11 || place[4] != ':' || place.substr(9) != ".\n") return false;
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        if (!std::isdigit(static_cast<unsigned char>(place[i])) &&
            (place[i] < 'A' || place[i] > 'F'))
            return false;
    return true;
}

struct NumberCase {
    const char* name;
    const char* input;
    int count;
    std::vector<double> expected; // empty: malformed
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name << ": " << c.count << " read from " << quoted(c.input);
    if (c.expected.empty()) *os << ", malformed";
    for (double v : c.expected) *os << ", " << v;
}

// The next real above 1.0, one step of 2^-39 up. The tie cases sit at 1 + 2^-40, halfway to this
// value, and at 1 + 3*2^-40, halfway from it to 1 + 2^-38.
constexpr double above_tie = 1.0 + 0x1p-39;
// An exponent is limited by its value, not its digits: 1e-64 is malformed although it would be
// zero, while 1e-0063 and 1e-45 are accepted and underflow to zero.
const NumberCase numbers[] = {
    {"comma as decimal point", "2,5\n", 1, {}},
    {"comma between two numbers", "2,3\n", 2, {}},
    {"exponent above 63", "1e64\n", 1, {}},
    {"negative exponent above 63", "1e-64\n", 1, {}},
    {"too large for a real", "1e39\n", 1, {}},
    {"just too large", "1.71e38\n", 1, {}},
    {"sign alone", "-\n", 1, {}},
    {"plus alone", "+\n", 1, {}},
    {"point alone", ".\n", 1, {}},
    {"exponent without digits before", "e5\n", 1, {}},
    {"exponent without digits", "1e\n", 1, {}},
    {"exponent sign without digits", "1e+\n", 1, {}},
    {"two signs", "--5\n", 1, {}},
    {"two points", "1.5.2\n", 1, {}},
    {"letters after digits", "12a\n", 1, {}},
    {"fractional exponent", "5e5.5\n", 1, {}},
    {"trailing point", "5.\n", 1, {5.0}},
    {"leading point", ".5\n", 1, {0.5}},
    {"signed leading point", "-.5\n", 1, {-0.5}},
    {"plus sign", "+7\n", 1, {7.0}},
    {"exponent", "2.5E1\n", 1, {25.0}},
    {"exponent 63 with leading zeros", "1e-0063\n", 1, {0.0}},
    {"underflow to zero", "1e-45\n", 1, {0.0}},
    {"largest magnitude in range", "-1.7e38\n", 1, {-1.7e38}},
    {"blanks, tabs and empty lines first", "\n \t\n   7\n", 1, {7.0}},
    {"two on one line", "3 4\n", 2, {3.0, 4.0}},
    {"two on two lines", "3\n4\n", 2, {3.0, 4.0}},
    {"third on the line discarded", "3 4 oops\n", 2, {3.0, 4.0}},
    {"halfway rounds to even", "1.0000000000009094947017729282379150390625\n", 1, {1.0}},
    {"halfway rounds up to even",
     "1.0000000000027284841053187847137451171875\n",
     1,
     {1.0 + 0x1p-38}},
    {"just above halfway",
     "1.00000000000090949470177292823791503906250000000001\n",
     1,
     {above_tie}},
    {"just below halfway", "1.00000000000090949470177292823791503906249999999999\n", 1, {1.0}},
};

using ConsoleNumberFormat = CaseOf<Afresh, NumberCase>;

TEST_P(ConsoleNumberFormat, ReadsAsTheFormatSays) {
    const NumberCase& c = GetParam();
    headless::set_stdin(c.input);
    Reads r = read_numbers(c.count);
    if (c.expected.empty()) {
        EXPECT_EQ(r.code, 106);
        EXPECT_TRUE(is_error_message(headless::stdout_text(), 106)) << headless::stdout_text();
    } else {
        EXPECT_EQ(r.code, 0) << headless::stdout_text();
        // A decimal that is no real reads as the real from_double gives it.
        std::vector<double> expected;
        for (double v : c.expected) expected.push_back(real::from_double(v).to_double());
        EXPECT_EQ(r.values, expected);
    }
}

// The prefix is empty, so a case runs as
// ConsoleNumberFormat.ReadsAsTheFormatSays/comma_as_decimal_point. Case names must still differ
// after CaseName has turned punctuation into underscores.
INSTANTIATE_TEST_SUITE_P(, ConsoleNumberFormat, ::testing::ValuesIn(numbers), CaseName{});

TEST(ConsoleNumbers, SkiplineDiscardsTheRestOfTheLineOnly) {
    start_afresh();
    headless::set_stdin("1 2 3\n4\n");
    std::vector<double> got;
    int code = headless::run([&] {
        got.push_back(readnumber().to_double());
        got.push_back(readnumber().to_double());
        // Drops the 3 with its line end. Taking too little would make the next read give 3, taking
        // too much would run it into the end of input.
        skipline();
        got.push_back(readnumber().to_double());
        checkio();
        halt(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(got, (std::vector<double>{1, 2, 4}));
}

TEST(ConsoleLatch, FailedReadStopsConsoleUntilCheckio) {
    start_afresh();
    headless::set_stdin("x\n5\n");
    // Starts at -1, so the 0.0 expected below shows that the second read returned zero.
    double second = -1;
    int code = headless::run([&] {
        readnumber();
        second = readnumber().to_double(); // must not take the 5
        skipline();
        // Must write nothing while the error is latched: the check of the whole output below would
        // fail on it. checkio then reports the error and ends the run.
        writeline("lost");
        gotoxy(1, 1);
        checkio();
        halt(0);
    });
    EXPECT_EQ(code, 106);
    EXPECT_EQ(second, 0.0);
    EXPECT_TRUE(is_error_message(headless::stdout_text(), 106)) << headless::stdout_text();
}

// The end of input never waits: skipline returns at it, a number missing at it
// is malformed, and a last line without its end is read.
TEST(ConsoleTerminal, SkiplineReturnsAtTheEndOfInput) {
    start_afresh(); // standard input empty and closed
    // The second skipline meets an end of input that the first has already reached. Neither may
    // latch an error, or the code would not be 0.
    EXPECT_EQ(headless::run([] {
                  skipline();
                  skipline();
                  checkio();
                  halt(0);
              }),
              0);
}

TEST(ConsoleTerminal, ANumberMissingAtTheEndOfInputIsMalformed) {
    start_afresh();
    // Blanks and the line end are passed over in search of a number, so the read meets the end of
    // input without a digit.
    headless::set_stdin("   \n");
    EXPECT_EQ(headless::run([] {
                  readnumber();
                  checkio();
                  halt(0);
              }),
              106);
}

TEST(ConsoleTerminal, ALastLineWithoutItsEndIsRead) {
    start_afresh();
    headless::set_stdin("8");
    Reads r = read_numbers(1);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.values, std::vector<double>{8});
}

TEST(ConsoleTerminal, WritesUtf8AndKeepsLinesTo126Characters) {
    start_afresh();
    // 125 blanks and the 7 fill the line, and the 8 is dropped. A longer limit would read 78, a
    // shorter one would leave the line blank.
    headless::set_stdin(std::string(125, ' ') + "78\n");
    Reads r;
    r.code = headless::run([&] {
        writeline(cp866("ошибка инициализации"));
        r.values.push_back(readnumber().to_double());
        skipline();
        checkio();
        halt(0);
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.values, std::vector<double>{7});
    // The text went in as CP866 and comes out as UTF-8. The whole output is compared, so an echo
    // of the input would show.
    EXPECT_EQ(headless::stdout_text(), "ошибка инициализации\n");
}

TEST(ConsoleTerminal, BreakEchoesOnTheTerminal) {
    start_afresh();
    headless::set_stdin("5\n");
    headless::ctrl_break();
    platform::pump_events(1); // a wait: that is when the break is taken in
    // The break outranks the 5 that is ready to be read: the run ends with 255 before halt(0).
    EXPECT_EQ(headless::run([] {
                  readnumber();
                  halt(0);
              }),
              255);
    EXPECT_EQ(headless::stdout_text(), "^C\n");
}

// Input handed over one step at a time while the program waits for a key, the
// way a user types: the keyboard buffer holds only a few keys. Every step
// queues some input.
class Typist {
  public:
    // A step runs when the program waits again, so a step that inspects the screen goes after the
    // keys whose echo it checks.
    Typist& then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    // Cuts the text into steps of at most eight bytes: 126 characters make 16 steps. An empty
    // string adds none, so line("") is Enter alone. The cut goes by bytes, so a UTF-8 character
    // must not straddle a multiple of eight.
    Typist& type(const std::string& ascii) {
        for (std::size_t i = 0; i < ascii.size(); i += 8)
            then([s = ascii.substr(i, 8)] { headless::type(s); });
        return *this;
    }
    Typist& key(Key k, int times = 1) {
        for (int i = 0; i < times; ++i) then([k] { headless::key(k); });
        return *this;
    }
    Typist& line(const std::string& ascii) { return type(ascii).key(Key::Enter); }
    void start() {
        // The callback keeps a pointer to this object, which must stay alive and in place until
        // the run is over. Once the steps are used up, a further wait throws, which ends a run
        // that would otherwise wait for ever.
        headless::on_idle([this] {
            if (next_ == steps_.size()) throw headless::ScriptExhausted{};
            steps_[next_++]();
        });
    }

  private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

// The graphics screen, open and covered in a pattern so that any pixel the
// echo fails to restore shows.
class ConsoleScreen : public Afresh {
  protected:
    void SetUp() override {
        Afresh::SetUp();
        // Sets the screen state directly, so size and content are known: 640 x 480 pixels, one
        // byte each, hold 80 x 30 text cells of 8 x 16.
        auto& s = platform::screen();
        s.width = 640;
        s.height = 480;
        s.pixels.resize(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                s.pixels[static_cast<std::size_t>(y * 640 + x)] =
                    static_cast<std::uint8_t>((x * 7 + y * 3) % 15); // never white
        s.open = true;
        // Taken once the pattern is complete: the tests measure changes against this copy.
        before = s.pixels;
    }

    // Pixels of a text cell (from 0) that differ from old.
    static int changed_in(const std::vector<std::uint8_t>& old, int col, int row) {
        // Cells count from 0, gotoxy from 1: the cursor at (79, 3) is cell (78, 2). The index is
        // not checked, so cells must lie within 80 x 30.
        int n = 0;
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = col * 8; x < col * 8 + 8; ++x)
                n += platform::screen().pixels[static_cast<std::size_t>(y * 640 + x)] !=
                     old[static_cast<std::size_t>(y * 640 + x)];
        return n;
    }
    // When this equals changed_in for one cell, nothing outside that cell has changed.
    static int changed_total(const std::vector<std::uint8_t>& old) {
        int n = 0;
        for (std::size_t i = 0; i < old.size(); ++i) n += platform::screen().pixels[i] != old[i];
        return n;
    }
    // Every changed pixel of the cell took the echo's colour.
    static bool echo_colour_only(const std::vector<std::uint8_t>& old, int col, int row) {
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = col * 8; x < col * 8 + 8; ++x) {
                auto i = static_cast<std::size_t>(y * 640 + x);
                // Unchanged pixels pass, so an untouched cell does as well; callers also check
                // that changed_in is above 0.
                if (platform::screen().pixels[i] != old[i] &&
                    platform::screen().pixels[i] != echo_colour)
                    return false;
            }
        return true;
    }

    // Reads numbers at the text cursor (col, row) until the program ends.
    int read_at(int col, int row, std::vector<double>& got, int count = 1) {
        // got is filled as the run goes, so it keeps what was read even if an exception ends the
        // run. There is no skipline: a second read goes on with what the first left on the line.
        return headless::run([&] {
            gotoxy(col, row);
            for (int i = 0; i < count; ++i) got.push_back(readnumber().to_double());
            checkio();
            halt(0);
        });
    }

    static constexpr std::uint8_t echo_colour = white;
    std::vector<std::uint8_t> before;
    Typist typist;
};

struct EditCase {
    const char* name;
    std::function<void(Typist&)> keys;
    double expected;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name << ", reads " << c.expected;
}

// Each script ends with Enter, which completes the line: 12, Backspace, 3 reads as 13. Deleting on
// an empty line must change nothing.
const EditCase edits[] = {
    {"Backspace deletes the last character",
     [](Typist& t) { t.type("12").key(Key::Backspace).line("3"); }, 13},
    {"Esc deletes the whole line", [](Typist& t) { t.type("99").key(Key::Escape).line("4"); }, 4},
    {"Backspace and Esc on an empty line",
     [](Typist& t) { t.key(Key::Backspace).key(Key::Escape).line("-6"); }, -6},
    {"Backspace after Esc",
     [](Typist& t) { t.type("1").key(Key::Escape).key(Key::Backspace).line("8"); }, 8},
    {"number on the line after an empty one", [](Typist& t) { t.key(Key::Enter).line(" 2.5"); },
     2.5},
};

using EditingKey = CaseOf<ConsoleScreen, EditCase>;

TEST_P(EditingKey, EditsTheLineBeforeItIsRead) {
    GetParam().keys(typist);
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got), 0);
    EXPECT_EQ(got, std::vector<double>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(, EditingKey, ::testing::ValuesIn(edits), CaseName{});

// A paste is typed as the keys would be: the first line of it, a line's worth.
struct PasteCase {
    const char* name;
    std::function<void(Typist&)> keys;
    std::vector<double> expected;
    int code = 0;
};

void PrintTo(const PasteCase& c, std::ostream* os) {
    *os << c.name << ", ends with " << c.code;
}

std::string ones(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "1 ";
    return s;
}

const PasteCase pastes[] = {
    {"the first line only, Enter typed after it",
     [](Typist& t) { t.then([] { headless::paste("1 2\r\n3"); }).key(Key::Enter).line("4"); },
     {1, 2, 4}},
    {"into a line typed, Tab a blank, a character without a place a '?'",
     [](Typist& t) {
         t.type("5").then([] { headless::paste("0\t6 \xe2\x82\xac"); }).key(Key::Enter).type("q");
     },
     {50, 6, 0},
     106},
    {"longer than the keyboard buffer, the keys typed after it in their place",
     [](Typist& t) {
         t.then([] {
              headless::paste("10 20 30 40 50 60 70");
              headless::type("8");
          }).key(Key::Enter);
     },
     {10, 20, 30, 40, 50, 60, 708}},
    {"a line's worth: what a typed line would not hold is dropped",
     [](Typist& t) { t.then([] { headless::paste(ones(64)); }).key(Key::Enter).line("7"); },
     [] {
         std::vector<double> v(63, 1);
         v.push_back(7);
         return v;
     }()},
};

using PastedText = CaseOf<ConsoleScreen, PasteCase>;

TEST_P(PastedText, IsTypedAsKeys) {
    GetParam().keys(typist);
    typist.start();
    std::vector<double> got;
    const auto& want = GetParam().expected;
    EXPECT_EQ(read_at(1, 3, got, static_cast<int>(want.size())), GetParam().code);
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(, PastedText, ::testing::ValuesIn(pastes), CaseName{});

TEST_F(ConsoleScreen, EchoSitsAtTheCursorAndIsTakenBackExactly) {
    auto& s = platform::screen();
    std::vector<std::uint8_t> after_line;
    typist.type("5")
        .then([&] {
            // Column 1, row 3: pixel rows 32 to 47.
            EXPECT_GT(changed_in(before, 0, 2), 0);
            EXPECT_TRUE(echo_colour_only(before, 0, 2));
            EXPECT_EQ(changed_total(before), changed_in(before, 0, 2));
            headless::key(Key::Backspace);
        })
        .then([&] {
            EXPECT_EQ(changed_total(before), 0);
            headless::type("78");
        })
        .then([&] {
            EXPECT_GT(changed_in(before, 1, 2), 0);
            headless::key(Key::Escape);
        })
        .then([&] {
            EXPECT_EQ(changed_total(before), 0);
            headless::enter_line("1");
        })
        .then([&] {
            // Enter moved to the next row: the second read echoes on pixel rows 48 to 63.
            after_line = s.pixels;
            headless::enter_line("2");
        });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got, 2), 0);
    EXPECT_EQ(got, (std::vector<double>{1, 2}));
    // Measured against after_line because the first line's echo stays on the screen; the equal
    // counts show that the second read left it alone.
    EXPECT_GT(changed_in(after_line, 0, 3), 0);
    EXPECT_EQ(changed_total(after_line), changed_in(after_line, 0, 3));
}

TEST_F(ConsoleScreen, LineStopsAt126Characters) {
    // 125 zeros, then "78": the 8 is neither taken nor echoed.
    std::vector<std::uint8_t> full;
    // The picture is kept before Enter, so the comparison at the end shows that Enter draws
    // nothing.
    typist.type(std::string(125, '0') + "78").then([&] {
        full = platform::screen().pixels;
        headless::key(Key::Enter);
    });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got), 0);
    EXPECT_EQ(got, std::vector<double>{7});
    // Character 126 sits at column 46 of the next row (80 + 46); 127 would be beside it.
    EXPECT_GT(changed_in(before, 45, 3), 0);
    EXPECT_EQ(changed_in(before, 46, 3), 0);
    EXPECT_EQ(full, platform::screen().pixels);
}

TEST_F(ConsoleScreen, BurstOfKeysLosesNothingThatFitsTheLine) {
    // Two lines handed over at once, far more than the keyboard buffer holds.
    // The first line's characters 127 to 200 (" 5xx...") are dropped by the
    // line limit; had any of the first 126 been lost, they would move in, and
    // a lost Enter would join the lines.
    headless::set_fast_typing(true);
    // 125 blanks, "1 5" and 72 x make 200 characters. The blanks and the 1 are kept, so the first
    // read gives 1 and the second takes the 0 from the next line.
    headless::enter_line(std::string(125, ' ') + "1 5" + std::string(72, 'x'));
    headless::enter_line("0");
    std::vector<double> got;
    // Stays -1 if the run does not end by itself: a program left waiting for lost keys leaves
    // read_at through the exception.
    int code = -1;
    try {
        code = read_at(1, 3, got, 2);
    } catch (const headless::ScriptExhausted&) {
        ADD_FAILURE() << "still waiting for keys: some were lost";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(got, (std::vector<double>{1, 0}));
}

TEST_F(ConsoleScreen, WrapsAtColumn80AndBackspacesAcrossTheWrap) {
    // The cursor starts in column 79, so 1 and 2 fill the last two cells of the row and 3 lands in
    // the first cell of the next. Backspace must walk the same path back.
    typist.type("123")
        .then([&] {
            EXPECT_GT(changed_in(before, 78, 2), 0);
            EXPECT_GT(changed_in(before, 79, 2), 0);
            EXPECT_GT(changed_in(before, 0, 3), 0);
            headless::key(Key::Backspace);
        })
        .then([&] {
            EXPECT_EQ(changed_in(before, 0, 3), 0);
            headless::key(Key::Backspace);
            headless::key(Key::Backspace);
        })
        .then([&] {
            EXPECT_EQ(changed_total(before), 0);
            headless::enter_line("9");
        });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(79, 3, got), 0);
    EXPECT_EQ(got, std::vector<double>{9});
}

TEST_F(ConsoleScreen, BottomRowStaysInPlace) {
    // 100 characters on the last row: the wrap goes back to its first column,
    // over the echo already there, and Backspace still restores every pixel.
    typist.type(std::string(100, '7'))
        .then([&] {
            // 100 characters fill the 80 cells, then the first 20 a second time. A scroll would
            // change other rows, so the total must equal the sum over this one.
            int on_last_row = 0;
            for (int col = 0; col < 80; ++col) on_last_row += changed_in(before, col, 29);
            EXPECT_GT(on_last_row, 0);
            EXPECT_EQ(changed_total(before), on_last_row);
            headless::key(Key::Backspace);
        })
        .key(Key::Backspace, 99)
        .then([&] {
            EXPECT_EQ(changed_total(before), 0);
            // The second line is read after an Enter on the last row, where there is no next row
            // to move to.
            headless::enter_line("3");
            headless::enter_line("4");
        });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 30, got, 2), 0);
    EXPECT_EQ(got, (std::vector<double>{3, 4}));
}

TEST_F(ConsoleScreen, BreakEchoesAndEndsWith255) {
    typist.type("12").then([] {
        // Queued ahead of the 3 and Enter, the break wins: got stays empty although a complete
        // line was typed.
        headless::ctrl_break();
        headless::enter_line("3");
    });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got), 255);
    EXPECT_TRUE(got.empty());
    // With the screen open the echo goes to the picture, not to standard output as in
    // BreakEchoesOnTheTerminal.
    EXPECT_EQ(headless::stdout_text(), "");
    // "^C" follows the typed "12", in columns 3 and 4.
    EXPECT_GT(changed_in(before, 2, 2), 0);
    EXPECT_GT(changed_in(before, 3, 2), 0);
    EXPECT_TRUE(echo_colour_only(before, 3, 2));
}

// Whatever is typed between two numbers, they are never read as one.
struct BetweenCase {
    const char* name;
    // Must put one character in the first cell and the separating one in the second, where the
    // test looks for the glyph.
    std::function<void(Typist&)> keys;
    std::vector<double> expected; // empty: malformed
    std::uint8_t echo;            // what the second cell shows
};

void PrintTo(const BetweenCase& c, std::ostream* os) {
    *os << c.name << ": ";
    if (c.expected.empty()) *os << "malformed";
    for (double v : c.expected) *os << v << " ";
    *os << ", character " << int{c.echo} << " echoed between";
}

// Tab separates like a blank and echoes as one. The other characters make the number malformed:
// those without a CP866 code echo as a question mark, the Cyrillic letter as its code, 0xA6.
const BetweenCase betweens[] = {
    {"Tab between them", [](Typist& t) { t.type("1").key(Key::Tab).line("2"); }, {1, 2}, ' '},
    {"a euro sign between them",
     [](Typist& t) {
         // The literal is split because a hexadecimal escape takes in the hex digits that follow
         // it: \xAC2 would be one escape.
         t.line("1\xE2\x82\xAC"
                "2");
     },
     {},
     '?'},
    {"a u with diaeresis between them",
     [](Typist& t) {
         t.line("1\xC3\xBC"
                "2");
     },
     {},
     '?'},
    {"a Cyrillic letter between them",
     [](Typist& t) {
         t.line("1\xD0\xB6"
                "2");
     },
     {},
     0xA6},
};

using TwoNumbers = CaseOf<ConsoleScreen, BetweenCase>;

TEST_P(TwoNumbers, AreNeverMerged) {
    const BetweenCase& c = GetParam();
    std::vector<std::uint8_t> echoed;
    c.keys(typist);
    // After a malformed number this step runs while the program waits at the message. With two
    // good numbers the run ends before the step is due. Had they merged into 12, the second read
    // would wait, get an empty line here and then run out of script, leaving code at -1.
    typist.then([&] {
        echoed = platform::screen().pixels;
        headless::key(Key::Enter); // the answer to the error's message
    });
    typist.start();
    std::vector<double> got;
    const bool two = c.expected.size() == 2;
    int code = -1;
    try {
        code = read_at(1, 3, got, two ? 2 : 1);
    } catch (const headless::ScriptExhausted&) {
    }
    if (two) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(got, c.expected);
        // The step has not run in this case, so the picture is taken after the run.
        echoed = platform::screen().pixels;
    } else {
        EXPECT_EQ(code, 106);
    }
    // The second cell of row 3 holds the glyph of c.echo over the pattern.
    ASSERT_FALSE(echoed.empty()) << "no wait after the line";
    // One byte for each of the 16 pixel rows, the highest bit at the left.
    const std::uint8_t* glyph = platform::glyph8x16(c.echo);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto i = static_cast<std::size_t>((32 + y) * 640 + 8 + x);
            // Set bits must show the echo's colour and clear bits the old pattern: the echo paints
            // no background.
            wrong += echoed[i] != ((glyph[y] & (0x80u >> x)) ? echo_colour : before[i]);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the second cell that differ from the glyph";
}

INSTANTIATE_TEST_SUITE_P(, TwoNumbers, ::testing::ValuesIn(betweens), CaseName{});

// The signs a phone's or a word processor's keyboard types for those of a
// number are read as the number's, on the screen and from standard input
// alike; nothing else changes in what a number may hold.
struct MeantCase {
    const char* name;
    const char* utf8;             // one number
    std::vector<double> expected; // empty: malformed
};

void PrintTo(const MeantCase& c, std::ostream* os) {
    *os << c.name;
}

const MeantCase meant[] = {
    {"minus sign U+2212", "\u22122.5", {-2.5}},
    {"en dash U+2013", "\u20133", {-3}},
    {"full-width digits and point", "\uFF11\uFF12\uFF0E\uFF15", {12.5}},
    {"full-width hyphen-minus, minus in the exponent", "\uFF0D5E\u22121", {-0.5}},
    {"full-width E is no exponent", "1\uFF252", {}},
    {"em dash is no minus", "\u20144", {}},
    {"full-width comma is no point", "2\uFF0C5", {}},
};

using MeantSigns = CaseOf<ConsoleScreen, MeantCase>;

TEST_P(MeantSigns, AreReadAsTheirAsciiForms) {
    const MeantCase& c = GetParam();
    const int code = c.expected.empty() ? 106 : 0;
    typist.then([&] { headless::type(c.utf8); }).key(Key::Enter).key(Key::Enter);
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got), code);
    if (code == 0) {
        EXPECT_EQ(got, c.expected);
    }

    start_afresh();
    headless::set_stdin(std::string(c.utf8) + "\n");
    const Reads r = read_numbers(1);
    EXPECT_EQ(r.code, code);
    if (code == 0) {
        EXPECT_EQ(r.values, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, MeantSigns, ::testing::ValuesIn(meant), CaseName{});

// A backend watching the console's words is told the line being read as it
// stands, from its start and after each key that changes it, with the box of
// its first cell, and each line written with its box.
std::vector<std::string> watched;
void watch(const platform::ShownText& t) {
    watched.push_back((t.place == platform::ShownText::Typed ? "typed " : "line ") +
                      std::string(t.cp866) + " at " + std::to_string(t.x) + "," +
                      std::to_string(t.y) + " " + std::to_string(t.width) + "x" +
                      std::to_string(t.height));
}

TEST_F(ConsoleScreen, TellsTheTypedLineAsItStandsAndTheLinesWritten) {
    watched.clear();
    platform::watch_text(watch);
    typist.type("12").key(Key::Backspace).key(Key::Escape).type("3").key(Key::Tab).line("5");
    typist.start();
    std::vector<double> got;
    const int code = headless::run([&] {
        gotoxy(2, 3);
        got.push_back(readnumber().to_double());
        writeline(cp866("ok"));
        halt(0);
    });
    platform::watch_text(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(got, std::vector<double>{3});
    const std::vector<std::string> expected = {
        "typed  at 8,32 0x16",    "typed 1 at 8,32 8x16",    "typed 12 at 8,32 16x16",
        "typed 1 at 8,32 8x16",   "typed  at 8,32 0x16",     "typed 3 at 8,32 8x16",
        "typed 3  at 8,32 16x16", "typed 3 5 at 8,32 24x16", "line ok at 0,48 16x16",
    };
    EXPECT_EQ(watched, expected);
}

// The message goes on the line after the echo, in the echo's cells and colour,
// and is there when the program waits for the answer.
TEST_F(ConsoleScreen, RunTimeErrorIsWrittenOnTheLineAfterTheEcho) {
    std::vector<std::uint8_t> at_answer;
    // The comma makes the first number malformed and the second read returns at once, so the next
    // wait, which runs the step, is the one for the answer.
    typist.line("0,5 1").then([&] {
        at_answer = platform::screen().pixels;
        headless::type("x");
    });
    typist.start();
    std::vector<double> got;
    EXPECT_EQ(read_at(1, 3, got, 2), 106);
    std::string message = headless::stdout_text();
    ASSERT_TRUE(is_error_message(message, 106)) << message;
    // The line end is not part of the line on the screen. The message is then 31 characters long,
    // and the other 49 cells must look blank.
    message.pop_back();
    ASSERT_FALSE(at_answer.empty()) << "no wait for the answer";
    int wrong = 0;
    for (int col = 0; col < 80; ++col) {
        const std::uint8_t* glyph = platform::glyph8x16(
            col < static_cast<int>(message.size()) ? static_cast<std::uint8_t>(message[col]) : ' ');
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                // Pixel row 48 is the top of text row 4: the echo was on row 3 and Enter moved
                // down one.
                const auto i = static_cast<std::size_t>((48 + y) * 640 + col * 8 + x);
                wrong += at_answer[i] != ((glyph[y] & (0x80u >> x)) ? echo_colour : before[i]);
            }
    }
    EXPECT_EQ(wrong, 0);
}

// Keys at random, in lines up to and past the limit.
struct RandomLine {
    // length counts key presses, not characters kept: deletions and the line limit can leave
    // fewer.
    int length, seed;
};

void PrintTo(const RandomLine& c, std::ostream* os) {
    *os << c.length << " keys from seed " << c.seed;
}

std::vector<RandomLine> random_lines() {
    std::vector<RandomLine> lines;
    // 126 and 127 lie on either side of the line limit. Six lengths with sixteen seeds each give
    // 96 cases.
    for (int length : {1, 2, 60, 126, 127, 200})
        for (int seed = 0; seed < 16; ++seed) lines.push_back({length, seed});
    return lines;
}

using RandomKeys = CaseOf<ConsoleScreen, RandomLine>;

TEST_P(RandomKeys, EndInANumberOrTheError) {
    const char* const keys[] = {"0", "1", "5", "9", "+", "-", ".",
                                "e", "E", " ", ",", "x", "ж", "\xE2\x82\xAC"};
    const RandomLine& c = GetParam();
    // The state depends on the case alone, so a failure repeats exactly. Seeds stay below 977, so
    // no two cases start alike.
    std::uint32_t state = static_cast<std::uint32_t>(c.length * 977 + c.seed);
    for (int i = 0; i < c.length; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. The upper 16 bits are used because the low bits
        // of such a generator repeat after short periods. Length 1 with seed 0 starts at 977 and
        // gives pick 1489; neither 17 nor 41 divides it, and 1489 % 14 = 5 chooses "-".
        state = state * 1103515245u + 12345u;
        unsigned pick = state >> 16;
        // Tested before Esc, so a pick divisible by both, such as 697, deletes one character and
        // not the line.
        if (pick % 17 == 0)
            typist.key(Key::Backspace);
        else if (pick % 41 == 0)
            typist.key(Key::Escape);
        else
            typist.then([k = keys[pick % std::size(keys)]] { headless::type(k); });
    }
    // Enter ends the random line. If only blanks are left, the read goes on to the next line and
    // finds the 1, so the script does not run dry. If the line was malformed, the 1 answers the
    // message.
    typist.line("").line("1");
    typist.start();
    std::vector<double> got;
    int code = read_at(1, 3, got);
    // The value depends on the random keys and is not checked. A read still waiting would leave
    // through ScriptExhausted and fail the test.
    EXPECT_TRUE(code == 0 || code == 106) << "exit code " << code;
}

// CaseName needs a name member, which RandomLine does not have. Length and seed together keep the
// names apart, as in 60_keys_seed_3.
std::string random_line_name(const ::testing::TestParamInfo<RandomLine>& line) {
    return std::to_string(line.param.length) + "_keys_seed_" + std::to_string(line.param.seed);
}

INSTANTIATE_TEST_SUITE_P(, RandomKeys, ::testing::ValuesIn(random_lines()), random_line_name);

} // namespace
