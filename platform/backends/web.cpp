// The browser backend: the program compiled to WebAssembly runs on the page's
// main thread, drawing into <canvas id="canvas"> and taking input from the
// page's events.
//
// The program blocks (its loop spins, its keyboard reads wait), and a page must
// hand control back for the browser to deliver input and show frames, so the
// build uses ASYNCIFY and every wait here suspends the program: a poll gives
// the browser a turn once 12 ms have passed since the last one, a wait with a
// timeout sleeps until an event or the time is up, one without until an event.
// Yields go by time, never by count of calls, so the loop keeps its speed
// however fast it spins.
//
// Pointers come as pointer events, whose positions are fractional: each is
// mapped to its frame pixel once, so that a canvas shown smaller or larger than
// the frame by any factor still gets the pixel under the pointer. A touch acts
// as the left button held at the touched point; the first touch only. Keys are
// taken from the whole document, so that none typed is lost wherever the focus
// is. A device keyboard comes up only for a text field, so on a touch screen,
// while the console reads a line (text_input), <input id="keys"> is focused and
// forwards what is typed, a composing keyboard's text once it is committed.
//
// The words the console shows, a read's caption and prompt, what is typed and
// the console's own lines, go to a polite live region for screen readers too.
// Ctrl+F5 saves the picture as a palette PNG download (the windows' writer), and the status line
// says so for a few seconds; the page asks the backend whether the picture is still the one the
// program started with before it lets a reload drop it. The browser's paste (Ctrl+V, the context
// menu) anywhere on the page pastes at a prompt.
//
// Limits: the pointer cannot be moved by a page, so setting the mouse position
// moves the drawn cursor only, until the pointer moves again. Standard output
// goes to <textarea id="console">, standard input is read as lines typed on the
// page. At the end the callbacks go and the program's stack is dropped (the
// run-time stays), the last picture on the canvas without the drawn cursor;
// the page is told the exit code (Module.plotterEnded).

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/layout.h"
#include "platform/backends/png.h"
#include "platform/backends/screen_png.h"
#include "platform/backends/window_input.h"
#include "platform/cp866.h"
#include "platform/language.h"
#include "platform/private/backend.h"
#include "platform/private/screen.h"
#include "platform/private/text_watch.h"

extern "C" double web_clock_ms();

// --- The page (JavaScript, which the formatter would break) ---
// clang-format off

// Sets up the canvas as the frame's size; false when there is none to draw on.
// A size set again, even the same, clears the canvas and its backing store.
EM_JS(int, js_open_canvas, (int width, int height), {
    var canvas = document.getElementById("canvas");
    var context = canvas && canvas.getContext("2d", {alpha : false, willReadFrequently : true});
    if (!context) return 0;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    Module.plotterContext = context;
    if (Module.plotterOpened) Module.plotterOpened(canvas);
    return 1;
});

// Shows width x height RGBA pixels at rgba in the wasm heap: the rectangle
// (x, y, w, h) of it only; the rest of the canvas stays. The image over the
// heap is made once, and again only where the heap has grown (a new buffer).
EM_JS(void, js_present, (const void* rgba, int width, int height, int x, int y, int w, int h), {
    var image = Module.plotterImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba ||
        image.width !== width || image.height !== height) {
        var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        image = Module.plotterImage = new ImageData(pixels, width, height);
    }
    Module.plotterContext.putImageData(image, 0, 0, x, y, w, h);
    if (Module.plotterFirstFrameMs === undefined) Module.plotterFirstFrameMs = performance.now();
});

