// The input rules every window shares (platform/backends/window_input.h):
// what a key does, which presses and releases over the bars count, how the
// waiting events join and give way, and when next_event hands one out.

#include "platform/backends/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cases.h"

namespace {

using platform::Event;
using platform::EventKind;
using window_input::Action;
using window_input::KeyDown;
using window_input::KeyName;

// One row of the key table: the press as a window reports it, and the action key_action must give
// for it. A row names only the modifiers that matter to it, and the rest keep their defaults.
struct KeyCase {
    const char* name;
    KeyDown key;
    Action action;
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it when a case fails.
// The key and the action show as their enum numbers, the modifiers only when set.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name << ": key " << static_cast<int>(c.key.name) << (c.key.ctrl ? " ctrl" : "")
        << (c.key.alt ? " alt" : "") << (c.key.shift ? " shift" : "") << (c.key.meta ? " meta" : "")
        << (c.key.repeat ? " repeat" : "") << ", action " << static_cast<int>(c.action);
}

// Ctrl and Alt down together stand for AltGr, which cancels the shortcut of either: with C or F5
// the key is Other, with Enter it is plain Enter and not the screen switch. Auto-repeat splits the
// keys three ways: Ctrl+C and Enter act again, the screen switch and the picture give Held so that
// one long press acts once, and a key of no use drops from Other to None. A new shortcut needs its
// rows for AltGr and for repeat as well.
const KeyCase keys[] = {
    {"Ctrl+C breaks", {.name = KeyName::C, .ctrl = true}, Action::Break},
    {"Ctrl+Break breaks", {.name = KeyName::Pause, .ctrl = true}, Action::Break},
    {"Ctrl+C held down breaks again",
     {.name = KeyName::C, .ctrl = true, .repeat = true},
     Action::Break},
    {"Pause alone is of no use", {.name = KeyName::Pause}, Action::Other},
    {"AltGr with C is no shortcut", {.name = KeyName::C, .ctrl = true, .alt = true}, Action::Other},
    {"C alone types", {.name = KeyName::C}, Action::Other},
    {"Ctrl+V pastes", {.name = KeyName::V, .ctrl = true}, Action::Paste},
    {"Shift+Insert pastes", {.name = KeyName::Insert, .shift = true}, Action::Paste},
    {"Ctrl+Shift+Insert does not paste",
     {.name = KeyName::Insert, .ctrl = true, .shift = true},
     Action::Other},
    {"Insert alone does not paste", {.name = KeyName::Insert}, Action::Other},
    {"Alt+Enter switches the screen", {.name = KeyName::Enter, .alt = true}, Action::Fullscreen},
    {"Alt+Enter held down switches once",
     {.name = KeyName::Enter, .alt = true, .repeat = true},
     Action::Held},
    {"AltGr with Enter is Enter",
     {.name = KeyName::Enter, .ctrl = true, .alt = true},
     Action::Enter},
    {"Ctrl+Enter is Enter", {.name = KeyName::Enter, .ctrl = true}, Action::Enter},
    {"Enter held down repeats", {.name = KeyName::Enter, .repeat = true}, Action::Enter},
    {"Backspace", {.name = KeyName::Backspace}, Action::Backspace},
    {"Escape", {.name = KeyName::Escape}, Action::Escape},
    {"Tab", {.name = KeyName::Tab}, Action::Tab},
    {"Alt+F4 closes", {.name = KeyName::F4, .alt = true}, Action::Quit},
    {"F4 alone is of no use", {.name = KeyName::F4}, Action::Other},
    {"Ctrl+F5 saves the picture", {.name = KeyName::F5, .ctrl = true}, Action::SavePicture},
    {"Ctrl+F5 held down saves once",
     {.name = KeyName::F5, .ctrl = true, .repeat = true},
     Action::Held},
    {"Ctrl+Alt+F5 saves nothing", {.name = KeyName::F5, .ctrl = true, .alt = true}, Action::Other},
    {"F5 alone is of no use", {.name = KeyName::F5}, Action::Other},
    {"a modifier is nothing", {.name = KeyName::Modifier, .ctrl = true}, Action::None},
    {"a key of no use held down is nothing more",
     {.name = KeyName::Other, .repeat = true},
     Action::None},
};

using KeyActions = CaseOf<::testing::Test, KeyCase>;

// key_action is called on the KeyDown alone, so a row's result depends on no earlier row.
TEST_P(KeyActions, AreTheRules) {
    EXPECT_EQ(window_input::key_action(GetParam().key), GetParam().action);
}

// The empty first argument leaves the instantiation without a prefix, so the test names start with
// the suite's.
INSTANTIATE_TEST_SUITE_P(, KeyActions, ::testing::ValuesIn(keys), CaseName{});

// The actions that are an event give the one the pump takes; the window's own
// (the screen, the picture) and the keys that are nothing give none.
TEST(KeyEvents, AreTheActionsThePumpTakes) {
    // The same event is passed to each call below, so every check of kind also shows that
    // key_event replaced what the call before it left there.
    Event e;
    ASSERT_TRUE(window_input::key_event(Action::Tab, e));
    EXPECT_EQ(e.kind, EventKind::Key);
    EXPECT_EQ(e.key, platform::Key::Tab);
    ASSERT_TRUE(window_input::key_event(Action::Paste, e));
    EXPECT_EQ(e.kind, EventKind::Paste);
    EXPECT_EQ(e.button, 0); // the clipboard
    ASSERT_TRUE(window_input::key_event(Action::Break, e));
    EXPECT_EQ(e.kind, EventKind::Break);
    // A Break that comes from a key in the window is told apart by this flag, which must stay
    // false here.
    EXPECT_FALSE(e.terminal);
    // Held belongs with these: a repeated Alt+Enter or Ctrl+F5 must not reach the pump as an event
    // either.
    for (Action a : {Action::None, Action::Held, Action::Fullscreen, Action::SavePicture})
        EXPECT_FALSE(window_input::key_event(a, e)) << static_cast<int>(a);
}

// The keys that act on the window call it, the others are events.
struct Calls {
    // The lambdas in the test below capture nothing, so what they record has to live in statics.
    // The flag starts true, which makes the first switch one to a window.
    static inline bool fullscreen = true;
    static inline std::vector<std::string> done;
    static inline std::vector<std::pair<int, int>> warps;
    static inline int saved = 0;
};

// The flag starts at full screen, so the first Alt+Enter records "window", "redraw" and a warp to
// (3, 4). The repeated one is Held and leaves no trace: no call, and no warp to (5, 6). The third
// goes back with "full screen", "redraw" and (7, 8), and the flag ends true as it began.
TEST(WindowKeys, SwitchTheScreenSaveOrQueue) {
    // The order of the initializers matters: the flag's address, then the calls that enter full
    // screen, leave it, redraw, move the pointer and save the picture. The first three lambdas
    // look alike to the compiler, so a swap would show only in the recorded words.
    const window_input::WindowCalls calls{&Calls::fullscreen,
                                          [] { Calls::done.push_back("full screen"); },
                                          [] { Calls::done.push_back("window"); },
                                          [] { Calls::done.push_back("redraw"); },
                                          [](int x, int y) { Calls::warps.emplace_back(x, y); },
                                          [] { ++Calls::saved; }};
    window_input::Window w;
    w.key_down({.name = KeyName::Enter, .alt = true}, calls, 3, 4);
    w.key_down({.name = KeyName::Enter, .alt = true, .repeat = true}, calls, 5, 6);
    w.key_down({.name = KeyName::Enter, .alt = true}, calls, 7, 8);
    w.key_down({.name = KeyName::F5, .ctrl = true}, calls, 0, 0);
    EXPECT_EQ(Calls::done, (std::vector<std::string>{"window", "redraw", "full screen", "redraw"}));
    EXPECT_TRUE(Calls::fullscreen);
    // The pointer is put back on the cursor's pixel after each switch.
    EXPECT_EQ(Calls::warps, (std::vector<std::pair<int, int>>{{3, 4}, {7, 8}}));
    EXPECT_EQ(Calls::saved, 1);
    // Four key presses so far, and none may leave an event: the window has used them up itself.
    EXPECT_TRUE(w.queue.empty());
    // Ctrl+C queues one Break and the lone modifier nothing, so a single pop must empty the queue.
    w.key_down({.name = KeyName::C, .ctrl = true}, calls, 0, 0);
    w.key_down({.name = KeyName::Modifier}, calls, 0, 0);
    Event e;
    ASSERT_TRUE(w.queue.pop(e));
    EXPECT_EQ(e.kind, EventKind::Break);
    EXPECT_TRUE(w.queue.empty());
}

// Ctrl with a letter types nothing, whatever the layout gives for it (Ctrl+V
// under a Russian layout gives «м»), and neither does the command key; AltGr's
// letters are typed.
TEST(TypedText, IsNotAShortcut) {
    // The arguments are Ctrl, Alt and the command key, in that order. Ctrl alone blocks typing,
    // but Ctrl with Alt is AltGr and lets it through.
    EXPECT_TRUE(window_input::types_text(false, false, false));
    EXPECT_FALSE(window_input::types_text(true, false, false));
    EXPECT_TRUE(window_input::types_text(true, true, false));
    EXPECT_TRUE(window_input::types_text(false, true, false));
    EXPECT_FALSE(window_input::types_text(false, false, true));
    EXPECT_TRUE(window_input::is_text(U'м'));
    EXPECT_TRUE(window_input::is_text(U' '));
    // Ctrl with a letter gives the letter's code less 40h: V is 56h, so 16h. Such control
    // characters, and 7Fh, must not come through as text.
    EXPECT_FALSE(window_input::is_text(0x16)); // what Ctrl+V types as a character
    EXPECT_FALSE(window_input::is_text(0x7F));
}

// Presses and releases, button, over the picture (inside) or the bars.
struct Press {
    bool down;
    int button;
    bool inside;
};
using Pass = window_input::Buttons::Pass;

// The two lists run in step: passes[i] is the answer to presses[i], so they must be equally long
// or the comparison in the test fails.
struct ButtonCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<Pass> passes;
};

