#include "base/Base64.h"
#include "platform/windows/CDpapiCredentialProtector.h"
#include "update/CredentialForms.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(DpapiCredentialProtectorTest, ProtectsForThisUserAndGivesTheBytesBack)
{
    CDpapiCredentialProtector protector;
    const std::string plain = std::string("pr\xC3\xB6xy-p\0ss", 11);
    const auto sealed = protector.Protect(plain);
    ASSERT_EQ(sealed.status, ICredentialProtector::Status::Ok);
    EXPECT_EQ(sealed.bytes.find("pr\xC3\xB6xy"), std::string::npos);

    const auto opened = protector.Unprotect(sealed.bytes);
    ASSERT_EQ(opened.status, ICredentialProtector::Status::Ok);
    EXPECT_EQ(opened.bytes, plain);
}

TEST(DpapiCredentialProtectorTest, DamagedOrForeignBytesAreInvalid)
{
    CDpapiCredentialProtector protector;
    std::string sealed = protector.Protect("secret").bytes;
    ASSERT_FALSE(sealed.empty());
    std::string damaged = sealed;
    damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] ^ 0x55);
    std::string truncated = sealed.substr(0, sealed.size() / 2);

    for (const std::string& bytes : {damaged, truncated, std::string("not protected at all"), std::string()}) {
        const auto result = protector.Unprotect(bytes);
        EXPECT_EQ(result.status, ICredentialProtector::Status::Invalid);
        EXPECT_TRUE(result.bytes.empty());
    }
}

// The stored forms as the proxy credentials use them: the protected form, a damaged one, and the earlier form.
TEST(DpapiCredentialProtectorTest, StoredFormsReadBack)
{
    CDpapiCredentialProtector protector;
    const auto stored = ProtectCredential(protector, "j\xC3\xB6rg");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(UnprotectCredential(protector, *stored), "j\xC3\xB6rg");
    EXPECT_EQ(UnprotectCredential(protector, ""), "");

    // The earlier form: scrambled text, which is neither Base64 of protected bytes nor opens.
    EXPECT_EQ(UnprotectCredential(protector, ScrambleCredential("olduser")), "olduser");

    // A protected value damaged in the registry (here in its closing signature) is read as the earlier form
    // would be, never as the plain text.
    std::string damaged = *stored;
    const std::size_t at = damaged.find_last_not_of('=') - 2;
    damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
    EXPECT_NE(UnprotectCredential(protector, damaged), "j\xC3\xB6rg");
}

} // namespace
} // namespace velquist
