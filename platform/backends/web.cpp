// The browser backend: the program compiled to WebAssembly runs on the page's
// main thread, drawing into <canvas id="canvas"> and taking input through the
// HTML5 event callbacks.
//
// The program blocks (its loop spins, its keyboard reads wait), and a page must
// hand control back for the browser to deliver input and show frames, so the
// build uses ASYNCIFY and every wait here suspends the program: a poll gives
// the browser a turn once 12 ms have passed since the last one, a wait with a
// timeout sleeps until an event or the time is up. Yields go by time, never by
// count of calls, so the loop keeps its speed however fast it spins. When the
// mouse driver's rests keep finding nothing new (no input, nothing drawn), they
// grow to 100 ms, the picture shown first: any input still ends them at once.
//
// Limits: the pointer cannot be moved by a page, so setting the mouse position
// moves the drawn cursor only, until the pointer moves again. A touch acts as
// the left button held at the touched point; the first touch only. A device
// keyboard comes up only for a text field, so on a touch screen, while the
// console reads a line (text_input), <input id="keys"> is focused and forwards
// what is typed. Standard output goes to <textarea
// id="console">, standard input is read as lines typed on the page. At the
// end the callbacks go and the program stays suspended, the last picture on
// the canvas; the page is told the exit code (Module.plotterEnded).

#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"
#include "core.h"
#include "cp866.h"

// --- The page (JavaScript, which the formatter would break) ---
// clang-format off

// Sets up the canvas as the frame's size; false when there is none to draw on.
EM_JS(int, js_open_canvas, (int width, int height), {
    var canvas = document.getElementById("canvas");
    var context = canvas && canvas.getContext("2d", {alpha : false, willReadFrequently : true});
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    Module.plotterContext = context;
    if (Module.plotterOpened) Module.plotterOpened(canvas);
    return 1;
});

// Whether the page has an element of that id.
EM_JS(int, js_has_element, (const char* id), {
    return document.getElementById(UTF8ToString(id)) ? 1 : 0;
});

// Shows width x height RGBA pixels at rgba in the wasm heap.
EM_JS(void, js_present, (const void* rgba, int width, int height), {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.plotterContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (Module.plotterFirstFrameMs === undefined) Module.plotterFirstFrameMs = performance.now();
});

// The canvas's box on the page, in CSS pixels: left, top, width, height.
EM_JS(void, js_canvas_box, (double* box), {
    var canvas = document.getElementById("canvas");
    var r = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[(box >> 3) + 0] = r.left;
    HEAPF64[(box >> 3) + 1] = r.top;
    HEAPF64[(box >> 3) + 2] = r.width;
    HEAPF64[(box >> 3) + 3] = r.height;
});

// Suspends the program: for timeout_ms (0: a turn of the browser's event loop,
// < 0: without end) or until js_wake. A message to the page's own channel
// comes back at once, where a zero timer would wait 4 ms once nested.
EM_ASYNC_JS(void, js_wait, (int timeout_ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        var done = function() {
            if (Module.plotterWake !== done) return;
            Module.plotterWake = null;
            if (timer) clearTimeout(timer);
            resolve();
        };
        Module.plotterWake = done;
        if (timeout_ms == 0) {
            if (!Module.plotterChannel) {
                Module.plotterChannel = new MessageChannel();
                Module.plotterChannel.port1.onmessage = function() {
                    if (Module.plotterYield) Module.plotterYield();
                };
            }
            Module.plotterYield = done;
            Module.plotterChannel.port2.postMessage(0);
        } else if (timeout_ms > 0) {
            timer = setTimeout(done, timeout_ms);
        }
    });
});

// Input came: a waiting program goes on once the event's handler has returned.
EM_JS(void, js_wake, (), {
    if (Module.plotterWake) Module.plotterWake();
});

EM_JS(void, js_terminal_write, (const char* utf8, int length), {
    var text = UTF8ToString(utf8, length);
    var area = document.getElementById("console");
    if (area) {
        area.value += text;
        area.scrollTop = area.scrollHeight;
    }
});

