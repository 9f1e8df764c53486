/*
 * Pins down how the run mode is chosen from the application name and the command line, and how
 * that command line is joined from the program's arguments.
 */
#include "app/RunMode.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(RunMode, DecidedByApplicationNameAndCommandLine)
{
    // The name must match whole and in its exact case, while "-download" counts wherever it stands
    // in the command line. So "--download" and "-downloads" start the updater too, but "-Download"
    // and "/download" do not.
    const struct {
        const char* appName;
        const char* commandLine;
        RunMode mode;
    } cases[] = {
        {"Velquist", "", RunMode::Normal},
        {"VelquistDownload", "", RunMode::Updater},
        {"velquistdownload", "", RunMode::Normal},
        {"VelquistDownload2", "", RunMode::Normal},
        {"Velquist", "-download", RunMode::Updater},
        {"Velquist", "--download", RunMode::Updater},
        {"Velquist", "-downloads", RunMode::Updater},
        {"Velquist", "x -download y", RunMode::Updater},
        {"Velquist", "-Download", RunMode::Normal},
        {"Velquist", "/download", RunMode::Normal},
        {"Velquist", "-down load", RunMode::Normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideRunMode(c.appName, c.commandLine), c.mode) << c.appName << " [" << c.commandLine << "]";
    }
}

TEST(RunMode, CommandLineIsTheArgumentsAfterTheProgram)
{
    // The first element is the program and is dropped. An empty list has no program to drop and
    // must still give an empty text.
    const char* argv[] = {"/usr/bin/Velquist", "a", "-download"};
    EXPECT_EQ(JoinCommandLine(3, argv), "a -download");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
    EXPECT_EQ(JoinCommandLine(std::vector<std::string> {"/usr/bin/Velquist", "--", "x-downloads"}), "-- x-downloads");
    EXPECT_EQ(JoinCommandLine(std::vector<std::string> {}), "");
}

} // namespace
} // namespace velquist
