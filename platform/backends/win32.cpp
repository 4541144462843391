// The Windows backend: the program as one .exe over the Windows API (Windows 7
// and later; per-monitor DPI and the precise wait timer from Windows 10).
//
// One window of its own class, full screen at start on the monitor the pointer
// is on: a borderless window over the whole monitor. Alt+Enter switches to a
// framed window, the largest whole multiple of the frame that fits the
// monitor's work area with its borders, centred, and back; the framed window
// can be resized and maximised, not made smaller than the frame where the
// system keeps to that (Wine under X does not: a smaller client shows all of
// the picture reduced). The frame is scaled as in the desktop window
// (layout.h): the largest whole factor that fits, or filling a room that
// factor leaves it small in, centred on black bars, drawn into a DIB section
// of the client area's size and copied to the window, only the part that
// changed.
// The manifest makes the process per-monitor DPI aware, so sizes here are the
// monitor's own pixels and the system never stretches the picture. The system
// pointer shows over the bars only; presses over the bars are not passed on,
// except a release that ends a press passed on, and the mouse is captured
// while a button is held.
//
// Keys: Enter, Backspace, Esc and Tab from WM_KEYDOWN; typed text from WM_CHAR
// (surrogate pairs joined), taken only while a line is read, the input method
// switched off otherwise; Ctrl+C, Ctrl+Break and Ctrl+Pause (not with AltGr,
// which is Ctrl+Alt here) are Break; Ctrl+V and Shift+Insert paste the
// clipboard; Alt+F4 and the close button close; Ctrl+F5
// saves the picture as a palette PNG (the one writer every backend shares, the
// same bytes as the desktop window's) in the Pictures known folder, else the
// current one, under the shared name rule, and says where in the title for a
// few seconds. The system menu is not opened
// from the keyboard (Alt, F10, Alt+Space), so that a key never lands in it.
// Any other key is passed on as of no use but to answer the wait at the end.
// The title is "Графопостроитель" where the user's interface language is
// Russian, else "Plotter", and says so when the program has ended.
//
// Waits: MsgWaitForMultipleObjectsEx on the message queue, the event an
// interrupt sets and, for a bounded wait, a high-resolution waitable timer
// (Windows 10 1803 and later; elsewhere the system timer is set to 1 ms). The
// clock is QueryPerformanceCounter; the refresh rate the monitor's mode, 60 Hz
// when it does not tell.
//
// Standard streams, and Ctrl+C in the console the program was started from,
// which is Ctrl+Break: win32_process.cpp, behind the same process.h as POSIX's.
//
// Limits: the shell's prompt does not wait for a GUI program, so the program's
// lines come between the shell's, and a line typed at that console may go to
// the shell instead. There are no signals: closing the console ends the
// program as Windows ends any console process (not with 129), and a program
// ended from outside while it writes a picture leaves the passing file
// (.plotter-picture-*.tmp) behind. Pictures are named in local time.

