#include "platform/linux/CIniRegistryStore.h"
#include "settings/CSettings.h"
#include "settings/Profile.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velquist {
namespace {

// Every value of the table through the real store in a configuration folder of its own: each reads back as
// written, and the files hold what earlier builds wrote.
TEST(SettingsTable, EveryValueRoundTripsThroughTheIniStore)
{
    test::CTempDir config;
    test::CScopedEnv home("XDG_CONFIG_HOME", config.Path());
    CIniRegistryStore store(CIniRegistryStore::DefaultConfigDir());
    CSettings settings(store);

    const std::string section = ProfileLocation {"Velquist", "Velquist"}.Subkey("Velquist");
    for (const SettingInfo& info : SettingsTable()) {
        SCOPED_TRACE(std::string(info.name));
        if (info.type == SettingType::Dword) {
            EXPECT_EQ(settings.ReadDword(info.id), 0U); // absent
            settings.WriteDword(info.id, 2);
            EXPECT_EQ(settings.ReadDword(info.id), 2U);
        } else {
            EXPECT_EQ(settings.ReadText(info.id, section), "");
            const std::string value = info.id == Setting::EditWarn ? "45" : "/home/a/b c=d;e\\f";
            settings.WriteText(info.id, value, section);
            EXPECT_EQ(settings.ReadText(info.id, section), value);
        }
    }
    EXPECT_TRUE(CSettings::IsWarningOn(settings.CheckWarnValue()));
    EXPECT_EQ(settings.GetWarnSeconds(), 45);
    settings.WriteText(Setting::EditWarn, "");
    EXPECT_EQ(settings.GetWarnSeconds(), 20);
    settings.WriteText(Setting::EditWarn, "45");

    // QSettings' INI form: a text with a separator in it is quoted, a backslash doubled, a blank in a name escaped.
    const std::string quoted = "\"/home/a/b c=d;e\\\\f\"";
    EXPECT_EQ(test::ReadFile(config / "Brellik/Velquist.conf"),
              "[General]\nAction=2\nCheckWarn=2\nClosePrograms=2\nDownloadLocation=" + quoted
                  + "\nEditWarn=45\nKeepAwake=2\nRunLocation=" + quoted + "\nShowCountdown=2\n");
    EXPECT_EQ(test::ReadFile(config / "Brellik/Proxy.conf"),
              "[General]\nProxyPassword=" + quoted + "\nProxyServer=" + quoted + "\nProxyUsername=" + quoted + "\n");
    EXPECT_EQ(test::ReadFile(config / "Velquist/Velquist.conf"), "[Velquist]\nLast%20Directory=" + quoted + "\n");
}

} // namespace
} // namespace velquist