// Pointer events to the program's mouse: each position mapped once, from the
// event's fractional one, to the frame pixel under it (beyond the canvas, the
// nearest edge). A mouse's buttons go down on the canvas only, and once one is
// held, moves and releases count anywhere; its moves over the canvas count
// too. A touch or a pen acts as the left button; touches past the first are
// left alone. Handled touches do nothing else: no scrolling, no zoom, no
// clicks made up, and a field being typed into keeps the focus.
EM_JS(void, js_listen_to_pointer, (), {
    var canvas = document.getElementById("canvas");
    if (!canvas) return;
    // Where the canvas is, asked of the layout once after the page has placed
    // it (Module.plotterPlaced) or the window changed, not for every event.
    var rect = null;
    var placed = function() { rect = null; };
    Module.plotterPlaced = placed;
    window.addEventListener("resize", placed);
    var place = function() {
        if (!rect) rect = canvas.getBoundingClientRect();
        return rect;
    };
    var send = function(kind, e, button) {
        var r = place();
        var w = canvas.width, h = canvas.height;
        var x = Math.floor((e.clientX - r.left) * w / (r.width || w));
        var y = Math.floor((e.clientY - r.top) * h / (r.height || h));
        x = Math.min(Math.max(x, 0), w - 1);
        y = Math.min(Math.max(y, 0), h - 1);
        _web_pointer(kind, x, y, button, e.pointerType === "mouse" ? 0 : 1);
    };
    var over = function(e) {
        var r = place();
        return e.clientX >= r.left && e.clientY >= r.top && e.clientX < r.right && e.clientY < r.bottom;
    };
    // Bits of PointerEvent.buttons: 1 left, 2 right, 4 middle, numbered as the program's 0, 1, 2.
    var held = 0;
    var buttons_to = function(e, now) {
        for (var b = 0; b < 3; ++b) {
            var bit = 1 << b;
            if ((held & bit) && !(now & bit)) send(2, e, b);
            if (!(held & bit) && (now & bit)) send(1, e, b);
        }
        held = now;
    };
    var touch = null;
    canvas.addEventListener("pointerdown", function(e) {
        if (e.pointerType === "mouse") {
            send(0, e, 0);
            buttons_to(e, held | (e.buttons & 7));
        } else if (touch === null) {
            touch = e.pointerId;
            send(0, e, 0);
            send(1, e, 0);
        }
        try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
    });
    document.addEventListener("pointermove", function(e) {
        if (e.pointerType === "mouse") {
            if (held) {
                send(0, e, 0);
                buttons_to(e, e.buttons & 7);
            } else if (over(e)) {
                send(0, e, 0);
            }
        } else if (e.pointerId === touch) {
            send(0, e, 0);
        }
    });
    var up = function(e) {
        if (e.pointerType === "mouse") {
            if (held) buttons_to(e, e.buttons & 7 & held);
        } else if (e.pointerId === touch) {
            send(0, e, 0);
            send(2, e, 0);
            touch = null;
        }
    };
    document.addEventListener("pointerup", up);
    document.addEventListener("pointercancel", up);
    var quiet = function(e) { e.preventDefault(); };
    for (var type of ["touchstart", "touchmove", "touchend", "touchcancel"])
        canvas.addEventListener(type, quiet, {passive : false});
});

