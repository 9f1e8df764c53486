// Where the program's DLLs come from. The static import table names KnownDLLs only, which the loader maps from
// the system's own copies; every other system DLL is delay-loaded (cmake/DelayImports.cmake), and the hook
// below loads it from the system folder by itself, before or after SearchSystemDllsOnly has run.
#include "SystemLibraries.h"

#include <windows.h>

#include <delayimp.h>
#include <string>

namespace {

// The DLL from the system folder: with LOAD_LIBRARY_SEARCH_SYSTEM32, which keeps the manifest's redirection
// (common controls 6), or by its full path where the flag is unknown (Vista and 7 without KB2533623).
HMODULE LoadFromSystemFolder(const char* name)
{
    if (HMODULE module = ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return module;
    }
    if (::GetLastError() != ERROR_INVALID_PARAMETER) {
        return nullptr;
    }
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    std::wstring path = std::wstring(folder, length) + L"\\";
    for (const char* c = name; *c != '\0'; ++c) {
        path += static_cast<wchar_t>(static_cast<unsigned char>(*c)); // DLL names are ASCII
    }
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC WINAPI OnDelayLoad(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
        return nullptr;
    }
    HMODULE module = LoadFromSystemFolder(info->szDll);
    if (module == nullptr) {
        // A null answer would send the helper on to LoadLibrary's ordinary search, the program's folder first.
        // The load fails here instead, with the exception the helper raises for a DLL it cannot load.
        info->dwLastError = ::GetLastError();
        ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
        ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(module));
}

} // namespace

// Read by the delay-load helper before it loads a DLL by itself.
PfnDliHook __pfnDliNotifyHook2 = OnDelayLoad;

namespace velquist {

void SearchSystemDllsOnly()
{
    // Looked up by name: Vista has no SetDefaultDllDirectories.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        ::SetDllDirectoryW(L""); // at least not the current folder
    }
}

} // namespace velquist