// Writes the presses in order, for example "down 0 inside up 0 on the bars", so a failure shows
// the whole sequence and not just the answers.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name << ":";
    for (const Press& p : c.presses)
        *os << (p.down ? " down " : " up ") << p.button << (p.inside ? " inside" : " on the bars");
}

// A release counts if it is over the picture or if its press was passed on; a release over the
// bars with no such press is nothing. In the row with button 2, the first release passes because
// the press is still held and clears it, so the second gives nothing. Buttons run from 0 to 2, and
// 3 and -1 must be refused on the press and on the release alike.
const ButtonCase buttons[] = {
    {"a click on the picture", {{true, 0, true}, {false, 0, true}}, {Pass::event, Pass::event}},
    {"a press on the bars only answers the end's wait",
     {{true, 0, false}, {false, 0, false}},
     {Pass::other, Pass::nothing}},
    {"a press dragged off the picture is released",
     {{true, 0, true}, {false, 0, false}},
     {Pass::event, Pass::event}},
    {"a press dragged onto the picture is released there",
     {{true, 1, false}, {false, 1, true}},
     {Pass::other, Pass::event}},
    {"a release passed on ends the press",
     {{true, 2, true}, {false, 2, false}, {false, 2, false}},
     {Pass::event, Pass::event, Pass::nothing}},
    {"each button is its own",
     {{true, 0, true}, {false, 1, false}, {false, 0, false}},
     {Pass::event, Pass::nothing, Pass::event}},
    {"no such button", {{true, 3, true}, {false, -1, true}}, {Pass::nothing, Pass::nothing}},
};

