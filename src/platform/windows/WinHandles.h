#pragma once

#include <windows.h>

#include <memory>
#include <sddl.h>
#include <string>
#include <vector>

namespace velquist {

// A kernel handle closed when it goes (null and INVALID_HANDLE_VALUE are left alone).
struct CHandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};
using CHandle = std::unique_ptr<void, CHandleCloser>;

// Memory the system allocated with LocalAlloc for the caller.
struct CLocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The user SID of a process's token, as bytes; empty when it cannot be read.
inline std::vector<BYTE> TokenUserSid(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const CHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

// "S-1-5-21-…"; empty when it cannot be written.
inline std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, &text)) {
        return {};
    }
    const std::unique_ptr<void, CLocalFreer> owned(text);
    return text;
}

} // namespace velquist
