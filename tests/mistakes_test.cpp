// What a person who errs sees: a run-time error's message on the screen over
// the picture, which stays until they answer it; and keys that could make two
// numbers one, or answer a prompt not yet asked, are never taken so.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/screen.h"
#include "platform/runerror.h"

namespace {

using platform::Key;

// The run goes on until it waits with nothing more scripted; false if it ended.
bool waits_at_the_end_of_the_script() {
    try {
        headless::run(plotter_main);
    } catch (const headless::ScriptExhausted&) {
        return true;
    }
    return false;
}

// y = x, then y=k*x+b asked for again.
void plot_then_ask_again() {
    headless::after_ms(1000);
    headless::click(15, 35);
    headless::after_ms(300);
    headless::enter_line("1 0");
    headless::after_ms(500);
    headless::click(15, 35);
    headless::after_ms(300);
}

// y = x, then y=k*x+b again with a decimal comma.
void plot_then_err() {
    plot_then_ask_again();
    headless::enter_line("0,5 1");
}

// The message's text cells on the presented frame: text row 4 (pixel rows 48
// to 63, or from top) from column 1 (or col, from 0), each glyph's strokes white.
int message_strokes_missing(const std::string& message, int col = 0, int top = 48) {
    if (!headless::last_frame()) return -1;
    int missing = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const std::uint8_t* glyph = platform::glyph8x16(static_cast<std::uint8_t>(message[i]));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (glyph[y] & (0x80u >> x))
                    missing += shown((col + static_cast<int>(i)) * 8 + x, top + y) != Rgb::white;
    }
    return missing;
}

TEST(RunTimeError, ShowsOverThePictureUntilAnswered) {
    start_afresh();
    plot_then_err();
    ASSERT_TRUE(waits_at_the_end_of_the_script()) << "the program ended unanswered";
    std::string out = headless::stdout_text();
    ASSERT_EQ(out.rfind("Runtime error 106 at ", 0), 0u) << out;
    ASSERT_EQ(out.back(), '\n');
    out.pop_back();
    EXPECT_EQ(message_strokes_missing(out), 0) << "the message on the screen";
    EXPECT_EQ(getpixel(369, 189), green) << "the curve drawn before stays";
    EXPECT_TRUE(platform::cursor().visible);
    EXPECT_EQ(headless::announced_end(), 106);
}

struct AnswerCase {
    const char* name;
    std::function<void()> answer;
    bool ends;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name << (c.ends ? ", ends the run" : ", answers nothing");
}

const AnswerCase answers[] = {
    {"Enter", [] { headless::key(Key::Enter); }, true},
    {"a typed letter", [] { headless::type("q"); }, true},
    {"a click in the field", [] { headless::click(400, 300); }, true},
    {"a right click on the panel", [] { headless::click(100, 50, 1); }, true},
    {"Ctrl+Break", [] { headless::ctrl_break(); }, true},
    {"the window closed", [] { headless::close_window(); }, true},
    {"the pointer moved, nothing else", [] { headless::move(500, 400); }, false},
};

using RunTimeErrorAnswer = CaseOf<Afresh, AnswerCase>;

// The program's exit code once the end that script led to is answered as c
// says, or -1 while it still waits.
int answered(void (*script)(), const AnswerCase& c) {
    script();
    headless::after_ms(1500);
    c.answer();
    try {
        return headless::run(plotter_main);
    } catch (const headless::ScriptExhausted&) {
        return -1;
    }
}

