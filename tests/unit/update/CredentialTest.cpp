/*
 * Checks how proxy credentials are stored, read back and asked for. Two stored forms exist: the
 * protected one, written now, and the earlier scrambled one, which is still read and gives way to
 * the protected form at the next store. CProxyAuthenticate reads the pair from the store, asks
 * through the dialog if it has to, holds the result for sending and writes it back. The tests
 * plant a stored pair, queue dialog answers and compare the return value, the held pair and the
 * stored pair.
 */
#include "VelquistConfig.h"
#include "base/Base64.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "settings/Registry.h"
#include "update/CProxyAuthenticate.h"
#include "update/CredentialForms.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(CredentialFormsTest, ScrambleUsesTheKeyPerPositionAndUndoesItself)
{
    // Thirty characters are more than the 26 key positions, so the last four use the first key
    // positions again. Applying the same XOR twice gives back the text.
    const std::string text(30, 'a');
    const std::string scrambled = ScrambleCredential(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(scrambled[i], static_cast<char>('a' ^ config::kCredentialKey[i % 26])) << i;
    }
    EXPECT_EQ(ScrambleCredential(scrambled), text);
}

class CredentialFlowTest : public ::testing::Test {
protected:
    // Writes the two texts exactly as given; a caller that wants the protected form passes them
    // through Protected first.
    void Store(const std::string& username, const std::string& password)
    {
        m_store.SetString(kProxyKey, kProxyUsername, username);
        m_store.SetString(kProxyKey, kProxyPassword, password);
    }
    std::string Stored(std::string_view name) { return m_store.Text(kProxyKey, name); }
    // value() throws when there is no result, so this may be called only while the protector's key
    // is available.
    std::string Protected(const std::string& text) { return ProtectCredential(m_protector, text).value(); }
    std::string Unprotected(const std::string& stored) { return UnprotectCredential(m_protector, stored); }

    CFakeRegistryStore m_store;
    CFakeUpdateDialogs m_dialogs;
    CFakeCredentialProtector m_protector;
    CProxyAuthenticate m_auth {m_store, m_protector, m_dialogs};
};

TEST_F(CredentialFlowTest, ProtectedFormRoundTripsAndOddValuesReadAsTheEarlierForm)
{
    // The length 3 is given for the text with a zero byte inside, since a plain literal would end
    // at that byte. The round trip must keep the whole text.
    for (const std::string& text :
         {std::string(), std::string("u"), std::string("proxy user"), std::string("a\0b", 3), std::string(300, 'x')}) {
        EXPECT_EQ(Unprotected(Protected(text)), text);
    }
    const std::string good = Protected("secret");
    EXPECT_NE(good, "secret");
    // Not Base64, or Base64 of foreign bytes: read as scrambled text. (Cut and altered values of the real
    // protector are covered with it.)
    for (const std::string& stored : {std::string("%%%"), EncodeBase64("Q1terces"), good.substr(0, 5)}) {
        std::string expected = ScrambleCredential(stored);
        // Text read in the earlier form ends at its first zero byte. Without one, find gives npos
        // and the minimum leaves the length as it is.
        expected.resize(std::min(expected.size(), expected.find('\0')));
        EXPECT_EQ(Unprotected(stored), expected) << stored;
    }
    EXPECT_EQ(Unprotected(ScrambleCredential("old pass")), "old pass");
}

TEST_F(CredentialFlowTest, WithoutTheUsersKeyNothingIsStoredAndProtectedValuesReadEmpty)
{
    // The pair has to be protected before the key is taken away, because protecting fails without
    // it.
    Store(Protected("alice"), Protected("pw"));
    m_protector.m_keyAvailable = false;
    // A value in the protected form that cannot be opened reads as empty; it is not taken for
    // scrambled text.
    EXPECT_EQ(Unprotected(Stored(kProxyUsername)), "");
    EXPECT_FALSE(ProtectCredential(m_protector, "x"));

    m_dialogs.m_proxyAnswers.push_back({0, "bob", "pw2"});
    // The stored pair reads as empty, so the user is asked. The call still succeeds with the typed
    // pair, although that pair cannot be stored.
    EXPECT_EQ(m_auth.GetProxyCredentials(false), 0);
    EXPECT_EQ(m_auth.Username(), "bob"); // sent this time
    m_protector.m_keyAvailable = true;
    EXPECT_EQ(Unprotected(Stored(kProxyUsername)), "alice"); // the stored pair stays for later
    EXPECT_EQ(Unprotected(Stored(kProxyPassword)), "pw");
}

