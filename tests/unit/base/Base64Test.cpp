/*
 * Checks Base64 in both directions, and that decoding accepts just the one canonical spelling of a
 * byte string.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(Base64Test, EncodesAndRefusesWhatIsNotCanonical)
{
    // The length 3 is given because the bytes start with a NUL, where a plain literal would end.
    const struct {
        std::string bytes;
        std::string text;
    } pairs[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& p : pairs) {
        EXPECT_EQ(EncodeBase64(p.bytes), p.text);
        EXPECT_EQ(DecodeBase64(p.text), p.bytes) << p.text;
    }
    // "Zh==" has the right length but leaves a set bit under the padding: "h" is 33, and the spare
    // low four bits must be 0, as in "Zg==".
    for (const char* bad : {"Zg=", "Zh==", "Zm9", "Z===", "Zm=v", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm9-", "===="}) {
        EXPECT_FALSE(DecodeBase64(bad)) << bad;
    }
}

} // namespace
} // namespace velquist