// The text field forwards what a device keyboard types, which comes as input
// events rather than keys; keys it does report come through the callbacks.
EM_JS(void, js_listen_to_field, (), {
    var field = document.getElementById("keys");
    if (!field) return;
    field.addEventListener("input", function() {
        var text = field.value;
        field.value = "";
        for (var c of text) _web_typed(c.codePointAt(0));
    });
});

// A read of keys begins (on) or is over. On a touch screen the text field is
// shown and focused so that the device's keyboard comes up; elsewhere the
// canvas takes the keys, unless the user has put the focus into the field.
EM_JS(void, js_want_keys, (int on, int touch), {
    var canvas = document.getElementById("canvas");
    var field = document.getElementById("keys");
    if (field) field.classList.toggle("wanted", !!(on && touch));
    if (on) {
        if (touch && field) {
            field.focus({preventScroll : true});
        } else if (canvas && document.activeElement !== field) {
            canvas.focus({preventScroll : true});
        }
    } else if (touch && field && document.activeElement === field) {
        field.blur();
    }
});

// No canvas: lines are typed into the text field, which shows what is typed.
EM_JS(void, js_read_lines, (), {
    var field = document.getElementById("keys");
    if (!field) return;
    field.classList.add("wanted");
    field.focus({preventScroll : true});
});

EM_JS(void, js_echo, (const char* utf8, int length), {
    var area = document.getElementById("console");
    if (area) area.value += UTF8ToString(utf8, length);
});

EM_JS(void, js_ended, (int code), {
    var field = document.getElementById("keys");
    if (field) field.classList.remove("wanted");
    if (Module.plotterEnded) Module.plotterEnded(code);
});

// clang-format on

