/*
 * Checks how raw version bytes become a number, and how that number is shown as thousands, a dot
 * and a three-digit remainder.
 */
#include "update/VersionFile.h"

#include <gtest/gtest.h>

#include <string>

namespace velquist {
namespace {

TEST(VersionFileTest, ReadsTheLeadingNumberAsAtoiDoes)
{
    const struct {
        // A std::string built with an explicit length keeps the bytes after an embedded NUL, so
        // that case shows parsing stops there, at 10.
        std::string bytes;
        int number;
        const char* shown;
    } cases[] = {
        {"1007\r\n", 1007, "V1.007"},
        {"1006", 1006, "V1.006"},
        {"  1010abc", 1010, "V1.010"},
        {"", 0, "V0.000"},
        {"<html><body>404</body></html>", 0, "V0.000"},
        {"0", 0, "V0.000"},
        {"12345", 12345, "V12.345"},
        {"\t\n+1008 beta", 1008, "V1.008"},
        {"-5", -5, "V-0.005"},
        {"99999999999999999999", 2147483647, "V2147483.647"},
        {"18446744073709552623", 2147483647, "V2147483.647"}, // 2 to the 64th plus 1007: never read as 1007
        {std::string("10\0"
                     "07",
                     5),
         10, "V0.010"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadVersionNumber(c.bytes.data(), c.bytes.size()), c.number) << c.bytes;
        EXPECT_EQ(FormatVersionText(ReadVersionNumber(c.bytes.data(), c.bytes.size())), c.shown) << c.bytes;
    }
}

TEST(VersionFileTest, AFullBufferWithoutTerminatorIsReadWithinItsBounds)
{
    std::string buffer(kVersionBufferSize, ' ');
    buffer.replace(kVersionBufferSize - 4, 4, "1009");
    EXPECT_EQ(ReadVersionNumber(buffer.data(), buffer.size()), 1009);
    // The size argument ends the number: with two bytes fewer, 1009 reads as 10 although its last
    // digits still follow in memory.
    EXPECT_EQ(ReadVersionNumber(buffer.data(), buffer.size() - 2), 10);
}

} // namespace
} // namespace velquist
