/*
 * Builds the Windows services around a fake GUI thread and checks that the path of the installed
 * program follows the RunLocation setting, which the test writes through the same store the lookup
 * reads.
 */
#include "platform/fake/CFakeGuiThread.h"
#include "platform/windows/CWindowsServices.h"
#include "settings/CSettings.h"
#include "update/SelfInstall.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

// The assembly hands out its own pieces, and the process finder looks for the program in RunLocation.
TEST(WindowsServicesTest, TheInstalledProgramIsTheOneInRunLocation)
{
    CFakeGuiThread gui;
    CWindowsServices services(gui);
    CSettings settings(services.Services().store);
    // Kept so that the setting can be put back at the end. The EXPECT checks in between do not
    // leave the test when they fail, so the restoring line is still reached.
    const std::string saved = settings.ReadText(Setting::RunLocation);

    const auto installed
        = [&services] { return InstalledProgramPath(services.Services().store, services.Services().files); };
    settings.WriteText(Setting::RunLocation, "C:\\Programs\\Vel\xC3\xA9quist");
    EXPECT_EQ(installed(), "C:\\Programs\\Vel\xC3\xA9quist\\Velquist.exe");
    // With an empty RunLocation the lookup falls back to the path of the running program.
    settings.WriteText(Setting::RunLocation, "");
    EXPECT_EQ(installed(), services.Services().files.ProgramPath());

    settings.WriteText(Setting::RunLocation, saved);
    EXPECT_EQ(services.Services().files.ProgramPath().substr(services.Services().files.ProgramPath().size() - 4),
              ".exe");
}

} // namespace
} // namespace velquist
