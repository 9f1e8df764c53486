/*
 * Checks how settings are read from and written to a fake registry store, and how two helpers turn
 * a Windows version into a code and a path into an application name. A test plants values straight
 * in the store and reads them back through the settings object, so the stored form and the result
 * stand side by side. The fixture is built anew for each test, so each one starts with an empty
 * store and no recorded message boxes.
 */
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "settings/CSettings.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

// m_settings is constructed from m_store, so the store has to be declared before it.
class SettingsTest : public ::testing::Test {
protected:
    CFakeRegistryStore m_store;
    CSettings m_settings {m_store};
    CFakeMessageBox m_boxes;
};

// Only absent and empty text give the default of 20; text with no number at its start, such as
// "abc" or "-", gives 0. Nothing is clamped, so -99999999 comes back whole.
TEST_F(SettingsTest, GetWarnSecondsReadsEditWarnAsAtoiDoes)
{
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {nullptr, 20},
        {"", 20},
        {" 5", 20},
        {"0", 0},
        {"abc", 0},
        {"-5", -5},
        {"12a", 12},
        {"999", 999},
        {"+7", 7},
        {"\t9", 9},
        {"-99999999", -99999999},
        {"-", 0},
    };
    for (const auto& c : cases) {
        // The absent row has to come first: nothing removes the value between rows, so after the
        // first SetString it would no longer be absent.
        if (c.stored != nullptr) {
            m_store.SetString(kSettingsKey, kEditWarn, c.stored);
        }
        EXPECT_EQ(m_settings.GetWarnSeconds(), c.expected) << (c.stored != nullptr ? c.stored : "(absent)");
    }
}

TEST_F(SettingsTest, TextLongerThanTheBufferReadsAsAbsent)
{
    m_store.SetString(kSettingsKey, kEditWarn, "123456789"); // nine digits and the zero fill the buffer
    EXPECT_EQ(m_settings.GetWarnSeconds(), 123456789);
    // Ten digits and the zero need eleven bytes, one more than the buffer holds. The result is the
    // default 20, not the first nine digits.
    m_store.SetString(kSettingsKey, kEditWarn, "1234567890");
    EXPECT_EQ(m_settings.GetWarnSeconds(), 20);
}

TEST_F(SettingsTest, StringWithoutTerminatorReadsLikeOneWithIt)
{
    m_store.SetRaw(kSettingsKey, kRunLocation, "/opt/velquist/");
    EXPECT_EQ(m_settings.ReadText(Setting::RunLocation), "/opt/velquist/");
}

TEST_F(SettingsTest, FreshUserReadsEmptyAndZero)
{
    // A missing number reads as 0, and 0 counts as on, so a new user gets the warning without
    // anything being stored.
    EXPECT_EQ(m_settings.CheckWarnValue(), 0U);
    EXPECT_TRUE(CSettings::IsWarningOn(m_settings.CheckWarnValue()));
    EXPECT_EQ(m_settings.EditWarnText(), "20");
    for (const SettingInfo& info : SettingsTable()) {
        if (info.type == SettingType::Text) {
            EXPECT_EQ(m_settings.ReadText(info.id, "Velquist"), "") << info.name;
        }
    }
    // The buffer is filled with x beforehand to show that a failed read, which returns nonzero,
    // clears all eight bytes.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_NE(m_settings.ReadRegistryValue(kSettingsKey, kEditWarn, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '\0'));
}

TEST_F(SettingsTest, LastDirectoryLivesInTheNamedProfileSection)
{
    CUtilityClass utility;
    utility.m_profile = {"Velquist", "Velquist"};
    EXPECT_EQ(utility.GetLastDirectory(m_settings, m_boxes), "");
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "Error, registry name is null");
    EXPECT_EQ(m_boxes.Records()[0].caption, ""); // the application name
    EXPECT_EQ(m_boxes.Records()[0].icon, MbIcon::Exclamation);

    m_store.SetString("Software\\Velquist\\Velquist\\Brellik", kLastDirectory, "/home/a/early");
    m_store.SetString("Software\\Velquist\\Velquist\\Velquist", kLastDirectory, "/home/a/saved");
    // The registry name is the last part of the subkey, so changing it alone switches between the
    // two stored folders.
    utility.m_strRegistryName = "Brellik";
    EXPECT_EQ(utility.GetLastDirectory(m_settings, m_boxes), "/home/a/early");
    utility.m_strRegistryName = "Velquist";
    EXPECT_EQ(utility.GetLastDirectory(m_settings, m_boxes), "/home/a/saved");
    EXPECT_EQ(m_boxes.Records().size(), 1U);
}

TEST_F(SettingsTest, CheckWarnIsOnFor0And2AndWrittenAsTheCheckStatePlusOne)
{
    const struct {
        std::uint32_t stored;
        bool on;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSettings::IsWarningOn(c.stored), c.on) << c.stored;
    }
    // The stored number is the check state plus one: false becomes 0 + 1 = 1 and true becomes 1 +
    // 1 = 2.
    m_settings.WriteCheckWarn(false);
    EXPECT_EQ(m_settings.CheckWarnValue(), 1U);
    m_settings.WriteCheckWarn(true);
    EXPECT_EQ(m_settings.CheckWarnValue(), 2U);
}

TEST(OsVersionCode, ClassifiesEveryRowOfTheTable)
{
    using P = OsVersionInfo;
    // The codes do not rise with the version: 6.1 gives 11, while 6.2 and 6.3 share 8. A missing
    // version gives -1, and a platform other than the two Windows ones gives 10 whatever its
    // numbers.
    const struct {
        std::optional<OsVersionInfo> info;
        int code;
    } cases[] = {
        {std::nullopt, -1},          {P {P::kWin32Windows, 4, 0}, 0}, {P {P::kWin32Windows, 4, 10}, 1},
        {P {P::kWin32Nt, 4, 0}, 2},  {P {P::kWin32Nt, 5, 0}, 3},      {P {P::kWin32Nt, 5, 1}, 4},
        {P {P::kWin32Nt, 5, 2}, 5},  {P {P::kWin32Nt, 5, 3}, 6},      {P {P::kWin32Nt, 6, 0}, 7},
        {P {P::kWin32Nt, 6, 1}, 11}, {P {P::kWin32Nt, 6, 2}, 8},      {P {P::kWin32Nt, 6, 3}, 8},
        {P {P::kWin32Nt, 10, 0}, 9}, {P {P::kOther, 6, 1}, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyOsVersion(c.info), c.code)
            << (c.info ? c.info->platformId : -1) << " " << (c.info ? c.info->major : 0) << "."
            << (c.info ? c.info->minor : 0);
    }
    EXPECT_EQ(CUtilityClass().GetOSVersionCode(), 10);
}

TEST(ApplicationName, IsTheFileNameWithoutFolderAndExtension)
{
    EXPECT_EQ(ApplicationNameFromPath("/opt/velquist/Velquist"), "Velquist");
    EXPECT_EQ(ApplicationNameFromPath("/tmp/velquist-0/VelquistDownload"), "VelquistDownload");
    EXPECT_EQ(ApplicationNameFromPath("C:\\Program Files\\Velquist.exe"), "Velquist");
    EXPECT_EQ(ApplicationNameFromPath("VelquistDownload.exe"), "VelquistDownload");
    // A dot at the very start belongs to the name and does not begin an extension; otherwise the
    // result would be empty.
    EXPECT_EQ(ApplicationNameFromPath("/home/a/.hidden"), ".hidden");
}

} // namespace
} // namespace velquist
