// A stand-in for a running copy of the program in the process tests: a hidden top-level window that closes on
// WM_CLOSE (exit code 0), or ignores it with "--ignore-close". It writes "window" or "no window" to the file named
// by its first argument once it is ready, and otherwise waits. Started without arguments it writes "started" to
// started.txt in its working folder and ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool g_ignoreClose = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        if (!g_ignoreClose) {
            ::DestroyWindow(window);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void Report(const wchar_t* file, const char* text)
{
    FILE* out = _wfopen(file, L"wb");
    if (out != nullptr) {
        std::fputs(text, out);
        std::fclose(out);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        Report(L"started.txt", "started");
        return 0;
    }
    g_ignoreClose = argc > 2 && std::wcscmp(argv[2], L"--ignore-close") == 0;
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VelquistTestSleeper";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Velquist test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    Report(argv[1], window != nullptr ? "window" : "no window");
    if (window == nullptr) {
        ::Sleep(INFINITE);
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    return 0;
}
