// The mouse driver behind interrupt 33h: the cursor, the buttons and the
// pointer's place as the program's queries see them.
//
// The program polls the driver's state and never sees events, so a click that
// comes and goes between two polls would be lost. The driver therefore applies
// queued input in order, one button change at a time, and keeps each button
// state for a number of position queries before the next change shows; moves
// between changes apply as they come. The program's loop spins without pause,
// so the driver is also where it gets put to sleep: after a run of queries in
// which nothing came in and nothing new was drawn, the next query waits for input
// or for the next display refresh, and after a rest that found nothing, for
// input alone. After input the loop's drawing is watched step by step (a step
// ends where a few queries in a row find nothing newly drawn): once a step ends
// on the picture the step before ended on, the loop is only drawing it again,
// and it rests there, showing the picture, as soon as one whole pass has acted
// on the input.

#include "platform/private/mouse_driver.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/private/backend.h"
#include "platform/private/input.h"
#include "platform/private/mouse_queue.h"
#include "platform/private/picture.h"
#include "platform/private/present.h"
#include "platform/private/screen.h"

namespace platform {
namespace {

// Queries that see a button state before the next change may show: enough for
// one pass of the main loop to find a press both inside an item box and down.
constexpr int hold_queries = 48;
// Queries that must see the pointer at its place before a button change there
// may show. The program asks for the place and then for the button, each after
// checking that a driver is there, so the place is answered two queries before
// the button; one more to spare.
constexpr int settle_queries = 3;
// Queries in a row with nothing new after which the driver waits.
constexpr int idle_queries = 64;
// Queries in a row that find nothing newly drawn after which a step of the
// program's drawing counts as done: more than come between the parts of one
// step (a panel blanked before it is drawn again, a readout cleared before its
// numbers), fewer than between the steps of a pass (the panel and the readout).
constexpr int step_queries = 8;

struct Driver {
    int level = -1; // show/hide counter: the cursor is shown at 0
    int buttons = 0;
    int held = hold_queries;      // queries that have seen the current button state
    int waited = 0;               // queries the next change has waited for a step's end
    int still = settle_queries;   // queries that have seen the pointer where it is
    bool keyboard_waited = false; // the program waited for keys since the last query
    int quiet = 0;                // queries in a row without input
    bool drawn = false;           // and whether they drew anything
    unsigned runs = 0;            // runs of such queries so far
    int rests = 0;                // rests in a row that found nothing new
    int undrawn = 0;              // queries in a row that found nothing newly drawn
    // Queries in a row in which the program drew nothing and neither showed
    // nor hid the cursor, whatever came in meanwhile.
    int undrawing = 0;
    // Steps of drawing done since the last input; -1 when none came since the
    // loop last slept, and the runs alone tell when it rests.
    int steps = -1;
    bool drew = false; // the program drew since the last input
    // The picture where the last step ended, as far as a step tells it apart:
    // no pixel took a new value since, and the cursor is as it was.
    std::uint64_t step_generation = 0;
    Cursor step_cursor;
    // The picture at the end of the last run that drew, or where the loop last
    // rested.
    Picture picture;
    std::uint64_t seen_generation = 0;
    Cursor seen_cursor;
};

Driver driver;
MouseVector the_vector = MouseVector::Driver;

int clamp_x(int x) {
    return std::clamp(x, 0, std::max(screen().width - 1, 0));
}
int clamp_y(int y) {
    return std::clamp(y, 0, std::max(screen().height - 1, 0));
}

void move_to(int x, int y) {
    the_cursor.x = clamp_x(x);
    the_cursor.y = clamp_y(y);
}

// Brings the copy of the picture up to date; true when it was so already.
bool keep_picture() {
    return !driver.picture.catch_up(screen(), the_cursor);
}

// Applies queued mouse input up to and including the next button change that
// may show. True when anything was applied or is still waiting.
//
// A change shows only once the pointer has been seen at its place for a whole
// test of place and button: the program asks for them in separate queries, so
// that a click counts at the place where it was made, never at one the program
// saw before it. The query that shows a change shows it where it happened:
// moves after it wait for the next query.
//
// While a button is down, a change shows where a step of the program's drawing
// has just ended (step_end), or while the program draws nothing at all, or
// after another hold at the latest when it never stops. Where a click's count
// of queries ends, or a person's release comes, falls anywhere in the
// program's pass: a release shown between the panel's repaint and an item's
// test would leave the menu over the item's finished plot.
bool apply_queue(bool step_end) {
    bool any = false;
    MouseEvent e;
    while (peek_mouse_event(e)) {
        if (e.kind != MouseEvent::Move) {
            if (driver.held < hold_queries || driver.still < settle_queries) return true;
            if (driver.buttons != 0 && !step_end && driver.waited < hold_queries) {
                ++driver.waited;
                return true;
            }
            int bit = 1 << std::clamp(e.button, 0, 2);
            driver.buttons =
                e.kind == MouseEvent::Down ? driver.buttons | bit : driver.buttons & ~bit;
            driver.held = 0;
            driver.waited = 0;
            pop_mouse_event(e);
            return true;
        }
        pop_mouse_event(e);
        // Only moves place the cursor: a button event's place is where the
        // moves before it left the pointer, or stale after a set position.
        const Cursor was = the_cursor;
        move_to(e.x, e.y);
        if (was.x != the_cursor.x || was.y != the_cursor.y) driver.still = 0;
        any = true;
    }
    return any;
}

// After a wait for the keyboard the mouse is taken as it is now: a click that
// came and went meanwhile was made on a screen the person no longer sees (a
// prompt), so none is replayed on the one after it. The latch holds clicks
// between polls only.
bool take_state_as_is() {
    bool any = false;
    MouseEvent e;
    while (pop_mouse_event(e)) {
        any = true;
        if (e.kind == MouseEvent::Move) {
            move_to(e.x, e.y);
            continue;
        }
        int bit = 1 << std::clamp(e.button, 0, 2);
        driver.buttons = e.kind == MouseEvent::Down ? driver.buttons | bit : driver.buttons & ~bit;
    }
    driver.held = hold_queries;
    driver.still = settle_queries;
    return any;
}

// The loop has nothing new to draw: it sleeps, and the display shows what it drew.
void rest() {
    driver.quiet = 0;
    // A rest after one that found nothing new waits for input alone: without
    // it the program's picture cannot change, and a sleeping program costs
    // nothing. What is drawn by now is shown during the rest, by the pump.
    if (driver.rests++ > 0) {
        driver.steps = -1;
        pump_events(-1);
        return;
    }
    // The first lasts until the next refresh at most. Whatever comes before
    // the next present is allowed is shown no sooner for being taken at once:
    // until then the loop sleeps through input, instead of waking for every
    // move, and then shows what it has drawn. Any input after that ends the
    // wait, and the next query applies it. What is drawn and may be shown now
    // goes out first, and the sleep is a whole refresh then.
    std::uint64_t quiet_us = next_present_in_us();
    if (quiet_us == 0) {
        present_if_due(true);
        quiet_us = next_present_in_us();
    }
    if (quiet_us > 0) {
        backend::sleep_us(quiet_us);
        present_if_due(true);
        pump_events(0);
    } else {
        const std::uint64_t wait_us = std::max<std::uint64_t>(backend::refresh_us(), 1000);
        pump_events(static_cast<int>((wait_us + 999) / 1000));
    }
    // What the loop rested on, once it is shown: a step that draws it again
    // is no news.
    keep_picture();
}

// The program is about to read the state: bring it up to date, present what
// is due, and rest when the loop has been spinning on nothing.
void query() {
    pump_events(0);
    // A step of the program's drawing ends where a few queries in a row find
    // nothing drawn, and the cursor neither shown nor hidden.
    const bool drawing = screen().generation != driver.seen_generation ||
                         the_cursor.visible != driver.seen_cursor.visible;
    driver.undrawing = drawing ? 0 : driver.undrawing + 1;
    const bool step_end = driver.undrawing == step_queries || driver.undrawing >= hold_queries;
    bool input = driver.keyboard_waited ? take_state_as_is() : apply_queue(step_end);
    driver.keyboard_waited = false;
    if (driver.held < hold_queries) ++driver.held;
    if (driver.still < settle_queries) ++driver.still;
    // Once the program draws after input the steps tell when the drawing is
    // done: a run of quiet queries inside a pass (a screen cleared before its
    // panel is drawn again) does not. A pointer that only moved is shown as
    // before, and the rest after it sleeps until the next refresh.
    present_if_due(false, driver.steps < 0 || (!driver.drew && !input));

    const bool fresh =
        screen().generation != driver.seen_generation || the_cursor != driver.seen_cursor;
    driver.drawn = driver.drawn || fresh;
    driver.drew = driver.drew || fresh;
    driver.undrawn = fresh ? 0 : driver.undrawn + 1;
    driver.seen_generation = screen().generation;
    driver.seen_cursor = the_cursor;
    if (input) {
        driver.quiet = 0;
        driver.drawn = false;
        driver.rests = 0;
        driver.undrawn = 0;
        driver.steps = 0;
        driver.drew = false;
        return;
    }
    if (driver.drawn && driver.steps >= 0 && driver.undrawn == step_queries) {
        // A step done since the input. The first only shows where the loop
        // stands; one after it in which no pixel took a new value and the
        // cursor ended where it was (a panel redrawn as it was) has drawn
        // nothing new, and by then a whole pass has acted on the input. A step
        // that drew the same pixels anew (a readout cleared and written again)
        // counts as new on the way from the input to its frame, where no
        // picture is compared: the next step tells. Once the loop has rested,
        // it is compared with the picture it rested on.
        driver.drawn = false;
        bool same =
            screen().generation == driver.step_generation && the_cursor == driver.step_cursor;
        if (!same && driver.rests > 0) same = keep_picture();
        driver.step_generation = screen().generation;
        driver.step_cursor = the_cursor;
        if (++driver.steps < 2 || !same) {
            driver.rests = 0;
            return;
        }
        rest();
        return;
    }
    // Every other run three queries longer, so that the runs do not keep step
    // with the passes of the loop.
    if (++driver.quiet < idle_queries + int(driver.runs % 2) * 3) return;
    ++driver.runs;
    if (driver.drawn) {
        // A loop that draws the same picture over and over (a readout while the
        // button is held still) has nothing new either. The picture counts as
        // the same when two runs ended on it: at different points of a pass, so
        // it is the whole picture and not one half redrawn.
        driver.drawn = false;
        if (!keep_picture()) {
            driver.quiet = 0;
            driver.rests = 0;
            return;
        }
    }
    rest();
}

} // namespace

void driver_set_position(std::int16_t x, std::int16_t y) {
    // Whatever came in before the call is overruled by it.
    pump_events(0);
    move_to(x, y);
    drop_mouse_moves();
    backend::warp_pointer(the_cursor.x, the_cursor.y);
}

MouseVector mouse_vector() {
    return the_vector;
}

void driver_show() {
    if (driver.level < 0) ++driver.level;
    the_cursor.visible = driver.level >= 0;
}

void driver_hide() {
    --driver.level;
    the_cursor.visible = driver.level >= 0;
}

void driver_query(int& buttons, int& x, int& y) {
    query();
    buttons = driver.buttons;
    x = the_cursor.x;
    y = the_cursor.y;
}

void set_mouse_vector(MouseVector v) {
    the_vector = v;
}

void note_keyboard_wait() {
    driver.keyboard_waited = true;
}

void reset_mouse_driver() {
    // The copy of the picture keeps its storage, as the framebuffer does.
    Picture picture = std::move(driver.picture);
    picture.forget();
    driver = Driver{};
    driver.picture = std::move(picture);
    // A driver starts with its cursor hidden in the middle of the screen.
    the_cursor = Cursor{false, clamp_x(screen().width / 2), clamp_y(screen().height / 2)};
    driver.seen_cursor = the_cursor;
    driver.seen_generation = screen().generation;
    // What was presented showed the old cursor too.
    reset_present();
}

} // namespace platform
