/*
 * Tests what the Help command relies on: whether the desktop has a viewer for chm files or a web
 * browser, and the extraction of a topic from the built help file. The first part sets up a fake
 * desktop from .desktop files and mimeapps.list under redirected XDG folders. The second extracts
 * a page with what it links to and compares the files with the sources, then tries missing topics,
 * a byte budget, planted links and the program's private folder.
 */
#include "platform/linux/HelpFiles.h"

#include "TestPaths.h"
#include "platform/linux/CLinuxHelpFiles.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velquist {
namespace {

namespace fs = std::filesystem;

const std::string kHelpFile = std::string(VELQUIST_BINARY_DIR) + "/bin/Velquist.chm";
const std::string kHelpSources = std::string(VELQUIST_SOURCE_DIR) + "/res/help/";

using test::CScopedEnv;

// A desktop with no applications but those a test adds.
class ChmViewerTest : public ::testing::Test {
protected:
    // Makes the subfolders too, since a desktop entry may sit below applications, as
    // vendor/chmview.desktop does.
    void AddApplication(const std::string& relativePath, const std::string& entry)
    {
        const std::string path = m_data / ("applications/" + relativePath);
        fs::create_directories(fs::path(path).parent_path());
        test::WriteFile(path, entry);
    }

    test::CTempDir m_data;
    test::CTempDir m_config;
    // The variables point into the folders above, which must be declared first because members are
    // built in that order. The system folders get a path that is never created, so the machine's
    // own applications stay out.
    CScopedEnv m_dataHome {"XDG_DATA_HOME", m_data.Path()};
    CScopedEnv m_dataDirs {"XDG_DATA_DIRS", m_data / "none"};
    CScopedEnv m_configHome {"XDG_CONFIG_HOME", m_config.Path()};
    CScopedEnv m_configDirs {"XDG_CONFIG_DIRS", m_config / "none"};
};

TEST_F(ChmViewerTest, ApplicationsThatDeclareTheTypeAreViewers)
{
    // None of the three counts: one declares another type, one is hidden, and one names the type
    // in an action group and not in the main entry.
    AddApplication("editor.desktop", "[Desktop Entry]\nType=Application\nExec=edit %f\nMimeType=text/plain;\n");
    AddApplication("hidden.desktop", "[Desktop Entry]\nExec=h %f\nHidden=true\nMimeType=application/x-chm;\n");
    AddApplication("action.desktop", "[Desktop Entry]\nExec=a\n[Desktop Action x]\nMimeType=application/x-chm;\n");
    EXPECT_FALSE(HaveChmViewer());

    // The entry is in a subfolder, and the type is the second in its list and the other of the two
    // names used here for chm files.
    AddApplication(
        "vendor/chmview.desktop",
        "[Desktop Entry]\nType=Application\nExec=chmview %f\nMimeType=text/html;application/vnd.ms-htmlhelp;\n");
    EXPECT_TRUE(HaveChmViewer());
}

TEST_F(ChmViewerTest, AssociationsOfMimeappsListCount)
{
    AddApplication("winehh.desktop", "[Desktop Entry]\nType=Application\nExec=wine hh %f\n");
    // An association to an application that is not installed is worth nothing; in the second list
    // the search goes on past missing.desktop to winehh.desktop, which declares no type itself.
    test::WriteFile(m_config / "mimeapps.list", "[Added Associations]\napplication/x-chm=missing.desktop;\n");
    EXPECT_FALSE(HaveChmViewer());
    test::WriteFile(m_config / "mimeapps.list",
                    "[Default Applications]\napplication/vnd.ms-htmlhelp=missing.desktop;winehh.desktop;\n");
    EXPECT_TRUE(HaveChmViewer());
}

// Without a browser an extracted topic shows nowhere: the Help command must know it, not hand the page to nobody.
TEST_F(ChmViewerTest, BrowsersAreApplicationsForWebPages)
{
    AddApplication("editor.desktop", "[Desktop Entry]\nType=Application\nExec=edit %f\nMimeType=text/plain;\n");
    AddApplication("chmview.desktop", "[Desktop Entry]\nExec=chmview %f\nMimeType=application/x-chm;\n");
    AddApplication("hidden.desktop", "[Desktop Entry]\nExec=h %u\nHidden=true\nMimeType=text/html;\n");
    EXPECT_FALSE(HaveWebBrowser());

    AddApplication("links.desktop", "[Desktop Entry]\nType=Application\nExec=links %u\n");
    test::WriteFile(m_config / "mimeapps.list", "[Default Applications]\ntext/html=links.desktop;\n");
    EXPECT_TRUE(HaveWebBrowser());
    // With the association gone the answer changes back, so it is not remembered between calls.
    test::WriteFile(m_config / "mimeapps.list", "");
    EXPECT_FALSE(HaveWebBrowser());

    AddApplication("web.desktop", "[Desktop Entry]\nType=Application\nExec=web %u\nMimeType=application/xhtml+xml;\n");
    EXPECT_TRUE(HaveWebBrowser());
}

TEST(HelpExtraction, TopicAndWhatItLinksToAreExtracted)
{
    const test::CTempDir temp;
    const std::string folder = temp / "help";
    const std::string page = ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", folder);
    ASSERT_EQ(page, folder + "/gettingstarted.htm");
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    for (const char* name :
         {"gettingstarted.htm", "velquist.css", "warning.htm", "updates.htm", "troubleshooting.htm"}) {
        EXPECT_EQ(test::ReadFile(folder + "/" + name), test::ReadFile(kHelpSources + name)) << name;
    }
    EXPECT_FALSE(fs::exists(folder + "/Velquist.hhc")); // the contents file is linked from no page
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", folder), page); // again, over the first copy
}

TEST(HelpExtraction, MissingFileOrTopicExtractsNothing)
{
    const test::CTempDir temp;
    EXPECT_EQ(ExtractHelpTopic(temp / "Velquist.chm", "/gettingstarted.htm", temp / "help"), "");
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/nosuchpage.htm", temp / "help"), "");
    // The page exists under its plain name, but a path with .. is refused, not resolved.
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/../gettingstarted.htm", temp / "help"), "");
}

// The objects of a help file are counted together: one byte over the budget refuses the whole extraction.
TEST(HelpExtraction, AHelpFileOverTheTotalBudgetIsRefusedAndLeavesNothing)
{
    const test::CTempDir temp;
    ASSERT_NE(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", temp / "all"), "");
    // The budget is measured from a real extraction, so the test still holds when the help pages
    // change.
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "all")) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    ASSERT_GT(total, 0U);

