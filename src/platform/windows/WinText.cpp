/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable UTF-8
 * messages. SystemErrorText builds on Narrow and never returns an empty string.
 */
#include "WinText.h"

#include <windows.h>

#include <wininet.h>

namespace velquist {

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The first call only measures and the second fills. The explicit size means that the view
    // needs no closing null and none is counted; a failed measurement gives 0 and so an empty
    // string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::string SystemErrorText(unsigned long code)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer here,
    // hence the cast of &text, and the caller must release it with LocalFree.
    wchar_t* text = nullptr;
    DWORD length
        = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 && code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST) {
        // WinINet keeps its texts in its own module.
        length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
            ::GetModuleHandleW(L"wininet.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    }
    std::string out;
    if (length > 0 && text != nullptr) {
        out = Narrow(std::wstring_view(text, length));
    }
    if (text != nullptr) {
        ::LocalFree(text);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
        out.pop_back();
    }
    // A message of nothing but spaces and line breaks ends here too; code 12345 without a text
    // becomes "Error 12345."
    if (out.empty()) {
        out = "Error " + std::to_string(code) + ".";
    }
    return out;
}

} // namespace velquist
