// A stand-in for a running copy of the program in the process tests: a hidden top-level window that closes on
// WM_CLOSE (exit code 0), or ignores it with "--ignore-close". It writes "window" or "no window" to the file named
// by its first argument once it is ready, and otherwise waits. Started without arguments it writes "started" to
// started.txt in its working folder and ends (or stays, see below).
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
        // VELQUIST_TEST_SLEEPER_EXIT chooses how a start without arguments ends: "stay" waits 20 s first,
        // a number is the exit code; without it the exit code is 0.
        wchar_t how[16] = L"";
        ::GetEnvironmentVariableW(L"VELQUIST_TEST_SLEEPER_EXIT", how, 16);
        Report(L"started.txt", "started");
        if (std::wcscmp(how, L"stay") == 0) {
            ::Sleep(20000);
            return 0;
        }
        return static_cast<int>(std::wcstol(how, nullptr, 10));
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