namespace platform::backend {
namespace {

constexpr const char* canvas_target = "#canvas";
constexpr const char* field_target = "#keys";
// Longest run of the program without giving the browser a turn.
constexpr std::uint64_t busy_slice_us = 12000;
// Once this many rests in a row found nothing new, no input and nothing drawn,
// a rest lasts at least long_rest_ms: the loop would only find the same again.
constexpr int rests_before_long = 4;
constexpr int long_rest_ms = 100;

bool set_up = false;
bool ended = false;
bool display = false;
int frame_w = 0, frame_h = 0;
std::vector<std::uint32_t> rgba;
std::uint64_t refresh_interval_us = 1000000 / 60;
std::uint64_t last_turn_us = 0;
bool touch_used = false;
long touch_id = -1;
bool mouse_held = false; // a button went down on the canvas and is not up yet
bool keys_wanted = false;
int quiet_rests = 0;
std::uint64_t rest_generation = 0;
Cursor rest_cursor;

// Translated events waiting to be handed out.
std::array<Event, 1024> pending;
std::size_t pending_head = 0, pending_count = 0;

void push(const Event& e) {
    if (ended) return;
    // Consecutive moves only matter for where they end.
    if (e.kind == EventKind::MouseMove && pending_count > 0) {
        Event& last = pending[(pending_head + pending_count - 1) % pending.size()];
        if (last.kind == EventKind::MouseMove) {
            last = e;
            return;
        }
    }
    if (pending_count == pending.size()) return;
    pending[(pending_head + pending_count) % pending.size()] = e;
    ++pending_count;
    js_wake();
}

bool pop(Event& e) {
    if (pending_count == 0) return false;
    e = pending[pending_head];
    pending_head = (pending_head + 1) % pending.size();
    --pending_count;
    return true;
}

void push_key(Key k) {
    Event e;
    e.kind = EventKind::Key;
    e.key = k;
    push(e);
}

void push_text(char32_t c) {
    Event e;
    e.kind = EventKind::Text;
    e.ch = c;
    push(e);
}

// The one code point of a key's name, or 0 when the name is longer ("Enter").
char32_t single_character(const char* utf8) {
    const std::string_view name(utf8);
    if (name.empty()) return 0;
    std::size_t i = 0;
    const char32_t c = utf8_next(name, i);
    return i == name.size() ? c : 0;
}

// True when the key is the program's, so that the browser does nothing with it
// (Backspace going back a page, Space scrolling, Esc, Enter).
EM_BOOL key_down(int, const EmscriptenKeyboardEvent* k, void*) {
    const bool ctrl = k->ctrlKey != 0, alt = k->altKey != 0, meta = k->metaKey != 0;
    const std::string key = k->key;
    const std::string code = k->code;
    if (ctrl && !alt &&
        (key == "c" || key == "C" || code == "KeyC" || key == "Pause" || key == "Cancel" ||
         code == "Pause")) {
        Event e;
        e.kind = EventKind::Break;
        push(e);
        return EM_TRUE;
    }
    if (key == "Enter") {
        push_key(Key::Enter);
        return EM_TRUE;
    }
    if (key == "Backspace") {
        push_key(Key::Backspace);
        return EM_TRUE;
    }
    // Tab separates numbers; while nothing is read it moves the focus as usual.
    if (key == "Tab" && !ctrl && !alt && !meta && keys_wanted) {
        push_key(Key::Tab);
        return EM_TRUE;
    }
    if (key == "Escape" || key == "Esc") {
        push_key(Key::Escape);
        return EM_TRUE;
    }
    // A character typed, AltGr's included (Ctrl and Alt together); shortcuts
    // with Ctrl or the command key stay the browser's.
    const char32_t c = single_character(k->key);
    if (c >= 0x20 && !meta && (!ctrl || alt)) {
        push_text(c);
        return EM_TRUE;
    }
    return EM_FALSE;
}

// A point on the page to the frame pixel under it; beyond the canvas, the
// nearest edge.
void to_frame(long client_x, long client_y, int& x, int& y) {
    double box[4];
    js_canvas_box(box);
    const double w = box[2] > 0 ? box[2] : frame_w, h = box[3] > 0 ? box[3] : frame_h;
    const double fx = (static_cast<double>(client_x) - box[0]) * frame_w / w;
    const double fy = (static_cast<double>(client_y) - box[1]) * frame_h / h;
    x = fx < 0 ? 0 : fx >= frame_w ? frame_w - 1 : static_cast<int>(fx);
    y = fy < 0 ? 0 : fy >= frame_h ? frame_h - 1 : static_cast<int>(fy);
}

bool over_canvas(long client_x, long client_y) {
    double box[4];
    js_canvas_box(box);
    const double cx = static_cast<double>(client_x), cy = static_cast<double>(client_y);
    return cx >= box[0] && cy >= box[1] && cx < box[0] + box[2] && cy < box[1] + box[3];
}

void push_mouse(EventKind kind, long client_x, long client_y, int button) {
    Event e;
    e.kind = kind;
    e.button = button;
    to_frame(client_x, client_y, e.x, e.y);
    push(e);
}

// The browser numbers buttons left, middle, right.
int button_number(unsigned short b) {
    switch (b) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return -1;
    }
}

EM_BOOL mouse_down(int, const EmscriptenMouseEvent* m, void*) {
    const int b = button_number(m->button);
    if (b < 0) return EM_FALSE;
    mouse_held = true;
    push_mouse(EventKind::MouseMove, m->clientX, m->clientY, 0);
    push_mouse(EventKind::ButtonDown, m->clientX, m->clientY, b);
    return EM_FALSE; // the canvas takes the focus, as a click gives it
}

// Ups and moves are taken from the whole document, so that a button released
// beyond the canvas still comes up; moves there count only while one is held.
EM_BOOL mouse_up(int, const EmscriptenMouseEvent* m, void*) {
    const int b = button_number(m->button);
    if (b < 0 || !mouse_held) return EM_FALSE;
    push_mouse(EventKind::ButtonUp, m->clientX, m->clientY, b);
    if ((m->buttons & 7) == 0) mouse_held = false;
    return EM_FALSE;
}

EM_BOOL mouse_move(int, const EmscriptenMouseEvent* m, void*) {
    if (mouse_held || over_canvas(m->clientX, m->clientY))
        push_mouse(EventKind::MouseMove, m->clientX, m->clientY, 0);
    return EM_FALSE;
}

const EmscriptenTouchPoint* find_touch(const EmscriptenTouchEvent* t, long id, bool changed) {
    for (int i = 0; i < t->numTouches; ++i)
        if (t->touches[i].identifier == id && (!changed || t->touches[i].isChanged))
            return &t->touches[i];
    return nullptr;
}

// Handled touches do nothing else: no scrolling, no zoom, no mouse events made up.
EM_BOOL touch_start(int, const EmscriptenTouchEvent* t, void*) {
    touch_used = true;
    if (touch_id >= 0) return EM_TRUE;
    for (int i = 0; i < t->numTouches; ++i) {
        const EmscriptenTouchPoint& p = t->touches[i];
        if (!p.isChanged) continue;
        touch_id = p.identifier;
        push_mouse(EventKind::MouseMove, p.clientX, p.clientY, 0);
        push_mouse(EventKind::ButtonDown, p.clientX, p.clientY, 0);
        break;
    }
    return EM_TRUE;
}

EM_BOOL touch_move(int, const EmscriptenTouchEvent* t, void*) {
    if (const EmscriptenTouchPoint* p = find_touch(t, touch_id, true))
        push_mouse(EventKind::MouseMove, p->clientX, p->clientY, 0);
    return EM_TRUE;
}

EM_BOOL touch_end(int, const EmscriptenTouchEvent* t, void*) {
    if (const EmscriptenTouchPoint* p = find_touch(t, touch_id, true)) {
        push_mouse(EventKind::MouseMove, p->clientX, p->clientY, 0);
        push_mouse(EventKind::ButtonUp, p->clientX, p->clientY, 0);
        touch_id = -1;
    }
    return EM_TRUE;
}

void listen(bool on) {
    const auto doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    if (js_has_element("keys"))
        emscripten_set_keydown_callback(field_target, nullptr, EM_TRUE, on ? key_down : nullptr);
    if (!js_has_element("canvas")) return;
    emscripten_set_keydown_callback(canvas_target, nullptr, EM_TRUE, on ? key_down : nullptr);
    emscripten_set_mousedown_callback(canvas_target, nullptr, EM_TRUE, on ? mouse_down : nullptr);
    emscripten_set_mouseup_callback(doc, nullptr, EM_TRUE, on ? mouse_up : nullptr);
    emscripten_set_mousemove_callback(doc, nullptr, EM_TRUE, on ? mouse_move : nullptr);
    emscripten_set_touchstart_callback(canvas_target, nullptr, EM_TRUE, on ? touch_start : nullptr);
    emscripten_set_touchmove_callback(canvas_target, nullptr, EM_TRUE, on ? touch_move : nullptr);
    emscripten_set_touchend_callback(canvas_target, nullptr, EM_TRUE, on ? touch_end : nullptr);
    emscripten_set_touchcancel_callback(canvas_target, nullptr, EM_TRUE, on ? touch_end : nullptr);
}

void set_up_page() {
    if (set_up) return;
    set_up = true;
    listen(true);
    js_listen_to_field();
    last_turn_us = now_us();
}

// Suspends the program as js_wait does; the next turn is due a slice later.
void suspend(int timeout_ms) {
    js_wait(timeout_ms);
    last_turn_us = now_us();
}

// How long a rest asked for timeout_ms lasts at most.
int rest_length(int timeout_ms) {
    const Screen& s = screen();
    const Cursor& c = cursor();
    const bool drawn = s.generation != rest_generation || c != rest_cursor;
    rest_generation = s.generation;
    rest_cursor = c;
    if (drawn) quiet_rests = 0;
    if (quiet_rests < rests_before_long || timeout_ms >= long_rest_ms) return timeout_ms;
    // Whatever is to be seen is seen before the longer rest.
    present_if_due(true);
    return long_rest_ms;
}

void want_keys(bool on) {
    if (keys_wanted == on) return;
    keys_wanted = on;
    js_want_keys(on, touch_used);
}

void append_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool open_display(int width, int height) {
    set_up_page();
    if (!js_open_canvas(width, height)) return false;
    display = true;
    frame_w = width;
    frame_h = height;
    // The canvas is black until the first frame comes.
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    return true;
}

void present(const std::uint32_t* rgb, int width, int height) {
    if (!display || width != frame_w || height != frame_h) return;
    // 0xRRGGBB to the canvas's bytes R, G, B, A: a little-endian 0xAABBGGRR.
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const std::uint32_t p = rgb[i];
        rgba[i] = 0xFF000000u | (p & 0x00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
    }
    js_present(rgba.data(), width, height);
}

void text_input(bool on) {
    set_up_page();
    want_keys(on);
}

bool next_event(Event& e, int timeout_ms) {
    set_up_page();
    if (pop(e)) return true;
    if (timeout_ms == 0) {
        if (now_us() - last_turn_us >= busy_slice_us) suspend(0);
        return pop(e);
    }
    if (timeout_ms < 0) {
        while (pending_count == 0) suspend(-1);
        return pop(e);
    }
    const int length_ms = rest_length(timeout_ms);
    const std::uint64_t deadline = now_us() + static_cast<std::uint64_t>(length_ms) * 1000u;
    while (pending_count == 0) {
        const std::uint64_t now = now_us();
        if (now >= deadline) break;
        suspend(static_cast<int>((deadline - now + 999) / 1000));
    }
    quiet_rests = pending_count == 0 ? quiet_rests + 1 : 0;
    return pop(e);
}

void warp_pointer(int, int) {}

std::uint64_t now_us() {
    return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
}

std::uint64_t refresh_us() {
    return refresh_interval_us;
}

void terminal_write(std::string_view utf8) {
    js_terminal_write(utf8.data(), static_cast<int>(utf8.size()));
}

// A line typed on the page, echoed to the console; a page's input never ends.
bool terminal_read_line(std::string& line) {
    set_up_page();
    js_read_lines();
    line.clear();
    Event e;
    for (;;) {
        if (!next_event(e, -1)) continue;
        if (e.kind == EventKind::Text) {
            std::string c;
            append_utf8(c, e.ch);
            line += c;
            js_echo(c.data(), static_cast<int>(c.size()));
        } else if (e.kind == EventKind::Key && e.key == Key::Backspace && !line.empty()) {
            // Back over a whole UTF-8 sequence.
            while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
                line.pop_back();
            if (!line.empty()) line.pop_back();
        } else if (e.kind == EventKind::Key && e.key == Key::Enter) {
            js_echo("\n", 1);
            return true;
        }
    }
}

// The canvas keeps the picture and the page says the program has ended.
bool announce_end(int) {
    return true;
}

void end_program(int code) {
    ended = true;
    listen(false);
    want_keys(false);
    js_ended(code);
    // The program stays where it is, suspended for good: a page has no process
    // to end, and the canvas keeps the last picture.
    for (;;) js_wait(-1);
}

} // namespace platform::backend

// Called from the page.
extern "C" {

// A character the text field took in.
EMSCRIPTEN_KEEPALIVE void web_typed(std::uint32_t code_point) {
    platform::backend::push_text(static_cast<char32_t>(code_point));
}

// The display's refresh interval as the page measured it.
EMSCRIPTEN_KEEPALIVE void web_set_refresh_us(double us) {
    if (us >= 2000 && us <= 100000)
        platform::backend::refresh_interval_us = static_cast<std::uint64_t>(us);
}
}