#include <windows.h>
// After windows.h, which they need.
#include <imm.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/backends/layout.h"
#include "platform/backends/native_image.h"
#include "platform/backends/png.h"
#include "platform/backends/process.h"
#include "platform/backends/screen_png.h"
#include "platform/backends/window_input.h"
#include "platform/language.h"
#include "platform/private/backend.h"
#include "platform/private/screen.h"
#include "platform/runerror.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace platform::backend {
namespace {

constexpr wchar_t window_class[] = L"PlotterWindow";

// Everything the Windows backend keeps.
struct Win32 {
    bool process_started = false;
    LARGE_INTEGER frequency{};
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    int frame_w = 0, frame_h = 0;
    bool fullscreen = true;
    std::uint64_t refresh_interval_us = 1000000 / 60;
    HMONITOR monitor = nullptr; // whose refresh rate that is
    // The picture last presented (none yet: nothing is drawn), and the client
    // area's pixels of it.
    const Picture* picture = nullptr;
    HDC memory_dc = nullptr;
    HBITMAP buffer = nullptr;
    HGDIOBJ first_bitmap = nullptr; // the memory DC's own, put back before a buffer goes
    std::uint32_t* buffer_pixels = nullptr;
    int buffer_w = 0, buffer_h = 0;
    bool stale = true; // the buffer needs all of it drawn anew
    // Translated events waiting to be handed out, and the buttons passed on.
    window_input::Window input;
    bool text_on = false;
    char16_t high_surrogate = 0;
    // The client point the pointer was last moved to, whose move is not passed on.
    bool warped = false;
    POINT warp_point{};
    // Waits: the precise timer (null where there is none) and the interrupt's event.
    HANDLE timer = nullptr;
    HANDLE wake = nullptr;
    // The window's own title, which a notice stands in for a few seconds.
    std::wstring title;
};

// The timer that ends a notice in the title.
constexpr UINT_PTR notice_timer = 1;
constexpr UINT notice_ms = 4000;

Win32 win32;

// --- Text at the edges ---

using process::narrow;
using process::wide;
using process::write_error;

// The system's words for an error, without the line end.
std::string reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = n > 0 && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text) LocalFree(text);
    while (!s.empty() &&
           (s.back() == L'\n' || s.back() == L'\r' || s.back() == L' ' || s.back() == L'.'))
        s.pop_back();
    return narrow(s);
}

// Once, before anything else: the clock, the streams and the interrupt.
void start_process() {
    if (win32.process_started) return;
    win32.process_started = true;
    QueryPerformanceFrequency(&win32.frequency);
    win32.instance = GetModuleHandleW(nullptr);
    win32.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    process::start([] { SetEvent(win32.wake); }, nullptr);
}

// Takes an interrupt from the console as a Break; the event first, so that
// none set meanwhile is lost.
void take_interrupt() {
    if (!win32.wake) return;
    ResetEvent(win32.wake);
    if (process::take_interrupt())
        win32.input.queue.push(Event{.kind = EventKind::Break, .terminal = true});
}

// --- The picture ---

layout::View view() {
    RECT r{};
    if (win32.window) GetClientRect(win32.window, &r);
    return layout::make_view(win32.frame_w, win32.frame_h, r.right, r.bottom, r.right, r.bottom,
                             layout::chosen_fit());
}

void free_buffer() {
    if (win32.buffer) {
        SelectObject(win32.memory_dc, win32.first_bitmap);
        DeleteObject(win32.buffer);
    }
    win32.buffer = nullptr;
    win32.buffer_pixels = nullptr;
    win32.buffer_w = win32.buffer_h = 0;
}

// A buffer of the client area's size, when it has changed.
bool fit_buffer(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    if (win32.buffer && r.right == win32.buffer_w && r.bottom == win32.buffer_h) return true;
    free_buffer();
    if (r.right <= 0 || r.bottom <= 0) return false;
    if (!win32.memory_dc) win32.memory_dc = CreateCompatibleDC(nullptr);
    if (!win32.memory_dc) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32; // 0x00RRGGBB, as the frame is
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    win32.buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!win32.buffer) return false;
    win32.first_bitmap = SelectObject(win32.memory_dc, win32.buffer);
    win32.buffer_pixels = static_cast<std::uint32_t*>(bits);
    win32.buffer_w = r.right;
    win32.buffer_h = r.bottom;
    win32.stale = true;
    return true;
}

void copy_to(HDC dc, const layout::Rect& o) {
    if (!o.empty()) BitBlt(dc, o.x, o.y, o.w, o.h, win32.memory_dc, o.x, o.y, SRCCOPY);
}