using ButtonsOverTheBars = CaseOf<::testing::Test, ButtonCase>;

// One Buttons object takes the whole sequence, since the answer to a release depends on the
// presses before it. Each case starts with a fresh one.
TEST_P(ButtonsOverTheBars, PassWhatThePictureGets) {
    window_input::Buttons b;
    std::vector<Pass> got;
    for (const Press& p : GetParam().presses) got.push_back(b.button(p.down, p.button, p.inside));
    EXPECT_EQ(got, GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(, ButtonsOverTheBars, ::testing::ValuesIn(buttons), CaseName{});

// A window's pointer events: a press over the bars is Other, with no place.
TEST(WindowPointer, PutsWhatPassesInTheQueue) {
    // Four calls leave three events. Button 0 goes down over the bars and becomes Other; button 1
    // goes down on the picture, so its release over the bars still passes; button 0's release
    // finds no press passed on and queues nothing, which the last pop confirms.
    window_input::Window w;
    w.pointer(EventKind::ButtonDown, {.x = 5, .y = 6, .inside = false}, 0);
    w.pointer(EventKind::ButtonDown, {.x = 7, .y = 8, .inside = true}, 1);
    w.pointer(EventKind::ButtonUp, {.x = 0, .y = 9, .inside = false}, 1);
    w.pointer(EventKind::ButtonUp, {.x = 0, .y = 9, .inside = false}, 0);
    Event e;
    ASSERT_TRUE(w.queue.pop(e));
    EXPECT_EQ(e.kind, EventKind::Other);
    ASSERT_TRUE(w.queue.pop(e));
    EXPECT_EQ(e.kind, EventKind::ButtonDown);
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(e.x, 7);
    ASSERT_TRUE(w.queue.pop(e));
    EXPECT_EQ(e.kind, EventKind::ButtonUp);
    EXPECT_EQ(e.y, 9);
    EXPECT_FALSE(w.queue.pop(e));
}

// Only x is set, as a mark by which the tests tell which move survived.
Event move(int x) {
    return Event{.kind = EventKind::MouseMove, .x = x};
}
Event key() {
    return Event{.kind = EventKind::Key, .key = platform::Key::Enter};
}

// Takes events oldest first until pop returns false, so the queue is left empty and a test can
// fill it again.
std::vector<Event> drain(window_input::Queue& q) {
    std::vector<Event> out;
    Event e;
    while (q.pop(e)) out.push_back(e);
    return out;
}

// Moves 1 and 2 become one with x 2, and 3 and 4 become one with x 4. The key between them keeps
// the two apart, since joining across it would change where the pointer was when the key came.
TEST(EventQueue, JoinsConsecutiveMovesOnly) {
    window_input::Queue q;
    q.push(move(1));
    q.push(move(2));
    EXPECT_TRUE(q.only_moves());
    q.push(key());
    EXPECT_FALSE(q.only_moves());
    q.push(move(3));
    q.push(move(4));
    const std::vector<Event> got = drain(q);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].x, 2);
    EXPECT_EQ(got[1].kind, EventKind::Key);
    EXPECT_EQ(got[2].x, 4);
}

