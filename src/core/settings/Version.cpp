/*
 * Converts file versions between their forms. The compiled-in fields become either dotted text,
 * which ParseFileVersion can read back, or undotted version text. The remaining functions take
 * that undotted text and read it as a number divided by 1000 for display, or as a plain integer.
 */
#include "Version.h"

#include "Registry.h"
#include "VelquistConfig.h"
#include "base/Atoi.h"
#include "base/Texts.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace velquist {

std::string FormatVersionText(const FileVersion& version)
{
    return std::to_string(version.major) + std::to_string(version.minor) + std::to_string(version.build)
        + std::to_string(version.revision);
}

FileVersion ProgramFileVersion()
{
    return {config::kVersionMajor, config::kVersionMinor, config::kVersionBuild, config::kVersionRevision};
}

std::optional<FileVersion> ParseFileVersion(std::string_view text)
{
    unsigned fields[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            // Stopping at the sixth digit keeps value far below overflow; it also refuses
            // "000001", although its value is 1.
            if (++digits > 5) {
                return std::nullopt;
            }
        }
        if (digits == 0 || value > 65535) {
            return std::nullopt;
        }
        fields[i] = value;
        text.remove_prefix(digits);
        if (i < 3) {
            if (text.empty() || text.front() != '.') {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    return FileVersion {fields[0], fields[1], fields[2], fields[3]};
}

std::string FormatFileVersion(const FileVersion& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build)
        + "." + std::to_string(version.revision);
}

void GetProgramVersionText(std::string& text)
{
    text = FormatVersionText(ProgramFileVersion());
}

double VersionNumber(std::string_view versionText)
{
    // As atof: leading white space and a sign are skipped, the digits up to the first other character count.
    std::size_t i = 0;
    while (i < versionText.size() && std::isspace(static_cast<unsigned char>(versionText[i])) != 0) {
        ++i;
    }
    // from_chars accepts neither leading white space nor a plus sign, so both are stepped over by
    // hand; it takes a minus itself.
    if (i < versionText.size() && versionText[i] == '+') {
        ++i;
    }
    double value = 0.0;
    const auto* first = versionText.data() + i;
    const auto* last = versionText.data() + versionText.size();
    // Text that doesn't start with a number, or whose number is out of range, counts as 0; "1006"
    // gives 1006 / 1000 = 1.006.
    if (std::from_chars(first, last, value, std::chars_format::fixed).ec != std::errc()) {
        value = 0.0;
    }
    return value / 1000.0;
}

std::string FormatVersionNumber(std::string_view versionText)
{
    // to_chars, unlike printf, does not follow the locale that the GUI toolkit sets for the process.
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, VersionNumber(versionText), std::chars_format::fixed, 3);
    // to_chars fails when the number needs more than the 64 characters of buffer.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000");
}

std::string AboutVersionLine(std::string_view versionText)
{
    return FormatText(TextId::AboutVersion, {config::kProductName, FormatVersionNumber(versionText)});
}

int VersionInteger(std::string_view versionText)
{
    return Atoi(versionText);
}

std::string VersionIntegerText(std::string_view versionText)
{
    return std::to_string(VersionInteger(versionText));
}

} // namespace velquist