TEST_F(CredentialFlowTest, GetProxyCredentialsFollowsTheStoreAndTheUsersAnswer)
{
    // The result is the dialog's own code: 0 for OK, 1 for Cancel, 2 for Escape and -1 if it
    // cannot be shown. It is 0 without a dialog when both values are stored.
    struct Case {
        const char* name;
        const char* storedUser; // nullptr: absent
        const char* storedPassword;
        bool forget;
        std::vector<CFakeUpdateDialogs::ProxyAnswer> answers;
        int result;
        int dialogs;
        const char* heldUser;
        const char* heldPassword;
        const char* afterUser; // plain text stored afterwards
        const char* afterPassword;
    };
    // A typed pair is held and stored even when the user then cancels, but the result still says
    // 1. Empty boxes after Escape leave the stored user name in place, while with forget set the
    // old pair is gone before the dialog opens.
    const Case cases[] = {
        {"both stored", "alice", "pw", false, {}, 0, 0, "alice", "pw", "alice", "pw"},
        {"only user stored", "alice", nullptr, false, {{0, "bob", "pw2"}}, 0, 1, "bob", "pw2", "bob", "pw2"},
        {"forget then cancel with empty boxes", "alice", "pw", true, {{1, "", ""}}, 1, 1, "", "", "", ""},
        {"only a password typed", nullptr, nullptr, false, {{0, "", "pw"}}, 0, 1, "", "pw", "", "pw"},
        {"pair typed then Cancel",
         nullptr,
         nullptr,
         false,
         {{1, "carol", "pw3"}},
         1,
         1,
         "carol",
         "pw3",
         "carol",
         "pw3"},
        {"Escape with empty boxes", "alice", nullptr, false, {{2, "", ""}}, 2, 1, "alice", "", "alice", ""},
        {"dialog cannot be shown", nullptr, nullptr, false, {{-1, "", ""}}, -1, 1, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store and dialogs so that no pair or answer carries over; the
        // protector is shared because the cases do not change it.
        CFakeRegistryStore store;
        CFakeUpdateDialogs dialogs;
        if (c.storedUser != nullptr) {
            store.SetString(kProxyKey, kProxyUsername, Protected(c.storedUser));
        }
        if (c.storedPassword != nullptr) {
            store.SetString(kProxyKey, kProxyPassword, Protected(c.storedPassword));
        }
        dialogs.m_proxyAnswers.assign(c.answers.begin(), c.answers.end());
        CProxyAuthenticate auth(store, m_protector, dialogs);
        EXPECT_EQ(auth.GetProxyCredentials(c.forget), c.result);
        EXPECT_EQ(dialogs.m_proxyAsked, c.dialogs);
        EXPECT_EQ(auth.Username(), c.heldUser);
        EXPECT_EQ(auth.Password(), c.heldPassword);
        EXPECT_EQ(Unprotected(store.Text(kProxyKey, kProxyUsername)), c.afterUser);
        EXPECT_EQ(Unprotected(store.Text(kProxyKey, kProxyPassword)), c.afterPassword);
    }
}

TEST_F(CredentialFlowTest, ForgetErasesBothValuesBeforeAsking)
{
    Store(Protected("alice"), Protected("pw"));
    m_dialogs.m_proxyAnswers.push_back({1, "", ""});
    EXPECT_EQ(m_auth.GetProxyCredentials(true), 1);
    // Forgetting overwrites both values with empty text and does not delete them, so the name is
    // still present.
    EXPECT_TRUE(m_store.Has(kProxyKey, kProxyUsername));
    EXPECT_EQ(Stored(kProxyUsername), "");
    EXPECT_EQ(Stored(kProxyPassword), "");
}

TEST_F(CredentialFlowTest, EarlierFormIsReusedAndReplacedAtTheNextStore)
{
    // Scrambled values may hold zero bytes; they are read whole.
    const std::string plainUser = {config::kCredentialKey[0], 'x'};
    const std::string user = ScrambleCredential(plainUser);
    ASSERT_EQ(user[0], '\0');
    m_store.SetRaw(kProxyKey, kProxyUsername, user + '\0');
    m_store.SetRaw(kProxyKey, kProxyPassword, ScrambleCredential("old") + '\0');
    EXPECT_EQ(m_auth.GetProxyCredentials(false), 0);
    EXPECT_EQ(m_dialogs.m_proxyAsked, 0);
    EXPECT_EQ(m_auth.Username(), plainUser);
    EXPECT_EQ(m_auth.Password(), "old");

    // Forget is TRUE here, so the old pair is dropped and the dialog asked even though both values
    // could be read.
    m_dialogs.m_proxyAnswers.push_back({0, "new", "pw"});
    EXPECT_EQ(m_auth.GetProxyCredentials(true), 0);
    // The fake protector's form is P1 followed by the text reversed, all in Base64: "new" becomes
    // "P1wen". This shows that the earlier form has been replaced.
    EXPECT_EQ(Stored(kProxyUsername), EncodeBase64("P1wen"));
    EXPECT_EQ(Stored(kProxyPassword), EncodeBase64("P1wp"));
}

} // namespace
} // namespace velquist