// Suspends the program: for timeout_ms (0: a turn of the browser's event loop,
// < 0: without end) or until js_wake. A message to the page's own channel
// comes back at once, where a zero timer would wait 4 ms once nested. The
// program resumes in the callback that ends the wait (the timer's, the
// channel's) rather than promise turns later; woken from an event's handler,
// which runs inside a call into the program, once the handler has returned.
// What it throws then (its end's 'unwind', an abort) is a rejection, as from
// an asynchronous import.
EM_JS(void, js_wait, (int timeout_ms), {
    Asyncify.handleSleep(function(wake_up) {
        var timer = 0;
        var resume = function() {
            try {
                wake_up();
            } catch (e) {
                Promise.reject(e);
            }
        };
        var done = function(later) {
            if (Module.plotterWake !== done) return;
            Module.plotterWake = null;
            if (timer) clearTimeout(timer);
            if (later === true) queueMicrotask(resume);
            else resume();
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
    if (Module.plotterWake) Module.plotterWake(true);
});

// The console shows once something is written to it.
EM_JS(void, js_terminal_write, (const char* utf8, int length), {
    var text = UTF8ToString(utf8, length);
    var area = document.getElementById("console");
    if (area) {
        area.hidden = false;
        area.value += text;
        area.scrollTop = area.scrollHeight;
    }
});

// The text field shows the line being read (js_show_typed) and forwards what
// a device keyboard does to it, which comes as input events rather than keys
// (keys it does report come through key_down): the change from the line it
// showed, as the keys that make it. A keyboard that composes words shows them
// in the field as they grow, and only the committed text goes on, once.
EM_JS(void, js_listen_to_field, (), {
    var field = document.getElementById("keys");
    if (!field) return;
    var composing = false;
    Module.plotterShown = "";
    var send = function(text) {
        for (var c of text) _web_typed(c.codePointAt(0));
    };
    var changed = function() {
        var was = Module.plotterShown, now = field.value;
        Module.plotterShown = now;
        if (now.startsWith(was)) {
            send(now.slice(was.length));
        } else if (was.startsWith(now)) {
            for (var n = [...was].length - [...now].length; n > 0; --n) _web_key(1);
        } else {
            _web_key(2);
            send(now);
        }
    };
    field.addEventListener("compositionstart", function() { composing = Module.plotterComposing = true; });
    field.addEventListener("compositionend", function() {
        composing = Module.plotterComposing = false;
        changed();
    });
    field.addEventListener("input", function(e) {
        if (!composing && !e.isComposing) changed();
    });
});

// The browser's paste, wherever on the page it is made, is the program's
// while it has a canvas; without one the text field takes it as typed.
EM_JS(void, js_listen_to_paste, (), {
    document.addEventListener("paste", function(e) {
        if (!_web_paste_wanted()) return;
        e.preventDefault();
        var text = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
        _web_paste_begin();
        for (var c of text) _web_paste_char(c.codePointAt(0));
        _web_paste_end();
    });
});

// The line being read, as the console holds it, into the field (unless a
// keyboard is composing in it: what it commits goes on, and the line it makes
// comes back here).
EM_JS(void, js_show_typed, (const char* utf8, int length), {
    var field = document.getElementById("keys");
    if (!field || Module.plotterComposing) return;
    var text = UTF8ToString(utf8, length);
    Module.plotterShown = text;
    if (field.value !== text) field.value = text;
});

// A read of keys begins (on) or is over. On a touch screen the text field is
// shown, and the page's keypad (keypad: also where no key has been typed);
// a tap on the field brings up the device's keyboard. Elsewhere the canvas
// takes the keys, unless the user has put the focus into the field.
EM_JS(void, js_want_keys, (int on, int touch, int keypad), {
    var canvas = document.getElementById("canvas");
    var field = document.getElementById("keys");
    if (field) field.classList.toggle("wanted", !!(on && touch));
    if (Module.plotterReading) Module.plotterReading(!!on, !!keypad);
    if (on) {
        if (!touch && canvas && document.activeElement !== field) canvas.focus({preventScroll : true});
    } else if (field && document.activeElement === field) {
        field.blur();
    }
});

// No canvas: lines are typed into the text field, which shows what is typed.
EM_JS(void, js_read_lines, (), {
    var field = document.getElementById("keys");
    if (!field) return;
    if (Module.plotterReading) Module.plotterReading(true, false);
    field.classList.add("wanted");
    field.focus({preventScroll : true});
});

// No canvas: the line being read, as the console holds it, stands at the end
// of the console, after what it held when the read began (begin).
EM_JS(void, js_echo_line, (int begin, const char* utf8, int length), {
    var area = document.getElementById("console");
    if (!area) return;
    area.hidden = false;
    if (begin) Module.plotterLineStart = area.value.length;
    area.value = area.value.slice(0, Module.plotterLineStart) + UTF8ToString(utf8, length);
});

// The live region (<div id="spoken" aria-live="polite">) mirrors the words of
// the console: the caption and the prompt a read begins under, what is typed
// (its last line, changed as typed), the console's own lines. A few lines are
// kept; a screen reader tells each new one, and each change of the typed line.
EM_JS(void, js_say, (int how, const char* utf8, int length), {
    var region = document.getElementById("spoken");
    if (!region) return;
    var text = UTF8ToString(utf8, length);
    var line = function(t, typed) {
        var p = document.createElement("p");
        p.textContent = t;
        if (typed) p.className = "typed";
        region.appendChild(p);
        while (region.childNodes.length > 12) region.removeChild(region.firstChild);
    };
    if (how == 0) {
        // A read begins under these lines (none: under the lines already there).
        if (text) {
            region.textContent = "";
            for (var t of text.split("\n")) line(t, false);
            if (Module.plotterAsked) Module.plotterAsked(text.split("\n"));
        }
        line("", true);
    } else if (how == 1) {
        var last = region.lastChild;
        if (last && last.className == "typed") last.textContent = text;
        else line(text, true);
    } else {
        line(text, false);
    }
});

// Offers a PNG file's bytes as a download named name; the status line then
// says notice, its %s the name.
EM_JS(void, js_save_picture, (const char* bytes, int size, const char* name_utf8,
                              const char* notice), {
    var notice_text = UTF8ToString(notice);
    var name = UTF8ToString(name_utf8);
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: "image/png"});
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    // The status line says where for a few seconds, unless the page has
    // said something else meanwhile.
    var status = document.getElementById("status");
    if (!status) return;
    var said = notice_text.replace("%s", name);
    var before = status.textContent;
    status.textContent = said;
    setTimeout(function() { if (status.textContent === said) status.textContent = before; }, 4000);
});

// Whether the browser's own words are Russian.
EM_JS(int, js_russian, (), {
    var tag = (navigator.language || "").toLowerCase();
    return tag == "ru" || tag.startsWith("ru-") ? 1 : 0;
});

EM_JS(void, js_ended, (int code), {
    var field = document.getElementById("keys");
    if (field) field.classList.remove("wanted");
    if (Module.plotterEnded) Module.plotterEnded(code);
});

// clang-format on

namespace platform::backend {
namespace {

// The browser's clock, performance.now() to the microsecond (web_clock.js).
std::uint64_t clock_us() {
    return static_cast<std::uint64_t>(web_clock_ms() * 1000.0);
}

// Longest run of the program without giving the browser a turn.
constexpr std::uint64_t busy_slice_us = 12000;

// The strings drawn since the person last did something (a press, a release,
// a key), and not painted over since: those a read begins under are its
// caption and its prompt.
struct Drawn {
    std::string cp866;
    int x, y, width, height, colour;
};
constexpr std::size_t drawn_kept = 8;

// Everything the page's backend keeps.
struct Web {
    bool set_up = false;
    bool ended = false;
    bool display = false;
    int frame_w = 0, frame_h = 0;
    // The canvas's pixels, each written before it is put: left as they come
    // from the allocator, not filled first.
    std::unique_ptr<std::uint32_t[]> rgba;
    std::uint64_t refresh_interval_us = 1000000 / 60;
    std::uint64_t last_turn_us = 0;
    // The clock as a query or a resume last read it, while no later call has
    // taken it and nothing has been drawn since (generation): see read_clock.
    bool clock_kept = false;
    std::uint64_t kept_us = 0;
    std::uint64_t kept_generation = 0;
    // The timeout of the next_event that is suspended (0: a poll's turn), so
    // that input it would hold back does not resume it.
    int waiting_ms = 0;
    bool asleep = false; // in sleep_us: no input resumes it
    bool touch_used = false;
    bool keys_typed = false; // a keyboard's keys (not a device keyboard's text) came
    bool keys_wanted = false;
    bool reading_lines = false; // no canvas: a line of standard input is typed
    std::vector<Drawn> drawn_lately;
    // Words of the panel and the readout drawn since they were last told, the
    // caption of the curve being drawn, what its read asked and the answers.
    std::vector<Drawn> to_tell;
    std::string told;
    std::uint64_t told_us = 0;
    Drawn caption;
    bool caption_pending = false;
    bool caption_seen = false; // not painted over yet
    std::string prompt, answers;
    std::string typed; // the line being read, as the console echoes it
    // The picture as the program first waited with it, and where words have
    // been drawn since: a page asks before it is left with curves on the field.
    std::vector<std::uint8_t> first_picture;
    bool first_kept = false;
    std::vector<std::uint8_t> worded;
    // Translated events waiting to be handed out.
    window_input::Queue pending;
    // The text of the browser's last paste, a few lines' worth.
    std::string pasted;
};

constexpr std::size_t pasted_kept = 1024;

Web web;

// The clock is a call out of the module, and the loop makes dozens of queries
// a pass, each of which needs the time (for the browser's turns and the words'
// pace) and then, at once, the presentation needs it again: a reading here
// stands in for the next now_us(), unless the program has drawn since.
std::uint64_t read_clock() {
    web.kept_us = clock_us();
    web.kept_generation = screen().generation;
    web.clock_kept = true;
    return web.kept_us;
}

// A bounded wait holds moves back to its end: resuming the program for one
// would cost a resume and a suspend of its stack and do nothing else.
void push(const Event& e) {
    if (web.ended || !web.pending.push(e)) return;
    if (!web.asleep && window_input::next_step(false, web.pending.only_moves(), web.waiting_ms,
                                               1) == window_input::Step::hand_out)
        js_wake();
}

void handed_out(const Event& e);
void text_watched(const ShownText& t);

bool pop(Event& e) {
    if (!web.pending.pop(e)) return false;
    handed_out(e);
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

// The picture as the program drew it, without the pointer.
void save_picture() {
    std::string bytes;
    if (!png::of_screen(bytes)) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (bytes.empty() || !localtime_r(&now, &local)) return;
    // The browser tells names apart: the first name is always offered.
    js_save_picture(bytes.data(), static_cast<int>(bytes.size()), png::name(local).c_str(),
                    tr("Picture saved: %s (in the browser's downloads)"));
}

void keypad_update();

// The key as the shared rules name it: by its name in the layout, or by its
// place (Ctrl+C where the layout's letter there is not Latin).
window_input::KeyName key_name(std::string_view key, std::string_view code) {
    using window_input::KeyName;
    static constexpr window_input::KeyCode<std::string_view> by_key[] = {
        {"Enter", KeyName::Enter},
        {"Backspace", KeyName::Backspace},
        {"Escape", KeyName::Escape},
        {"Esc", KeyName::Escape},
        {"Tab", KeyName::Tab},
        {"Insert", KeyName::Insert},
        {"F4", KeyName::F4},
        {"F5", KeyName::F5},
        {"Pause", KeyName::Pause},
        {"Cancel", KeyName::Pause},
        {"c", KeyName::C},
        {"C", KeyName::C},
        {"v", KeyName::V},
        {"V", KeyName::V},
        {"Shift", KeyName::Modifier},
        {"Control", KeyName::Modifier},
        {"Alt", KeyName::Modifier},
        {"AltGraph", KeyName::Modifier},
        {"Meta", KeyName::Modifier},
        {"OS", KeyName::Modifier},
        {"CapsLock", KeyName::Modifier},
        {"NumLock", KeyName::Modifier},
        {"ScrollLock", KeyName::Modifier}};
    static constexpr window_input::KeyCode<std::string_view> by_place[] = {
        {"KeyC", KeyName::C}, {"KeyV", KeyName::V}, {"Pause", KeyName::Pause}};
    const KeyName name = window_input::key_named(by_key, key);
    return name != KeyName::Other ? name : window_input::key_named(by_place, code);
}

// True when the key is the program's, so that the browser does nothing with it
// (Backspace going back a page, Space scrolling, Esc, Enter). The browser
// keeps its own keys: its paste (the paste event brings the text), Alt+F4,
// and Alt+Enter, as a page cannot switch the screen.
EM_BOOL key_down(int, const EmscriptenKeyboardEvent* k, void*) {
    const bool ctrl = k->ctrlKey != 0, alt = k->altKey != 0, meta = k->metaKey != 0;
    const std::string key = k->key;
    const std::string code = k->code;
    // A composing keyboard's key (229): what it types comes as the field's
    // input, and only that counts, whatever the key says it is.
    if (k->keyCode == 229 && key != "Enter") return EM_FALSE;
    if (k->keyCode != 229 && !web.keys_typed && !key.empty() && key != "Unidentified") {
        web.keys_typed = true;
        keypad_update();
    }
    using window_input::Action;
    const Action a = window_input::key_action({.name = key_name(key, code),
                                               .ctrl = ctrl,
                                               .alt = alt,
                                               .shift = k->shiftKey != 0,
                                               .meta = meta,
                                               .repeat = k->repeat != 0});
    switch (a) {
    case Action::SavePicture:
        save_picture();
        return EM_TRUE;
    case Action::Held:
        return EM_TRUE;
    // Tab separates numbers; while nothing is read it moves the focus as usual.
    case Action::Tab:
        if (ctrl || alt || meta || !web.keys_wanted) return EM_FALSE;
        [[fallthrough]];
    case Action::Enter:
    case Action::Backspace:
    case Action::Escape:
    case Action::Break: {
        Event e;
        window_input::key_event(a, e);
        push(e);
        return EM_TRUE;
    }
    case Action::Paste:
    case Action::Quit:
    case Action::Fullscreen:
        return EM_FALSE;
    case Action::None:
    case Action::Other:
        break;
    }
    // A character typed, AltGr's included (Ctrl and Alt together); shortcuts
    // with Ctrl or the command key stay the browser's.
    const char32_t c = single_character(k->key);
    if (window_input::is_text(c) && window_input::types_text(ctrl, alt, meta)) {
        push_text(c);
        return EM_TRUE;
    }
    return EM_FALSE;
}

// A pointer's event, its position already a frame pixel: kind 0 a move, 1 a
// button going down, 2 one coming up.
void pointer(int kind, int x, int y, int button, bool touch) {
    if (touch && !web.touch_used) {
        web.touch_used = true;
        keypad_update();
    }
    Event e;
    e.kind = kind == 1   ? EventKind::ButtonDown
             : kind == 2 ? EventKind::ButtonUp
                         : EventKind::MouseMove;
    e.x = x;
    e.y = y;
    e.button = kind == 0 ? 0 : button;
    push(e);
}

void listen(bool on) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                    on ? key_down : nullptr);
}

void set_up_page() {
    if (web.set_up) return;
    web.set_up = true;
    listen(true);
    js_listen_to_pointer();
    js_listen_to_field();
    js_listen_to_paste();
    watch_text(text_watched);
    web.last_turn_us = clock_us();
}

// Suspends the program as js_wait does, in a next_event of wait_ms; the next
// turn is due a slice later.
void suspend(int timeout_ms, int wait_ms) {
    web.waiting_ms = wait_ms;
    js_wait(timeout_ms);
    web.last_turn_us = read_clock();
}

// 0xRRGGBB to the canvas's bytes R, G, B, A: a little-endian 0xAABBGGRR.
std::uint32_t to_canvas(std::uint32_t p) {
    return 0xFF000000u | (p & 0x00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
}

std::string to_utf8(std::string_view cp866) {
    std::string out;
    for (char b : cp866) append_utf8(out, cp866_to_unicode(static_cast<std::uint8_t>(b)));
    return out;
}

void say(int how, const std::string& utf8) {
    js_say(how, utf8.data(), static_cast<int>(utf8.size()));
}

// The program's places of words: the panel in the top left corner (a curve's
// caption at its corner), the readout's box below it at the left edge.
constexpr int panel_w = 200, panel_h = 100, caption_x = 1, caption_y = 1;
constexpr int readout_w = 78, readout_top = 110, readout_bottom = 120;
bool in_panel(int x, int y) {
    return x <= panel_w && y <= panel_h;
}
bool in_readout(int x, int y) {
    return x <= readout_w && y >= readout_top && y <= readout_bottom;
}

// Words drawn in a box (x, y, w, h): those pixels say nothing of curves.
void mark_worded(int x, int y, int w, int h) {
    const Screen& s = screen();
    const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    if (web.worded.size() != n) web.worded.assign(n, 0);
    const int x0 = std::max(x, 0), x1 = std::min(x + w, s.width);
    if (x0 >= x1) return;
    for (int r = std::max(y, 0); r < std::min(y + h, s.height); ++r)
        std::fill_n(web.worded.begin() + static_cast<std::ptrdiff_t>(r) * s.width + x0, x1 - x0,
                    std::uint8_t{1});
}

// The strings painted over are no longer seen.
void forget_covered(const ShownText& t) {
    const auto covered = [&](const Drawn& d) {
        return d.colour != t.colour && d.x >= t.x && d.y >= t.y && d.x + d.width <= t.x + t.width &&
               d.y + d.height <= t.y + t.height;
    };
    std::erase_if(web.drawn_lately, covered);
    std::erase_if(web.to_tell, covered);
    if (covered(web.caption)) web.caption_seen = false;
}

void text_watched(const ShownText& t) {
    if (t.place == ShownText::Covered) {
        forget_covered(t);
        return;
    }
    mark_worded(t.x, t.y, t.width, t.height);
    if (t.place == ShownText::Typed) {
        web.typed = to_utf8(t.cp866);
        if (web.reading_lines)
            js_echo_line(0, web.typed.data(), static_cast<int>(web.typed.size()));
        js_show_typed(web.typed.data(), static_cast<int>(web.typed.size()));
        say(1, web.typed);
        return;
    }
    if (t.place == ShownText::Console) {
        say(2, to_utf8(t.cp866));
        return;
    }
    if (web.drawn_lately.size() == drawn_kept) web.drawn_lately.erase(web.drawn_lately.begin());
    web.drawn_lately.push_back({std::string(t.cp866), t.x, t.y, t.width, t.height, t.colour});
    if (t.x == caption_x && t.y == caption_y) {
        web.caption = web.drawn_lately.back();
        web.caption_pending = true;
        web.caption_seen = true;
        web.prompt.clear();
        web.answers.clear();
    } else if (in_panel(t.x, t.y) || in_readout(t.x, t.y)) {
        // A newer string in the same place stands for the older one.
        auto same = std::find_if(web.to_tell.begin(), web.to_tell.end(),
                                 [&](const Drawn& d) { return d.x == t.x && d.y == t.y; });
        if (same != web.to_tell.end())
            *same = web.drawn_lately.back();
        else
            web.to_tell.push_back(web.drawn_lately.back());
    }
}

// An event handed to the program: the words drawn before it are no longer
// the ones a read begins under.
void handed_out(const Event& e) {
    if (e.kind != EventKind::MouseMove) web.drawn_lately.clear();
}

// The page's keypad is for touch screens, and for anyone until a keyboard types.
bool keypad_wanted() {
    return web.touch_used || !web.keys_typed;
}

void keypad_update() {
    if (web.keys_wanted) js_want_keys(1, web.touch_used, keypad_wanted());
}

void want_keys(bool on) {
    if (web.keys_wanted == on) return;
    web.keys_wanted = on;
    js_want_keys(on, web.touch_used, keypad_wanted());
    if (!on) {
        web.answers += web.typed + " ";
        return;
    }
    std::string lines, last;
    for (const Drawn& d : web.drawn_lately) {
        last = to_utf8(d.cp866);
        lines += (lines.empty() ? "" : "\n") + last;
    }
    if (!lines.empty()) web.prompt = last;
    web.drawn_lately.clear();
    web.to_tell.clear();
    web.typed.clear();
    say(0, lines);
}

// What a curve's read asked for, named ("Введите:k,b" and "1 2": "k = 1, b = 2").
std::string named_answers() {
    // Words of text between gaps (any of the characters in gaps).
    auto words = [](const std::string& text, const char* gaps) {
        std::vector<std::string> out(1);
        for (char c : text) {
            if (std::strchr(gaps, c) == nullptr)
                out.back() += c;
            else if (!out.back().empty())
                out.emplace_back();
        }
        if (out.back().empty()) out.pop_back();
        return out;
    };
    const std::size_t colon = web.prompt.find(':');
    const std::vector<std::string> names = colon == std::string::npos
                                               ? std::vector<std::string>{}
                                               : words(web.prompt.substr(colon + 1), ", ");
    const std::vector<std::string> numbers = words(web.answers, " ");
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < numbers.size(); ++i)
        out += (out.empty() ? "" : ", ") + names[i] + " = " + numbers[i];
    return out;
}

// Tells a screen reader, at most twice a second, the words of the panel and
// the readout drawn since it was last told (a menu's items, the readout's
// numbers), in their places' order, and a curve once it is drawn (its caption
// no longer in sight): its family and its parameters. Gives the milliseconds
// until it has more to tell, or -1. now is the clock as the caller read it.
constexpr std::uint64_t tell_every_us = 500000;
int tell_words(std::uint64_t now) {
    const bool more = web.to_tell.size() > 0 || (web.caption_pending && !web.keys_wanted);
    if (now - web.told_us < tell_every_us)
        return more ? static_cast<int>((web.told_us + tell_every_us - now + 999) / 1000) : -1;
    std::string text;
    if (web.caption_pending && !web.keys_wanted && !web.caption_seen) {
        web.caption_pending = false;
        const std::string named = named_answers();
        text = "График " + to_utf8(web.caption.cp866) + (named.empty() ? "" : ": " + named);
    } else if (!web.to_tell.empty()) {
        // The panel's words first, the readout's on a line of their own.
        std::vector<Drawn> seen;
        seen.swap(web.to_tell);
        // A few strings: sorted in place by insertion.
        for (std::size_t i = 1; i < seen.size(); ++i)
            for (std::size_t j = i;
                 j > 0 && (seen[j].y != seen[j - 1].y ? seen[j].y < seen[j - 1].y
                                                      : seen[j].x < seen[j - 1].x);
                 --j)
                std::swap(seen[j], seen[j - 1]);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const bool row = i > 0 && seen[i].y == seen[i - 1].y;
            const bool part = i > 0 && in_readout(seen[i].x, seen[i].y) !=
                                           in_readout(seen[i - 1].x, seen[i - 1].y);
            text += (i == 0 ? "" : part ? "\n" : row ? " " : ", ") + to_utf8(seen[i].cp866);
        }
    }
    if (text.empty() || text == web.told) return -1;
    web.told = text;
    web.told_us = now;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        say(2, text.substr(from, end - from));
    say(2, text.substr(from));
    return -1;
}

} // namespace

