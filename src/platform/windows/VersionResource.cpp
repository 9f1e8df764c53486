/*
 * Reads the fixed version block from a program file's resources and makes the running program's
 * version text from its own file, using the compiled-in version whenever that read fails for any
 * reason.
 */
#include "VersionResource.h"

#include "FileSystem.h"
#include "WinText.h"

#include <windows.h>

#include <vector>

namespace velquist {

std::optional<FileVersion> ReadFileVersion(const std::string& path)
{
    const std::wstring file = Widen(path);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
        return std::nullopt;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The backslash asks for the root block, the language-neutral numbers. fixed points into data,
    // so the numbers are copied out before data goes.
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr
        || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
        return std::nullopt;
    }
    // Each 32-bit half packs two numbers, the more significant one on top: 0x00020005 gives 2 and
    // 5.
    return FileVersion {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                        LOWORD(fixed->dwFileVersionLS)};
}

std::string ProgramVersionText()
{
    if (const auto version = ReadFileVersion(ProgramPath())) {
        return FormatVersionText(*version);
    }
    std::string text;
    GetProgramVersionText(text);
    return text;
}

} // namespace velquist
