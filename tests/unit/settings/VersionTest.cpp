/*
 * Checks the forms a four-field version takes: the fields run together as text, that text divided
 * by 1000 with three decimals, and its plain integer. The later forms are derived from the text,
 * not from the fields.
 */
#include "settings/Version.h"

#include "VelquistConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace velquist {
namespace {

TEST(Version, TextNumberAndIntegerFormsOfFourFields)
{
    // A field of two digits lengthens the text: 1, 0, 10, 0 becomes "10100" and so 10.100. Leading
    // zeros stay in the text but not in the integer: "0901" gives "901".
    const struct {
        FileVersion version;
        const char* text;
        const char* number;
        const char* integer;
    } cases[] = {
        {{1, 0, 0, 6}, "1006", "1.006", "1006"}, {{2, 0, 0, 0}, "2000", "2.000", "2000"},
        {{1, 2, 3, 4}, "1234", "1.234", "1234"}, {{1, 0, 10, 0}, "10100", "10.100", "10100"},
        {{0, 9, 0, 1}, "0901", "0.901", "901"},  {{0, 0, 0, 0}, "0000", "0.000", "0"},
    };
    for (const auto& c : cases) {
        const std::string text = FormatVersionText(c.version);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(FormatVersionNumber(text), c.number) << text;
        EXPECT_EQ(VersionIntegerText(text), c.integer) << text;
    }
}

TEST(Version, ProgramTextComesFromTheCompiledInFieldsAndReplacesTheOldContent)
{
    // The build's version is a setting ("1.0.0.6" by default): the text is its dotted form without the dots.
    std::string expected = config::kVersion;
    std::erase(expected, '.');
    // The nine blanks would still be there if the function appended to its argument instead of
    // replacing it.
    std::string text = "         ";
    GetProgramVersionText(text);
    EXPECT_EQ(text, expected);
}

TEST(Version, AboutLineNamesTheProductAndTheNumberToThreeDecimals)
{
    EXPECT_EQ(AboutVersionLine("1006"), "Velquist Version 1.006");
    EXPECT_EQ(AboutVersionLine("12000"), "Velquist Version 12.000");
}

TEST(Version, TextsThatAreNotPlainDigitsReadAsTheCLibraryReadsThem)
{
    EXPECT_EQ(FormatVersionNumber(""), "0.000");
    // Reading stops at the first character that is no digit, so "12ab" counts as 12, and 12 / 1000
    // is 0.012.
    EXPECT_EQ(FormatVersionNumber("12ab"), "0.012");
    EXPECT_EQ(VersionInteger("12ab"), 12);
    EXPECT_EQ(VersionInteger("99999999999999999999"), 2147483647); // beyond what an int holds: saturates
}

} // namespace
} // namespace velquist