bool open_display(int width, int height) {
    set_up_page();
    if (!js_open_canvas(width, height)) return false;
    web.display = true;
    web.frame_w = width;
    web.frame_h = height;
    web.rgba.reset(
        new std::uint32_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
    return true;
}

void present(const Picture& p, const Rect* rects, int count) {
    if (!web.display || p.width != web.frame_w || p.height != web.frame_h) return;
    // The picture's colours as the canvas takes them, and each changed
    // rectangle put on it alone.
    std::uint32_t colours[picture_colours];
    for (int i = 0; i < picture_colours; ++i) colours[i] = to_canvas(p.colours[i]);
    const layout::View v = layout::make_view(p.width, p.height, p.width, p.height, p.width,
                                             p.height, layout::Fit::whole);
    for (int i = 0; i < count; ++i) {
        const layout::Rect o = layout::put(v, p, colours, rects[i], web.rgba.get(), p.width);
        if (!o.empty()) js_present(web.rgba.get(), p.width, p.height, o.x, o.y, o.w, o.h);
    }
}

// Without a canvas the lines of standard input are read this way too: typed
// into the text field, and standing in the console.
void text_input(bool on) {
    set_up_page();
    if (web.display) {
        want_keys(on);
    } else if (on && !web.reading_lines) {
        web.reading_lines = true;
        js_read_lines();
        js_echo_line(1, "", 0);
    } else if (!on && web.reading_lines) {
        web.reading_lines = false;
        js_terminal_write("\n", 1);
    }
}

// A query (timeout_ms 0) reads the clock once, and the presentation after it
// takes that reading.
bool next_event(Event& e, int timeout_ms) {
    set_up_page();
    const std::uint64_t start = read_clock();
    int due = tell_words(start);
    if (web.display && !web.first_kept && timeout_ms != 0) {
        web.first_picture = screen().pixels;
        web.first_kept = true;
    }
    if (timeout_ms == 0) {
        const bool got = pop(e);
        if (!got && start - web.last_turn_us >= busy_slice_us) suspend(0, 0);
        return got || pop(e);
    }
    if (pop(e)) return true;
    if (timeout_ms < 0) {
        while (web.pending.empty()) {
            suspend(due, timeout_ms);
            due = tell_words(web.last_turn_us);
        }
        return pop(e);
    }
    std::uint64_t now = start;
    const std::uint64_t deadline = now + static_cast<std::uint64_t>(timeout_ms) * 1000u;
    const auto left_us = [&] {
        return static_cast<std::int64_t>(deadline) - static_cast<std::int64_t>(now);
    };
    while (window_input::next_step(web.pending.empty(), web.pending.only_moves(), timeout_ms,
                                   left_us()) == window_input::Step::wait) {
        const int left = static_cast<int>((deadline - now + 999) / 1000);
        suspend(due > 0 && due < left ? due : left, timeout_ms);
        now = web.last_turn_us;
        due = tell_words(web.last_turn_us);
    }
    return pop(e);
}

void sleep_us(std::uint64_t us) {
    set_up_page();
    web.asleep = true;
    suspend(static_cast<int>((us + 999) / 1000), 1);
    web.asleep = false;
}

void warp_pointer(int, int) {}

std::uint64_t now_us() {
    if (web.clock_kept && web.kept_generation == screen().generation) {
        web.clock_kept = false;
        return web.kept_us;
    }
    web.clock_kept = false;
    return clock_us();
}

std::uint64_t refresh_us() {
    return web.refresh_interval_us;
}

void terminal_write(std::string_view utf8) {
    js_terminal_write(utf8.data(), static_cast<int>(utf8.size()));
}

// A page has one console for both.
void error_write(std::string_view utf8) {
    js_terminal_write(utf8.data(), static_cast<int>(utf8.size()));
}

bool paste_text(int source, std::string& utf8) {
    if (source != 0 || web.pasted.empty()) return false;
    utf8 = web.pasted;
    return true;
}

// A page has no standard input: its lines are typed on the page, and the
// console edits them from the keys (text_input).
bool lines_from_keys() {
    return true;
}

bool terminal_read_line(std::string&) {
    return false;
}

Language language() {
    return js_russian() ? Language::Russian : Language::English;
}

// The canvas keeps the picture and the page says the program has ended.
bool announce_end(int) {
    return true;
}

void end_program(int code) {
    web.ended = true;
    listen(false);
    want_keys(false);
    // The pointer is the system's from now on: the last picture stays without
    // the drawn one, which would no longer follow it.
    const Screen& s = screen();
    if (web.display && s.width == web.frame_w && s.height == web.frame_h &&
        s.pixels.size() == static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height)) {
        std::uint32_t palette[16];
        screen_palette(s, palette);
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            web.rgba[i] = to_canvas(palette[s.pixels[i] & 15]);
        js_present(web.rgba.get(), web.frame_w, web.frame_h, 0, 0, web.frame_w, web.frame_h);
    }
    js_ended(code);
    // The program's stack goes and the page stays, its callbacks answering
    // with nothing: a page has no process to end, and the canvas keeps the
    // last picture. Dropped rather than suspended for good, so that what may
    // end the program (a run-time error in arithmetic) is no way to a wait,
    // which ASYNCIFY would instrument.
    emscripten_exit_with_live_runtime();
}

