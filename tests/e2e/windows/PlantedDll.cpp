// A DLL planted beside the program, copied under the names of system DLLs: loaded, it leaves "<its path>.loaded"
// beside itself and lets the load go on. Plain Win32 only, so that it needs no runtime DLL of its own.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t mark[MAX_PATH + 8] = {};
        const DWORD length = ::GetModuleFileNameW(instance, mark, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            ::lstrcatW(mark, L".loaded");
            const HANDLE file = ::CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                ::CloseHandle(file);
            }
        }
    }
    return TRUE;
}
