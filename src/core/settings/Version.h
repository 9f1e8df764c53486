#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// The four fields of a file version.
struct FileVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned revision = 0;

    // Field by field, major first: 1.0.0.10 is older than 1.1.0.0, whatever their digits make together.
    friend auto operator<=>(const FileVersion&, const FileVersion&) = default;
};

// The four fields compiled into this build.
FileVersion ProgramFileVersion();

// "1.0.0.10": four dot-separated decimal fields of 1 to 5 digits, each at most 65535; nullopt otherwise.
std::optional<FileVersion> ParseFileVersion(std::string_view text);

// The fields written with dots between them ("1.0.0.10").
std::string FormatFileVersion(const FileVersion& version);

// The version text: the four fields as plain decimals written one after another ("1006" for 1.0.0.6).
std::string FormatVersionText(const FileVersion& version);

// Replaces text with the version text of the running program (the fields compiled into this build).
void GetProgramVersionText(std::string& text);

// The version number: the text read as a decimal number and divided by 1000.
double VersionNumber(std::string_view versionText);

// The version number as "%.3f" shows it in the "C" locale, whatever the process locale is ("1.006").
std::string FormatVersionNumber(std::string_view versionText);

// The About box's version line: the product name, " Version " and the version number ("Velquist Version 1.006"
// for the version text "1006").
std::string AboutVersionLine(std::string_view versionText);

// The version integer: the text read as atoi reads it (a leading zero disappears: "0901" gives 901).
int VersionInteger(std::string_view versionText);

// The version integer written back in decimal ("901").
std::string VersionIntegerText(std::string_view versionText);

} // namespace velquist
