/*
 * Checks the registry store against the real registry of the current user. The fixture gives the
 * tests a scratch key and deletes its whole tree afterwards. Values are written through the store
 * and inspected with the Windows API, or the other way round, so an error made alike in reading
 * and writing can't hide. The last test goes through CSettings instead and puts the value it
 * changes back.
 */
#include "platform/windows/CWinRegistryStore.h"
#include "platform/windows/WinText.h"
#include "settings/CSettings.h"
#include "settings/Registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace velquist {
namespace {

// Each test works under a key of its own below HKEY_CURRENT_USER, removed afterwards.
class WinRegistryStoreTest : public ::testing::Test {
protected:
    // The store takes keys with a trailing backslash, while the registry functions called directly
    // here want none, hence the substr calls that cut the last character. The process id keeps
    // test programs running at once apart.
    WinRegistryStoreTest() : m_key("Software\\Brellik\\VelquistTest" + std::to_string(::GetCurrentProcessId()) + "\\")
    {
    }
    ~WinRegistryStoreTest() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Widen(m_key.substr(0, m_key.size() - 1)).c_str());
    }

    // The type and raw bytes of a value as the registry holds it.
    DWORD TypeOf(const char* name, std::wstring* text = nullptr)
    {
        DWORD type = REG_NONE;
        wchar_t data[256] = {};
        // One character is held back from the size, so the zeroed array stays terminated whatever
        // was stored. The text is meaningful only for string values.
        DWORD size = sizeof data - sizeof(wchar_t);
        ::RegGetValueW(HKEY_CURRENT_USER, Widen(m_key.substr(0, m_key.size() - 1)).c_str(), Widen(name).c_str(),
                       RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size);
        if (text != nullptr) {
            *text = data;
        }
        return type;
    }

    std::string m_key;
    CWinRegistryStore m_store;
};

TEST_F(WinRegistryStoreTest, TextsAreRegSzAndNumbersRegDword)
{
    ASSERT_EQ(m_store.SetString(m_key, "EditWarn", "45"), kStoreOk);
    ASSERT_EQ(m_store.SetDword(m_key, "CheckWarn", 2), kStoreOk);

    std::wstring stored;
    EXPECT_EQ(TypeOf("EditWarn", &stored), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored, L"45");
    EXPECT_EQ(TypeOf("CheckWarn"), static_cast<DWORD>(REG_DWORD));

    char text[10] = {};
    ASSERT_EQ(m_store.QueryValue(m_key, "EditWarn", text, sizeof text), kStoreOk);
    EXPECT_STREQ(text, "45");
    // A number comes back as its four raw bytes, lowest first: 2 reads as 02 00 00 00.
    char number[4] = {};
    ASSERT_EQ(m_store.QueryValue(m_key, "CheckWarn", number, sizeof number), kStoreOk);
    EXPECT_EQ(std::memcmp(number, "\x02\x00\x00\x00", 4), 0);
}

TEST_F(WinRegistryStoreTest, TextsBeyondTheAnsiCodePageRoundTrip)
{
    // The store takes UTF-8 and the registry holds UTF-16. The bytes C3 B6, for instance, must be
    // stored as the single unit U+00F6 and come back as the same two bytes.
    const std::string folder
        = "C:\\Users\\J\xC3\xB6rg \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2 \xE6\x97\xA5\\Velquist\\";
    ASSERT_EQ(m_store.SetString(m_key, "RunLocation", folder), kStoreOk);

    std::wstring stored;
    TypeOf("RunLocation", &stored);
    EXPECT_EQ(stored, L"C:\\Users\\J\u00F6rg \u041F\u0435\u0442\u0440\u043E\u0432 \u65E5\\Velquist\\");
    char buffer[256] = {};
    ASSERT_EQ(m_store.QueryValue(m_key, "RunLocation", buffer, sizeof buffer), kStoreOk);
    EXPECT_EQ(std::string(buffer), folder);
}

TEST_F(WinRegistryStoreTest, ATextWithoutItsTerminatorReadsTheSame)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Widen(m_key.substr(0, m_key.size() - 1)).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The array has a terminator, but the size passed below is 2 * sizeof(wchar_t) = 4 bytes, so
    // just the two digits are stored.
    const wchar_t bare[] = L"12";
    ::RegSetValueExW(key, L"EditWarn", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), 2 * sizeof(wchar_t));
    ::RegCloseKey(key);

    char buffer[10];
    // Filled with 'x' so that a missing terminator shows: the text would then run on as "12xxx"
    // instead of ending after the digits.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(m_store.QueryValue(m_key, "EditWarn", buffer, sizeof buffer), kStoreOk);
    EXPECT_STREQ(buffer, "12");
}

TEST_F(WinRegistryStoreTest, MissingOrTooLongValuesLeaveTheBufferAlone)
{
    char buffer[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(m_store.QueryValue(m_key, "Nothing", buffer, sizeof buffer), kStoreNotFound);
    // A missing key is reported like a missing value, so callers need only one check.
    EXPECT_EQ(m_store.QueryValue("Software\\Brellik\\NoSuchKey\\", "Nothing", buffer, sizeof buffer), kStoreNotFound);

    ASSERT_EQ(m_store.SetString(m_key, "EditWarn", "1234"), kStoreOk);
    // "1234" needs five bytes with its terminator and the buffer has four. The store reports this
    // and writes no shortened text, so a default already in the buffer survives.
    EXPECT_EQ(m_store.QueryValue(m_key, "EditWarn", buffer, sizeof buffer), kStoreMoreData);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(WinRegistryStoreTest, TheSettingsReadersSeeTheRegistry)
{
    // The program's own readers and writers, through the store, on the real settings key.
    CSettings settings(m_store);
    // Kept for the last line, because this key is not the fixture's and isn't removed with it.
    const std::string warn = settings.ReadText(Setting::EditWarn);
    settings.WriteText(Setting::EditWarn, "7");
    // An EXPECT and not an ASSERT: a failure must not leave the test before the old value is
    // written back.
    EXPECT_EQ(settings.GetWarnSeconds(), 7);
    settings.WriteText(Setting::EditWarn, warn);
}

} // namespace
} // namespace velquist