// Picture parts rects into the buffer and each onto dc (none: into the
// buffer only); all: the whole buffer, bars included.
void render(const Rect* rects, int count, bool all, HDC dc) {
    if (!win32.buffer_pixels || !win32.picture) return;
    const layout::View v =
        layout::make_view(win32.frame_w, win32.frame_h, win32.buffer_w, win32.buffer_h,
                          win32.buffer_w, win32.buffer_h, layout::chosen_fit());
    const Rect whole{0, 0, win32.frame_w, win32.frame_h};
    if (all) {
        layout::fill_bars(v, 0, win32.buffer_pixels, win32.buffer_w);
        rects = &whole, count = 1;
    }
    // The buffer's pixels are 0x00RRGGBB, as the picture's colours are.
    layout::Rect out[64];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const layout::Rect o = layout::put(v, *win32.picture, win32.picture->colours, rects[i],
                                           win32.buffer_pixels, win32.buffer_w);
        if (o.empty()) continue;
        if (n == 64) { // never more than the picture hands over; to be safe, one box
            const int right = std::max(out[0].x + out[0].w, o.x + o.w);
            const int bottom = std::max(out[0].y + out[0].h, o.y + o.h);
            out[0].x = std::min(out[0].x, o.x);
            out[0].y = std::min(out[0].y, o.y);
            out[0].w = right - out[0].x;
            out[0].h = bottom - out[0].y;
            continue;
        }
        out[n++] = o;
    }
    GdiFlush();
    win32.stale = false;
    if (!dc) return;
    if (all) {
        copy_to(dc, {0, 0, win32.buffer_w, win32.buffer_h});
        return;
    }
    for (int i = 0; i < n; ++i) copy_to(dc, out[i]);
}

// Picture parts rects onto the screen at once, each a put of its own.
void draw(const Rect* rects, int count) {
    if (!win32.window || !fit_buffer(win32.window) || !win32.picture) return;
    HDC dc = GetDC(win32.window);
    render(rects, count, win32.stale, dc);
    ReleaseDC(win32.window, dc);
}