// The module's code addresses (the offset converter's) are offsets into it already.
std::uintptr_t code_offset(const void* place) {
    return reinterpret_cast<std::uintptr_t>(place);
}

} // namespace platform::backend

// Called from the page.
extern "C" {

// A pointer's event, mapped to the frame (js_listen_to_pointer).
EMSCRIPTEN_KEEPALIVE void web_pointer(int kind, int x, int y, int button, int touch) {
    platform::backend::pointer(kind, x, y, button, touch != 0);
}

// Whether there are curves on the field: pixels of the field, off the panel,
// the readout's box and the words drawn, that differ from the picture the
// program first waited with (the page asks before it is left then). The
// field lies 50 pixels in from each edge, the panel in its top left corner,
// the readout's box below the panel at the left edge.
EMSCRIPTEN_KEEPALIVE int web_curves_shown() {
    using namespace platform::backend;
    const platform::Screen& s = platform::screen();
    const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    if (!web.first_kept || s.pixels.size() != n || web.first_picture.size() != n) return 0;
    constexpr int margin = 50;
    for (int y = margin + 1; y < s.height - margin; ++y)
        for (int x = margin + 1; x < s.width - margin; ++x) {
            if (in_panel(x, y) || in_readout(x, y)) continue;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                                  static_cast<std::size_t>(x);
            if (s.pixels[i] != web.first_picture[i] && (web.worded.size() != n || !web.worded[i]))
                return 1;
        }
    return 0;
}

// The browser's paste, a character at a time: whether the program takes it,
// then its text, then its end.
EMSCRIPTEN_KEEPALIVE int web_paste_wanted() {
    return platform::backend::web.display && !platform::backend::web.ended ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_paste_begin() {
    platform::backend::web.pasted.clear();
}
EMSCRIPTEN_KEEPALIVE void web_paste_char(std::uint32_t code_point) {
    std::string& text = platform::backend::web.pasted;
    if (text.size() < platform::backend::pasted_kept)
        append_utf8(text, static_cast<char32_t>(code_point));
}
EMSCRIPTEN_KEEPALIVE void web_paste_end() {
    platform::Event e;
    e.kind = platform::EventKind::Paste;
    e.button = 0;
    platform::backend::push(e);
}

// A character the text field or the page's keypad took in.
EMSCRIPTEN_KEEPALIVE void web_typed(std::uint32_t code_point) {
    platform::backend::push_text(static_cast<char32_t>(code_point));
}

// A key of the page's keypad or the field's editing: 0 Enter, 1 Backspace,
// 2 Esc, 3 Tab.
EMSCRIPTEN_KEEPALIVE void web_key(int key) {
    using platform::Key;
    static constexpr Key keys[] = {Key::Enter, Key::Backspace, Key::Escape, Key::Tab};
    if (key >= 0 && key < 4) platform::backend::push_key(keys[key]);
}

// The display's refresh interval as the page measured it.
EMSCRIPTEN_KEEPALIVE void web_set_refresh_us(double us) {
    if (us >= 2000 && us <= 100000)
        platform::backend::web.refresh_interval_us = static_cast<std::uint64_t>(us);
}
}