TEST_P(RunTimeErrorAnswer, EndsWithItsCodeOnceAnswered) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(answered(plot_then_err, c), c.ends ? 106 : -1) << "-1: still waiting";
    if (!c.ends) {
        // The cursor goes on following the pointer meanwhile, on the display too.
        EXPECT_EQ(platform::cursor().x, 500);
        EXPECT_EQ(platform::cursor().y, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(, RunTimeErrorAnswer, ::testing::ValuesIn(answers), CaseName{});

// y = x, then Ctrl+C in the window with "12" typed at the next prompt.
void plot_then_break() {
    plot_then_ask_again();
    headless::type("12");
    headless::ctrl_break();
}

// Ctrl+C in the window ends as a run-time error does: "^C" after what was
// typed, the picture and the pointer kept until answered, then 255.
TEST(Break, InTheWindowShowsOverThePictureUntilAnswered) {
    start_afresh();
    plot_then_break();
    ASSERT_TRUE(waits_at_the_end_of_the_script()) << "the program ended unanswered";
    EXPECT_EQ(message_strokes_missing("^C", 2, 32), 0) << "the echo on the screen";
    EXPECT_EQ(getpixel(369, 189), green) << "the curve drawn before stays";
    EXPECT_TRUE(platform::cursor().visible);
    EXPECT_EQ(headless::announced_end(), 255);
    EXPECT_EQ(headless::stdout_text(), "");
}

using BreakAnswer = CaseOf<Afresh, AnswerCase>;

TEST_P(BreakAnswer, EndsWith255OnceAnswered) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(answered(plot_then_break, c), c.ends ? 255 : -1) << "-1: still waiting";
}

INSTANTIATE_TEST_SUITE_P(, BreakAnswer, ::testing::ValuesIn(answers), CaseName{});

TEST(RunTimeError, InputFromBeforeTheMessageShowedAnswersNothing) {
    start_afresh();
    plot_then_err();
    headless::click(400, 300); // on the heels of the Enter
    EXPECT_TRUE(waits_at_the_end_of_the_script());
}

TEST(RunTimeError, WithoutADisplayEndsAtOnce) {
    start_afresh();
    headless::set_display(false);
    headless::set_stdin("\n");
    EXPECT_EQ(headless::run([] { runerror(200, nullptr); }), 200);
    EXPECT_EQ(headless::stdout_text(), "Runtime error 200 at 0000:0000.\n");
    EXPECT_EQ(headless::announced_end(), -1);
}

// Keys pressed while no number is read: at the menu, then the prompt comes
// and "1" is typed. Its echo must be the first of text row 3, the program still
// reading, whatever came before.
struct StrayCase {
    const char* name;
    std::function<void()> stray;
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name << " at the menu";
}

const StrayCase strays[] = {
    {"six Enters",
     [] {
         for (int i = 0; i < 6; ++i) headless::key(Key::Enter);
     }},
    {"a Space and a slash", [] { headless::type(" /"); }},
    {"numbers and Enter", [] { headless::enter_line("5 5"); }},
    {"Backspace, Esc and Tab",
     [] {
         headless::key(Key::Backspace);
         headless::key(Key::Escape);
         headless::key(Key::Tab);
     }},
    {"a paste and a middle-button paste",
     [] {
         headless::paste("5 5");
         headless::paste("6", 2);
     }},
};

using StrayKeysAtTheMenu = CaseOf<Afresh, StrayCase>;

TEST_P(StrayKeysAtTheMenu, AnswerNoPrompt) {
    headless::after_ms(1000);
    headless::click(300, 300); // the menu comes
    headless::after_ms(300);
    GetParam().stray();
    headless::after_ms(300);
    headless::click(15, 35);
    headless::after_ms(300);
    headless::type("1");
    ASSERT_TRUE(waits_at_the_end_of_the_script()) << "the program ended";
    EXPECT_FALSE(platform::cursor().visible) << "not reading";
    EXPECT_EQ(getpixel(150, 60), green) << "not reading";
    EXPECT_GT(count(white, {0, 32, 7, 47}), 0) << "the echo of 1 at column 1 of row 3";
    EXPECT_EQ(count(white, {0, 48, 7, 95}), 0) << "an echo on a row further down";
}

INSTANTIATE_TEST_SUITE_P(, StrayKeysAtTheMenu, ::testing::ValuesIn(strays), CaseName{});

TEST(StrayKeys, CtrlBreakAtTheMenuEndsTheNextPrompt) {
    start_afresh();
    headless::after_ms(1000);
    headless::click(300, 300);
    headless::after_ms(300);
    headless::ctrl_break();
    headless::after_ms(300);
    headless::click(15, 35);
    headless::after_ms(1500);
    headless::type("q");
    EXPECT_EQ(headless::run(plotter_main), 255);
}

// An interrupt from the terminal is Ctrl+Break, with a window or without.
struct InterruptCase {
    const char* name;
    bool display;
    std::function<void()> script;
    const char* out;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name << (c.display ? ", with a display" : ", without a display") << ", writes "
        << quoted(c.out);
}

const InterruptCase interrupts[] = {
    {"at the Enter wait without a display", false, [] {}, "ошибка инициализации\n^C\n"},
    {"at the menu, then a prompt", true,
     [] {
         headless::after_ms(1000);
         headless::click(15, 35);
     },
     ""},
};

using Interrupt = CaseOf<Afresh, InterruptCase>;

TEST_P(Interrupt, IsCtrlBreakAtTheNextRead) {
    const InterruptCase& c = GetParam();
    headless::set_display(c.display);
    c.script();
    headless::interrupt();
    EXPECT_EQ(headless::run(plotter_main), 255);
    EXPECT_EQ(headless::stdout_text(), c.out);
}

INSTANTIATE_TEST_SUITE_P(, Interrupt, ::testing::ValuesIn(interrupts), CaseName{});

} // namespace