    // The limit is inclusive: a budget of exactly total passes, total - 1 does not.
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", temp / "exact", total),
              temp / "exact/gettingstarted.htm");
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", temp / "over", total - 1), "");
    for (const auto& entry : fs::recursive_directory_iterator(temp / "over")) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
}

TEST(HelpExtraction, PlantedLinksAreNotFollowed)
{
    const test::CTempDir temp;
    const test::CTempDir elsewhere;
    test::WriteFile(elsewhere / "victim", "precious\n");
    fs::create_directories(temp / "help");
    // The link takes the name of a stylesheet that is extracted with the topic, so the extraction
    // comes to write it; it must succeed without touching the link's target.
    fs::create_symlink(elsewhere / "victim", temp / "help/velquist.css");
    EXPECT_NE(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", temp / "help"), "");
    EXPECT_EQ(test::ReadFile(elsewhere / "victim"), "precious\n");

    // A link in place of the folder itself is refused as a whole.
    fs::create_directory_symlink(elsewhere.Path(), temp / "linked");
    EXPECT_EQ(ExtractHelpTopic(kHelpFile, "/gettingstarted.htm", temp / "linked"), "");
    EXPECT_FALSE(fs::exists(elsewhere / "gettingstarted.htm"));
}

// The program's help files extract a topic into "help" in the private folder under the runtime folder.
TEST(HelpExtraction, TheProgramExtractsIntoItsPrivateFolder)
{
    const test::CTempDir runtime;
    const CScopedEnv runtimeDir {"XDG_RUNTIME_DIR", runtime.Path()};
    // ExtractTopic takes no folder argument; it finds its place through XDG_RUNTIME_DIR, set
    // above.
    CLinuxHelpFiles help;
    const std::string page = help.ExtractTopic(kHelpFile, "/gettingstarted.htm");
    EXPECT_EQ(page, runtime / "velquist/help/gettingstarted.htm");
    EXPECT_EQ(test::ReadFile(page), test::ReadFile(kHelpSources + "gettingstarted.htm"));
    EXPECT_EQ(help.ExtractTopic(runtime / "Velquist.chm", "/gettingstarted.htm"), "");
}

} // namespace
} // namespace velquist