// A full queue loses its oldest move, whose place a later one stands for;
// with none, the newest event is refused rather than any held.
TEST(EventQueue, FullGivesUpTheOldestMove) {
    // The key between the two moves stops them from joining, so the queue holds key, move 1, key,
    // move 2 and then keys up to size_max. Pushing Break removes move 1 from index 1: the second
    // key slides there, move 2 comes to index 2, and Break takes the last place with the size
    // unchanged.
    window_input::Queue q;
    q.push(key());
    q.push(move(1));
    q.push(key());
    q.push(move(2));
    while (q.size() < window_input::Queue::size_max) q.push(key());
    EXPECT_TRUE(q.push(Event{.kind = EventKind::Break}));
    std::vector<Event> got = drain(q);
    ASSERT_EQ(got.size(), window_input::Queue::size_max);
    EXPECT_EQ(got[1].kind, EventKind::Key);
    EXPECT_EQ(got[2].x, 2);
    EXPECT_EQ(got.back().kind, EventKind::Break);

    while (q.size() < window_input::Queue::size_max) q.push(key());
    // Now only keys are held, so there is no move to give up and push returns false. A move is
    // refused in the same way, as the last event held is a key that it cannot join.
    EXPECT_FALSE(q.push(Event{.kind = EventKind::Break}));
    EXPECT_FALSE(q.push(move(5)));
    EXPECT_EQ(q.size(), window_input::Queue::size_max);
}

