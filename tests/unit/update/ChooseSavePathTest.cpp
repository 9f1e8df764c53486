/*
 * Checks how a save path is chosen: the last folder is read from the registry store, the dialog is
 * asked with a start path and a filter, and the folder to start in next time is stored again. The
 * dialog is a fake that takes its answers from a queue and records each request, so a test first
 * queues an answer, then calls ChooseSavePath and looks at the request, the changed path and
 * title, and the store.
 */
#include "base/PathNames.h"
#include "platform/fake/CFakeDiskFileSystem.h"
#include "platform/fake/CFakeFileSystem.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "settings/CSettings.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "support/TempFiles.h"
#include "update/UpdateDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velquist {
namespace {

// The file name passed in is both input and output: it suggests the start path and receives the
// chosen path. m_file is built from m_dir, so the temporary folder must be declared first.
class ChooseSavePathTest : public ::testing::Test {
protected:
    ChooseSavePathTest()
    {
        // Profile and registry name together form the subkey of the last folder. Without the name,
        // reading and storing both end in a message box.
        m_utility.m_profile = {"Velquist", "Velquist"};
        m_utility.m_strRegistryName = "Velquist";
    }
    // Reads through a new settings object on the same store, so it sees what ChooseSavePath has
    // really written.
    std::string LastDirectory() { return CSettings(m_store).LastDirectory(m_utility.m_profile, "Velquist"); }

    CFakeRegistryStore m_store;
    CFakeMessageBox m_boxes;
    CFakeUpdateDialogs m_dialogs;
    CFakeDiskFileSystem m_files;
    CUtilityClass m_utility;
    test::CTempDir m_dir;
    std::string m_file = m_dir / "Velquist";
    std::string m_title;
};

TEST_F(ChooseSavePathTest, FirstRunStartsAtTheSuggestedPathAndRemembersTheChosenFolder)
{
    // The folder has to exist on disk, because a remembered folder that is gone is not offered on
    // the next run.
    std::filesystem::create_directory(m_dir / "chosen");
    m_dialogs.m_saveAnswers.push_back({true, m_dir / "chosen/Velquist-new"});
    EXPECT_TRUE(ChooseSavePath(m_dialogs, m_boxes, m_store, m_files, m_utility, m_file, m_title));
    ASSERT_EQ(m_dialogs.m_saveAsked.size(), 1U);
    const auto& [request, startPath] = m_dialogs.m_saveAsked[0];
    EXPECT_EQ(startPath, m_dir / "Velquist");
    EXPECT_EQ(request.title, "Select a save path");
    EXPECT_EQ(request.filterName + "|" + request.filterPattern + "|" + request.defaultSuffix, "All Files (*)|*|");
    EXPECT_EQ(m_file, m_dir / "chosen/Velquist-new");
    EXPECT_EQ(m_title, "Velquist-new");
    EXPECT_EQ(LastDirectory(), m_dir / "chosen");

    // The next run starts in that folder, with the suggested name.
    std::string next = m_dir / "Velquist";
    // The answer's first field tells whether the user accepted; false stands for a cancel, and its
    // path is empty.
    m_dialogs.m_saveAnswers.push_back({false, ""});
    EXPECT_FALSE(ChooseSavePath(m_dialogs, m_boxes, m_store, m_files, m_utility, next, m_title));
    // The expected path is joined by the filesystem library, so it has the separator of the system
    // the test runs on.
    EXPECT_EQ(m_dialogs.m_saveAsked[1].second, Utf8Path(FsPath(m_dir / "chosen") / "Velquist"));
    EXPECT_EQ(LastDirectory(), m_dir / "chosen"); // a cancel stores the folder it started in
}

// A remembered folder that is gone is not offered: the dialog starts at the suggested path, and a cancel
// remembers the current folder instead.
TEST_F(ChooseSavePathTest, AFolderThatIsGoneGivesWayToTheCurrentFolder)
{
    // This fake replaces m_files so that the current folder can be a fixed text and the remembered
    // folder need not be looked up on the real disk.
    CFakeFileSystem files;
    files.m_currentFolder = "/home/user/work";
    CSettings(m_store).WriteLastDirectory(m_utility.m_profile, "Velquist", "/home/user/gone");
    m_dialogs.m_saveAnswers.push_back({false, ""});
    EXPECT_FALSE(ChooseSavePath(m_dialogs, m_boxes, m_store, files, m_utility, m_file, m_title));
    EXPECT_EQ(m_dialogs.m_saveAsked.at(0).second, m_file);
    EXPECT_EQ(LastDirectory(), "/home/user/work");
}

TEST_F(ChooseSavePathTest, WindowsProgramNamesKeepTheExeFilter)
{
    std::string file = m_dir / "Velquist.exe";
    // The result is ignored because only the recorded request matters here. The name's .exe ending
    // alone changes the pattern and the default suffix from those of the first test.
    ChooseSavePath(m_dialogs, m_boxes, m_store, m_files, m_utility, file, m_title);
    const SaveFileRequest& request = m_dialogs.m_saveAsked.at(0).first;
    EXPECT_EQ(request.filterName + "|" + request.filterPattern + "|" + request.defaultSuffix,
              "All Files (*.exe)|*.exe|exe");
}

TEST_F(ChooseSavePathTest, AnEmptyBufferAfterwardsStoresNothing)
{
    std::string empty;
    EXPECT_FALSE(ChooseSavePath(m_dialogs, m_boxes, m_store, m_files, m_utility, empty, m_title));
    // The value must be absent altogether, not stored as empty text.
    EXPECT_FALSE(m_store.Has(m_utility.m_profile.Subkey("Velquist"), kLastDirectory));
}

TEST_F(ChooseSavePathTest, NoRegistryNameIsToldWhenReadingAndWhenStoring)
{
    m_utility.m_strRegistryName.clear();
    m_dialogs.m_saveAnswers.push_back({true, m_dir / "Velquist"});
    EXPECT_TRUE(ChooseSavePath(m_dialogs, m_boxes, m_store, m_files, m_utility, m_file, m_title));
    const auto records = m_boxes.Records();
    // One box comes from reading the last folder before the dialog and one from storing it
    // afterwards. Neither stops the choice: the dialog is still shown once and the call returns
    // true.
    ASSERT_EQ(records.size(), 2U);
    for (const auto& record : records) {
        EXPECT_EQ(record.text, "Error, registry name is null");
        EXPECT_EQ(record.icon, MbIcon::Exclamation);
    }
    EXPECT_EQ(m_dialogs.m_saveAsked.size(), 1U);
}

} // namespace
} // namespace velquist