void redraw() {
    win32.stale = true;
    draw(nullptr, 0);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Before the first present there is nothing to show but black: that
    // present puts the whole picture, bars and all, and making the buffer only
    // to copy a black one first would cost a full copy to the screen.
    if (!win32.picture) {
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else if (fit_buffer(hwnd)) {
        if (win32.stale) render(nullptr, 0, true, nullptr);
        const RECT& p = ps.rcPaint;
        copy_to(dc, {p.left, p.top, p.right - p.left, p.bottom - p.top});
    }
    EndPaint(hwnd, &ps);
}

void read_refresh_rate() {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    int rate = 0;
    if (GetMonitorInfoW(MonitorFromWindow(win32.window, MONITOR_DEFAULTTOPRIMARY), &info) &&
        EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        rate = static_cast<int>(mode.dmDisplayFrequency);
    // 0 and 1 stand for the hardware's default.
    win32.refresh_interval_us = 1000000u / static_cast<unsigned>(rate > 1 ? rate : 60);
    win32.monitor = MonitorFromWindow(win32.window, MONITOR_DEFAULTTOPRIMARY);
}

// --- Window geometry ---

// A call of user32 that older systems lack, or null.
template <typename Fn> Fn user32_call(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC p = user32 ? GetProcAddress(user32, name) : nullptr;
    // Through the one function type that every other converts to without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

UINT window_dpi() {
    static const auto get = user32_call<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    const UINT dpi = get && win32.window ? get(win32.window) : 0;
    return dpi ? dpi : 96;
}

// The borders a framed window has around its client area, at the window's DPI.
RECT borders(DWORD style) {
    static const auto adjust =
        user32_call<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT r{0, 0, 0, 0};
    if (!adjust || !adjust(&r, style, FALSE, 0, window_dpi()))
        AdjustWindowRectEx(&r, style, FALSE, 0);
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

RECT monitor_rect(bool work_area) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR m = win32.window ? MonitorFromWindow(win32.window, MONITOR_DEFAULTTONEAREST) : [] {
        POINT p{};
        GetCursorPos(&p);
        return MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY);
    }();
    if (!GetMonitorInfoW(m, &info)) return RECT{0, 0, 2 * win32.frame_w, 2 * win32.frame_h};
    return work_area ? info.rcWork : info.rcMonitor;
}

constexpr DWORD framed_style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
constexpr DWORD fullscreen_style = WS_POPUP | WS_VISIBLE;

void to_window() {
    const RECT work = monitor_rect(true);
    const RECT b = borders(framed_style);
    const int room_w = work.right - work.left - b.left - b.right;
    const int room_h = work.bottom - work.top - b.top - b.bottom;
    const int k = layout::window_factor(win32.frame_w, win32.frame_h, room_w, room_h);
    const int client_w = k * win32.frame_w, client_h = k * win32.frame_h;
    // Where even the frame's own size does not fit, the title bar and the
    // panel's corner stay on the screen and the bottom right is cut off.
    const int x = work.left + std::max(0, (room_w - client_w) / 2);
    const int y = work.top + std::max(0, (room_h - client_h) / 2);
    SetWindowLongPtrW(win32.window, GWL_STYLE, framed_style);
    SetWindowPos(win32.window, HWND_NOTOPMOST, x, y, client_w + b.left + b.right,
                 client_h + b.top + b.bottom, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // The pointer free: no clip. Wine keeps the pointer grabbed for a window
    // that was full screen, and a clip to the whole screen counts as the one
    // it has; a clip of another size, taken away at once, ends the grab.
    RECT all{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    all.right = all.left + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
    all.bottom = all.top + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
    ClipCursor(&all);
    ClipCursor(nullptr);
}

void to_fullscreen() {
    if (IsZoomed(win32.window)) ShowWindow(win32.window, SW_RESTORE);
    const RECT m = monitor_rect(false);
    SetWindowLongPtrW(win32.window, GWL_STYLE, fullscreen_style);
    SetWindowPos(win32.window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The pointer onto frame pixel (x, y).
void warp_to_frame(int x, int y) {
    if (!win32.window) return;
    int wx = 0, wy = 0;
    layout::to_window(view(), x, y, wx, wy);
    POINT p{wx, wy};
    ClientToScreen(win32.window, &p);
    // Moves from before are stale now.
    MSG m;
    while (PeekMessageW(&m, win32.window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
    win32.input.queue.drop_moves();
    if (SetCursorPos(p.x, p.y)) {
        win32.warped = true;
        win32.warp_point = POINT{wx, wy};
    }
}

// --- The picture file ---

bool is_folder(const std::wstring& path) {
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A system DLL's function, the DLL loaded from the system folder on first use
// and kept; null where it has none.
FARPROC system_function(const wchar_t* dll, const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\" + dll;
    const HMODULE module = LoadLibraryW(path.c_str());
    return module ? GetProcAddress(module, name) : nullptr;
}

// The shell and COM are loaded here, at the first Ctrl+F5, not at every start.
std::wstring pictures_folder() {
    using KnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TaskMemFree = void(WINAPI*)(LPVOID);
    static const auto known_folder_path = reinterpret_cast<KnownFolderPath>(
        reinterpret_cast<void*>(system_function(L"shell32.dll", "SHGetKnownFolderPath")));
    static const auto task_mem_free = reinterpret_cast<TaskMemFree>(
        reinterpret_cast<void*>(system_function(L"ole32.dll", "CoTaskMemFree")));
    if (!known_folder_path || !task_mem_free) return {};
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(known_folder_path(FOLDERID_Pictures, 0, nullptr, &path)) && path) folder = path;
    task_mem_free(path);
    return folder;
}

// Writes a new file; false with the error when it cannot.
bool write_new(const std::wstring& path, const std::string& bytes, DWORD& error) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    DWORD n = 0;
    bool written = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                   n == bytes.size();
    if (!written) error = GetLastError();
    if (!CloseHandle(f) && written) {
        written = false;
        error = GetLastError();
    }
    return written;
}

void set_title(const std::wstring& title) {
    win32.title = title;
    if (!win32.window) return;
    KillTimer(win32.window, notice_timer);
    SetWindowTextW(win32.window, title.c_str());
}

// The title says text for a few seconds, then what it said before.
void notice(const std::wstring& text) {
    if (!win32.window) return;
    SetWindowTextW(win32.window, text.c_str());
    SetTimer(win32.window, notice_timer, notice_ms, nullptr);
}

// A path from the root of its drive: one in the current folder is relative.
std::wstring full_path(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    return n > 0 && n < MAX_PATH * 4 ? std::wstring(full, n) : path;
}

// The picture as the program drew it, without the pointer, as
// plotter-YYYYMMDD-HHMMSS.png (-1, -2, ... when taken) in the Pictures folder,
// else the current one; each written under a passing name first, so that no
// half-written picture is ever there, and given its name only where that is free.
void save_picture() {
    std::string png;
    if (!png::of_screen(png)) return;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    std::tm local{};
    local.tm_year = t.wYear - 1900;
    local.tm_mon = t.wMonth - 1;
    local.tm_mday = t.wDay;
    local.tm_hour = t.wHour;
    local.tm_min = t.wMinute;
    local.tm_sec = t.wSecond;
    std::vector<std::wstring> folders;
    if (const std::wstring p = pictures_folder(); is_folder(p)) folders.push_back(p);
    folders.emplace_back(); // the current folder
    std::string why;
    for (const std::wstring& folder : folders) {
        const std::wstring prefix = folder.empty() ? L"" : folder + L"\\";
        const std::wstring temp = prefix + L".plotter-picture-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L".tmp";
        DWORD error = ERROR_WRITE_FAULT;
        if (!png.empty() && write_new(temp, png, error)) {
            for (int n = 0; n < 1000; ++n) {
                const std::wstring path = prefix + wide(png::name(local, n));
                // Fails where the name is taken: nothing already there is overwritten.
                if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
                    const std::wstring full = full_path(path);
                    write_error("plotter: " + tr("picture saved as %s", narrow(full)) + "\n");
                    notice(wide(tr("Picture saved: %s", narrow(full))));
                    return;
                }
                error = GetLastError();
                if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
            }
            DeleteFileW(temp.c_str());
        }
        why = (folder.empty() ? std::string(tr("the current folder")) : narrow(folder)) + ": " +
              reason(error);
        write_error("plotter: " + tr("the picture could not be saved in %s", why) + "\n");
    }
    write_error("plotter: " + std::string(tr("the picture could not be saved")) + "\n");
    notice(wide(tr("Picture not saved in %s", why)));
}

// --- Input ---

// The key as the shared rules name it: by its virtual key, or by its place
// (Ctrl+C and Ctrl+V where the layout's letter there is not Latin).
window_input::KeyName key_name(WPARAM vk, unsigned scan) {
    using window_input::KeyName;
    // The input method's stand-in for a key it takes (VK_PROCESSKEY) is held
    // with others too.
    static constexpr window_input::KeyCode<WPARAM> by_key[] = {{VK_RETURN, KeyName::Enter},
                                                               {VK_BACK, KeyName::Backspace},
                                                               {VK_ESCAPE, KeyName::Escape},
                                                               {VK_TAB, KeyName::Tab},
                                                               {VK_INSERT, KeyName::Insert},
                                                               {VK_F4, KeyName::F4},
                                                               {VK_F5, KeyName::F5},
                                                               {VK_PAUSE, KeyName::Pause},
                                                               {VK_CANCEL, KeyName::Pause},
                                                               {'C', KeyName::C},
                                                               {'V', KeyName::V},
                                                               {VK_SHIFT, KeyName::Modifier},
                                                               {VK_CONTROL, KeyName::Modifier},
                                                               {VK_MENU, KeyName::Modifier},
                                                               {VK_LSHIFT, KeyName::Modifier},
                                                               {VK_RSHIFT, KeyName::Modifier},
                                                               {VK_LCONTROL, KeyName::Modifier},
                                                               {VK_RCONTROL, KeyName::Modifier},
                                                               {VK_LMENU, KeyName::Modifier},
                                                               {VK_RMENU, KeyName::Modifier},
                                                               {VK_LWIN, KeyName::Modifier},
                                                               {VK_RWIN, KeyName::Modifier},
                                                               {VK_CAPITAL, KeyName::Modifier},
                                                               {VK_NUMLOCK, KeyName::Modifier},
                                                               {VK_SCROLL, KeyName::Modifier},
                                                               {VK_PROCESSKEY, KeyName::Modifier}};
    static constexpr window_input::KeyCode<unsigned> by_place[] = {{0x2E, KeyName::C},
                                                                   {0x2F, KeyName::V}};
    const KeyName name = window_input::key_named(by_key, vk);
    return name != KeyName::Other ? name : window_input::key_named(by_place, scan);
}

// Ctrl and Alt as they are held now; AltGr is both.
bool ctrl_held() {
    return GetKeyState(VK_CONTROL) < 0;
}
bool alt_held() {
    return GetKeyState(VK_MENU) < 0;
}

// alt: the message says Alt is held (bit 29).
void key_down(WPARAM vk, LPARAM lp, bool alt) {
    const window_input::KeyDown down{.name = key_name(vk, static_cast<unsigned>((lp >> 16) & 0xFF)),
                                     .ctrl = ctrl_held(),
                                     .alt = alt || alt_held(),
                                     .shift = GetKeyState(VK_SHIFT) < 0,
                                     .meta = GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0,
                                     .repeat = (lp & (LPARAM{1} << 30)) != 0};
    win32.input.key_down(
        down, {&win32.fullscreen, to_fullscreen, to_window, redraw, warp_to_frame, save_picture},
        cursor().x, cursor().y);
}

void typed(WPARAM unit) {
    const auto u = static_cast<char16_t>(unit);
    char32_t c = u;
    if (u >= 0xD800 && u < 0xDC00) {
        win32.high_surrogate = u;
        return;
    }
    if (u >= 0xDC00 && u < 0xE000) {
        if (!win32.high_surrogate) return;
        c = 0x10000 + ((char32_t{win32.high_surrogate} - 0xD800) << 10) + (u - 0xDC00);
    }
    win32.high_surrogate = 0;
    if (!win32.text_on || !window_input::types_text(ctrl_held(), alt_held(), false)) return;
    win32.input.push_text(c);
}

void mouse_event(EventKind kind, int cx, int cy, int button) {
    if (kind == EventKind::MouseMove) {
        const bool own = win32.warped && cx == win32.warp_point.x && cy == win32.warp_point.y;
        win32.warped = false;
        if (own) return;
    }
    win32.input.pointer(kind, layout::to_frame(view(), cx, cy), button);
}

// Buttons passed down whose release went elsewhere (the capture was taken
// away): released where the pointer is.
void release_lost_buttons() {
    static constexpr int keys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(win32.window, &p);
    for (int b = 0; b < 3; ++b)
        if (win32.input.buttons.held(b) && GetAsyncKeyState(keys[b]) >= 0)
            mouse_event(EventKind::ButtonUp, p.x, p.y, b);
}

// A press or release message of the left, right or middle button.
void button(HWND hwnd, UINT msg, WPARAM held, LPARAM lp) {
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    const EventKind kind = down ? EventKind::ButtonDown : EventKind::ButtonUp;
    const int b = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP   ? 0
                  : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP ? 1
                                                                 : 2;
    if (down) SetCapture(hwnd);
    mouse_event(kind, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), b);
    if (!down && (held & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) ReleaseCapture();
}

// The system pointer over the bars only.
void set_pointer_shape() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(win32.window, &p);
    SetCursor(layout::to_frame(view(), p.x, p.y).inside ? nullptr
                                                        : LoadCursorW(nullptr, IDC_ARROW));
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLOSE:
        win32.input.push(EventKind::Quit);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the bars are part of the picture
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED && win32.window) redraw();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT && win32.window) {
            set_pointer_shape();
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        mouse_event(EventKind::MouseMove, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        button(hwnd, msg, wp, lp);
        return 0;
    case WM_CAPTURECHANGED:
        if (win32.window) release_lost_buttons();
        return 0;
    case WM_KEYDOWN:
        key_down(wp, lp, false);
        return 0;
    case WM_SYSKEYDOWN:
        // With Alt held (bit 29), or F10.
        key_down(wp, lp, (lp & (LPARAM{1} << 29)) != 0);
        return 0;
    case WM_CHAR:
        typed(wp);
        return 0;
    case WM_SYSCHAR:
        return 0; // no beep for an Alt+key the window has no menu for
    case WM_TIMER:
        if (wp == notice_timer) set_title(win32.title);
        return 0;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_GETMINMAXINFO:
        if (win32.window && !win32.fullscreen) {
            const RECT b = borders(framed_style);
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize.x = win32.frame_w + b.left + b.right;
            info->ptMinTrackSize.y = win32.frame_h + b.top + b.bottom;
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGING:
        // Not held to the minimum size here, as DefWindowProc would: where the
        // window manager ignores it (Wine's under X), the window is smaller
        // all the same, and the picture must follow the client it has. Where
        // the system sizes the window, a drag keeps to WM_GETMINMAXINFO's.
        return 0;
    case WM_DPICHANGED:
        if (win32.window && !win32.fullscreen) {
            const RECT* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_DISPLAYCHANGE:
        if (win32.window) {
            read_refresh_rate();
            if (win32.fullscreen) to_fullscreen();
            redraw();
        }
        return 0;
    case WM_MOVE:
        // Perhaps onto another monitor, whose refresh rate may differ.
        if (win32.window) {
            HMONITOR m = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
            if (m != win32.monitor) read_refresh_rate();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool take_message() {
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    return true;
}

// Until a message or the interrupt comes, or timeout_us has passed (< 0: no limit).
void wait_for_input(std::int64_t timeout_us) {
    HANDLE handles[2] = {win32.wake, nullptr};
    DWORD count = 1, ms = INFINITE;
    if (timeout_us >= 0) {
        LARGE_INTEGER due{};
        due.QuadPart = -10 * timeout_us; // relative, in 100 ns
        if (win32.timer && SetWaitableTimer(win32.timer, &due, 0, nullptr, nullptr, FALSE))
            handles[count++] = win32.timer;
        else
            ms = static_cast<DWORD>((timeout_us + 999) / 1000);
    }
    MsgWaitForMultipleObjectsEx(count, handles, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

std::wstring window_title() {
    return wide(tr("Plotter"));
}

bool make_window() {
    HICON big = static_cast<HICON>(LoadImageW(win32.instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    HICON small = static_cast<HICON>(LoadImageW(win32.instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = win32.instance;
    wc.hIcon = big;
    wc.hIconSm = small;
    wc.lpszClassName = window_class;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    const RECT m = monitor_rect(false);
    win32.fullscreen = true;
    HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, window_class, window_title().c_str(), WS_POPUP,
                                m.left, m.top, m.right - m.left, m.bottom - m.top, nullptr, nullptr,
                                win32.instance, nullptr);
    if (!hwnd) return false;
    win32.window = hwnd;
    win32.title = window_title();
    // Typed text is taken only while a line is read (text_input).
    ImmAssociateContextEx(hwnd, nullptr, 0);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    read_refresh_rate();
    return true;
}

} // namespace

bool open_display(int width, int height) {
    start_process();
    win32.frame_w = width;
    win32.frame_h = height;
    win32.picture = nullptr;
    if (win32.window) {
        redraw();
        return true;
    }
    if (!win32.timer) {
        win32.timer = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        // Elsewhere a timed wait is as fine as the system timer, 15.6 ms unless
        // set; winmm (and what it loads) only there.
        if (!win32.timer) {
            using BeginPeriod = UINT(WINAPI*)(UINT);
            if (const auto begin_period = reinterpret_cast<BeginPeriod>(
                    reinterpret_cast<void*>(system_function(L"winmm.dll", "timeBeginPeriod"))))
                begin_period(1);
        }
    }
    if (!make_window()) return false;
    UpdateWindow(win32.window);
    return true;
}

void present(const Picture& p, const Rect* rects, int count) {
    if (!win32.window || p.width != win32.frame_w || p.height != win32.frame_h) return;
    win32.picture = &p;
    if (count <= 0 && !win32.stale) return;
    draw(rects, count);
}

bool next_event(Event& e, int timeout_ms) {
    start_process();
    take_interrupt();
    const std::uint64_t start = now_us();
    if (win32.input.poll_answered(timeout_ms, start)) return false;
    const auto left_us = [&] {
        return std::int64_t{timeout_ms} * 1000 - static_cast<std::int64_t>(now_us() - start);
    };
    for (;;) {
        while (take_message()) {
        }
        take_interrupt();
        const std::int64_t left = left_us();
        const window_input::Step step = win32.input.step(timeout_ms, left);
        if (step == window_input::Step::hand_out) break;
        if (step == window_input::Step::give_up) {
            win32.input.found_nothing_us = now_us();
            return false;
        }
        wait_for_input(timeout_ms < 0 ? -1 : left);
    }
    return win32.input.queue.pop(e);
}

void text_input(bool on) {
    if (!win32.window || on) {
        win32.text_on = on;
        if (win32.window) ImmAssociateContextEx(win32.window, nullptr, IACE_DEFAULT);
        return;
    }
    // What was typed in a burst before the switch is the line's.
    while (take_message()) {
    }
    win32.text_on = false;
    ImmAssociateContextEx(win32.window, nullptr, 0);
}

void warp_pointer(int x, int y) {
    warp_to_frame(x, y);
}

std::uint64_t now_us() {
    if (win32.frequency.QuadPart == 0) QueryPerformanceFrequency(&win32.frequency);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const auto f = static_cast<std::uint64_t>(win32.frequency.QuadPart);
    const auto t = static_cast<std::uint64_t>(c.QuadPart);
    return t / f * 1000000 + t % f * 1000000 / f;
}

std::uint64_t refresh_us() {
    return win32.refresh_interval_us;
}

void terminal_write(std::string_view utf8) {
    start_process();
    process::write_output(utf8);
}

void error_write(std::string_view utf8) {
    start_process();
    process::write_error(utf8);
}

bool lines_from_keys() {
    return false;
}

bool terminal_read_line(std::string& line) {
    start_process();
    return process::read_line(line);
}

bool paste_text(int source, std::string& utf8) {
    if (source != 0 || !win32.window || !OpenClipboard(win32.window)) return false;
    utf8.clear();
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            utf8 = narrow(text);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return !utf8.empty();
}

// The language Windows shows its own words in to this user.
Language language() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? Language::Russian
                                                                     : Language::English;
}

bool announce_end(int code) {
    if (!win32.window) return true;
    const std::string c = std::to_string(code);
    set_title(
        wide(code == errBreak
                 ? tr("%s — the program was interrupted (Ctrl+C), exit code %s", tr("Plotter"), c)
                 : tr("%s — the program has ended with exit code %s", tr("Plotter"), c)));
    return false;
}

void end_program(int code) {
    // What the streams have not taken yet may wait for them a little, once
    // the window has gone.
    if (process::output_kept()) {
        if (win32.window) DestroyWindow(win32.window);
        win32.window = nullptr;
        process::flush_at_end(2000);
    }
    // At once, without the libraries' detach: what the streams hold is out by
    // now, and that detach beside the reader thread's read sometimes ended in
    // the process being killed (Wine gave exit 137 about one end in fifteen).
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    ExitProcess(static_cast<UINT>(code));
}

std::uintptr_t code_offset(const void* place) {
    return native_image::offset(place);
}

} // namespace platform::backend