// Both moves go, the one before the key and the one after it, while the key stays.
TEST(EventQueue, DropsStaleMoves) {
    window_input::Queue q;
    q.push(move(1));
    q.push(key());
    q.push(move(2));
    q.drop_moves();
    const std::vector<Event> got = drain(q);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, EventKind::Key);
}

using Step = window_input::Step;

struct StepCase {
    const char* name;
    // The rows for an empty queue set only_moves to true as well, so next_step has to look at
    // empty first to tell nothing from moves.
    bool empty, only_moves;
    // Zero is a poll, a positive number a bounded wait, and -1 a wait without end.
    int timeout_ms;
    // Signed, because a wait may overrun its end: -3 counts as over, just as 0 does. An endless
    // wait passes 0 here and must still wait.
    std::int64_t left_us;
    Step step;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name << ": "
        << (c.empty        ? "nothing held"
            : c.only_moves ? "moves"
                           : "an event")
        << ", timeout " << c.timeout_ms << " ms, " << c.left_us << " us left";
}

// Only a bounded wait holds moves back: with 5000 us left it waits on, and at 0 it hands them out.
// A key ends the same wait at once. Polls and endless waits hand out a move straight away.
const StepCase steps[] = {
    {"a poll that finds nothing", true, true, 0, 0, Step::give_up},
    {"a poll hands out a move", false, true, 0, 0, Step::hand_out},
    {"a bounded wait holds moves back", false, true, 16, 5000, Step::wait},
    {"a bounded wait hands out its moves at its end", false, true, 16, 0, Step::hand_out},
    {"a bounded wait ends at a key", false, false, 16, 5000, Step::hand_out},
    {"a bounded wait with nothing waits", true, true, 16, 1, Step::wait},
    {"a bounded wait with nothing at its end", true, true, 16, -3, Step::give_up},
    {"an endless wait with nothing waits", true, true, -1, 0, Step::wait},
    {"an endless wait ends at a move", false, true, -1, 0, Step::hand_out},
};

using NextStep = CaseOf<::testing::Test, StepCase>;

TEST_P(NextStep, IsTheWaitsRule) {
    const StepCase& c = GetParam();
    EXPECT_EQ(window_input::next_step(c.empty, c.only_moves, c.timeout_ms, c.left_us), c.step);
}

INSTANTIATE_TEST_SUITE_P(, NextStep, ::testing::ValuesIn(steps), CaseName{});

// A poll that found nothing answers the polls of the next 250 us, with nothing
// held; a wait, or anything held, asks the system.
TEST(PollThrottle, AnswersPollsForAQuarterOfAMillisecond) {
    // An arbitrary start in microseconds; only the distance from it counts. The span is half open:
    // 249 us later the poll is still answered, at 250 it is not. The last three checks stay inside
    // the span, so that something held, a bounded wait or an endless one is the sole reason for
    // the refusal.
    constexpr std::uint64_t found = 1'000'000;
    EXPECT_TRUE(window_input::poll_answered(0, true, found, found));
    EXPECT_TRUE(window_input::poll_answered(0, true, found + 249, found));
    EXPECT_FALSE(window_input::poll_answered(0, true, found + 250, found));
    EXPECT_FALSE(window_input::poll_answered(0, false, found + 1, found));
    EXPECT_FALSE(window_input::poll_answered(1, true, found + 1, found));
    EXPECT_FALSE(window_input::poll_answered(-1, true, found + 1, found));
}

} // namespace
