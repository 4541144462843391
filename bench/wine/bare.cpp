// The least a Windows program does to show a frame: a window of its own class
// over the whole monitor, one 640 x 480 frame of the plotter's blue scaled 3
// times with StretchDIBits, then a wait for the window to be closed. The
// yardstick beside which bench/wine/run.sh times the plotter's first frame.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace {

std::vector<DWORD> frame(640 * 480, 0x0000AA);

void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -480;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    PatBlt(dc, 0, 0, r.right, r.bottom, BLACKNESS);
    const int k = std::min(r.right / 640, r.bottom / 480);
    StretchDIBits(dc, (r.right - 640 * k) / 2, (r.bottom - 480 * k) / 2, 640 * k, 480 * k, 0, 0,
                  640, 480, frame.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    EndPaint(w, &ps);
}

LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        paint(w);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(w, msg, wp, lp);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Bare";
    RegisterClassExW(&wc);
    POINT p{};
    GetCursorPos(&p);
    MONITORINFO m{};
    m.cbSize = sizeof m;
    GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY), &m);
    const RECT& r = m.rcMonitor;
    HWND w =
        CreateWindowExW(0, L"Bare", L"Bare", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    UpdateWindow(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
