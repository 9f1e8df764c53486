/*
 * Tests of the step in which a downloaded copy replaces the installed program. The first tests
 * take the helpers alone: the wait for running copies and the paths built from RunLocation. The
 * fixture then puts an old build in an install folder and a signed new one in a temporary folder,
 * and its Run hands both, with the fakes, to InstallDownloadedCopy. A test changes one condition
 * beforehand and afterwards compares the file on disk, the message boxes, the program starts or
 * the process calls. The fakes keep their records from run to run, so tests with several cases
 * replace those whose counts must start at zero.
 */
#include "update/SelfInstall.h"

#include "base/PathNames.h"
#include "platform/fake/CFakeDiskFileSystem.h"
#include "platform/fake/CFakeFileInstaller.h"
#include "platform/fake/CFakeFileSystem.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeProcessFinder.h"
#include "platform/fake/CFakeProgramLauncher.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "support/MinisignTestKey.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CTempDir;
using test::ReadFile;
using test::TestKey;
using test::WriteFile;

TEST(WaitForRunningCopyTest, ProbesPausesAndClosesInRounds)
{
    // A -1 means that this kind of event never ends the program. One that ends after n probes is
    // still seen by the nth and gone at the next, so 3 gives four probes in all.
    struct Case {
        const char* name;
        bool running;
        int endsAfterProbes;
        int endsAfterCloses;
        bool ended;
        int probes;
        int closes;
    };
    // After a close the probing starts over: five probes, a close and a sixth probe that finds
    // nothing give 6 and 1; three such rounds give 16 and 3. If the program will not end, the
    // third close is still followed by five probes, so that it has time to take effect, and the
    // wait gives up at 20 probes, after 20 pauses or 5 seconds.
    const Case cases[] = {
        {"nothing runs: no pause at all", false, -1, -1, true, 1, 0},
        {"ends during the first pauses: never closed", true, 3, -1, true, 4, 0},
        {"ends at the first close", true, -1, 1, true, 6, 1},
        {"ends at the third close", true, -1, 3, true, 16, 3},
        {"cannot be ended: gives up after three close rounds", true, -1, -1, false, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeProcessFinder finder;
        finder.m_running = c.running;
        finder.m_endsAfterProbes = c.endsAfterProbes;
        finder.m_endsAfterCloses = c.endsAfterCloses;
        // The pauses are collected instead of slept, so the test takes no real time and can check
        // both their number and their length.
        std::vector<std::chrono::milliseconds> sleeps;
        EXPECT_EQ(WaitForRunningCopy(finder, [&](std::chrono::milliseconds d) { sleeps.push_back(d); }), c.ended);
        // A wait that succeeds ends with a probe that finds nothing and takes no pause. That is
        // why the pauses number one less than the probes, 3 for 4, but 20 for 20 when the wait
        // fails.
        EXPECT_EQ(finder.Count("probe"), c.probes);
        EXPECT_EQ(finder.Count("close"), c.closes);
        // Every sighting is followed by one pause of 250 ms; five in a row lead to a close.
        EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(c.probes - (c.ended ? 1 : 0)));
        for (const auto d : sleeps) {
            EXPECT_EQ(d, 250ms);
        }
    }
    // The order of one round: five probes with pauses, then the close.
    CFakeProcessFinder finder;
    finder.m_running = true;
    finder.m_endsAfterCloses = 1;
    WaitForRunningCopy(finder, [](std::chrono::milliseconds) {});
    // The counts in the table do not show where a close falls among the probes, so the sequence is
    // compared as a whole. Its last probe matters too: a close alone is not taken as proof that
    // the program has ended.
    EXPECT_EQ(finder.m_calls,
              (std::vector<std::string> {"probe", "probe", "probe", "probe", "probe", "close", "probe"}));
}

// The result ends in a separator, so that a file name can be appended directly. An empty folder
// becomes the separator alone, which is a root path, so an empty RunLocation has to be dealt with
// before this call.
TEST(InstallFolderTest, WithOrWithoutClosingSlash)
{
    const std::string separator(1, NativePathSeparator());
    EXPECT_EQ(InstallFolderFrom("/opt/velquist"), "/opt/velquist" + separator);
    // This holds on Windows too: a forward slash counts as a closing separator there, and no
    // backslash is added after it.
    EXPECT_EQ(InstallFolderFrom("/opt/velquist/"), "/opt/velquist/");
    EXPECT_EQ(InstallFolderFrom(""), separator);
#ifdef _WIN32
    EXPECT_EQ(InstallFolderFrom("C:\\Program Files\\Velquist\\"), "C:\\Program Files\\Velquist\\");
    EXPECT_EQ(InstallFolderFrom("C:\\Program Files\\Velquist"), "C:\\Program Files\\Velquist\\");
#endif
}

// The program whose copies the updater waits for: the one in RunLocation, or without a full RunLocation path
// the running program itself, never one in the root or the working folder.
TEST(InstalledProgramPathTest, TheProgramInRunLocationOrTheRunningOne)
{
    const std::string separator(1, NativePathSeparator());
    struct Case {
        std::string runLocation;
        std::string expected;
    };
    // Only a full path is taken as an install folder. An empty one, joined like the others, would
    // name a program in the root, and a relative one would depend on the working folder. On
    // Windows a path without a drive and one relative to a drive's current folder, as C:Velquist,
    // are not full either, while a UNC path is. A root given outright is accepted: / gives
    // /Velquist, without a doubled separator.
    std::vector<Case> cases = {
        {"", "RUNNING"},
        {"velquist", "RUNNING"},
        {"." + separator, "RUNNING"},
#ifdef _WIN32
        {"C:\\Programs\\Velquist", "C:\\Programs\\Velquist\\Velquist.exe"},
        {"C:\\Programs\\Velquist\\", "C:\\Programs\\Velquist\\Velquist.exe"},
        {"C:/Programs/Velquist/", "C:/Programs/Velquist/Velquist.exe"},
        {"\\\\server\\share\\Velquist", "\\\\server\\share\\Velquist\\Velquist.exe"},
        {"\\Velquist", "RUNNING"},
        {"C:Velquist", "RUNNING"},
#else
        {"/opt/velquist", "/opt/velquist/Velquist"},
        {"/opt/velquist/", "/opt/velquist/Velquist"},
        {"/", "/Velquist"},
#endif
    };
    const std::string running = "RUNNING";
    for (const Case& c : cases) {
        SCOPED_TRACE("RunLocation \"" + c.runLocation + "\"");
        EXPECT_EQ(InstalledProgramPath(c.runLocation, running), c.expected);
    }

    // This overload reads RunLocation from the store and takes the running program's path from the
    // file system. Nothing is stored yet, so the latter is the answer.
    CFakeRegistryStore store;
    CFakeFileSystem files;
    EXPECT_EQ(InstalledProgramPath(store, files), files.m_programPath);
#ifdef _WIN32
    const std::string folder = "C:\\Vel\xC3\xA9quist";
#else
    const std::string folder = "/srv/Vel\xC3\xA9quist";
#endif
    // The folder name holds a letter that takes two bytes in UTF-8; the path has to come through
    // the store and the join unchanged.
    store.SetString(kSettingsKey, kRunLocation, folder);
    EXPECT_EQ(InstalledProgramPath(store, files), folder + separator + kProgramFileName);
}

// An updater run against real files in a temporary folder, with fakes for the processes and the user.
class SelfInstallTest : public ::testing::Test {
protected:
    // Starts each test from an update that would succeed: both builds, the signature and
    // RunLocation are in place. The signed version must stay equal to the fileVersion set in Run,
    // or the signature check refuses the copy.
    SelfInstallTest()
    {
        std::filesystem::create_directories(m_install);
        std::filesystem::create_directories(m_temp);
        WriteFile(Target(), kOld, 0755);
        WriteFile(Source(), kNew, 0755);
        WriteFile(Source() + ".minisig", m_key.Sign(kNew, test::Trusted("1.0.0.7")));
        m_store.SetString(kSettingsKey, kRunLocation, m_install);
    }

    int Run() { return Run(m_store, m_boxes); }
    // The store and the message boxes can be replaced for one run; the other fakes are the
    // fixture's own. A test that needs another RunLocation than the constructor's passes its own
    // store or overwrites the value first.
    int Run(IRegistryStore& store, IMessageBox& boxes)
    {
        // The version is given in three forms: the joined digits, the text shown to the user and,
        // set below, the four fields that the signed version is compared with. The sleep function
        // only counts, so m_sleeps is the number of pauses and no test really waits.
        SelfInstallContext context {m_finder,
                                    m_files,
                                    m_fileSystem,
                                    m_launcher,
                                    store,
                                    boxes,
                                    [this](std::chrono::milliseconds) { ++m_sleeps; },
                                    m_temp + "/",
                                    "1007",
                                    "1.007",
                                    m_key.PublicLine()};
        context.fileVersion = {1, 0, 0, 7};
        return InstallDownloadedCopy(context);
    }

    // RunLocation as the program writes it, without its closing separator; the core adds the native one.
    std::string Target() const { return m_install + NativePathSeparator() + kProgramFileName; }
    std::string Source() const { return m_temp + "/" + kDownloadFileName; }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    // The installed program is the old one and no DownloadLocation was recorded. The copy that handed over
    // has closed itself, so the previous build is started again once none runs; nothing was closed for it.
    void ExpectNothingInstalled(bool previousStarted = true)
    {
        EXPECT_EQ(ReadFile(Target()), kOld);
        if (previousStarted) {
            // A failing ASSERT leaves only this helper, and the calling test goes on. It is needed
            // here to keep the lines below from indexing an empty list.
            ASSERT_EQ(m_launcher.m_starts.size(), 1U);
            EXPECT_EQ(m_launcher.m_starts[0].program, Target());
            EXPECT_EQ(m_launcher.m_starts[0].workingFolder, m_install + NativePathSeparator());
        } else {
            EXPECT_TRUE(m_launcher.m_starts.empty());
        }
        EXPECT_FALSE(m_store.Has(kSettingsKey, kDownloadLocation));
        // The staged copy lies beside the program, so a failed run must not leave it in the
        // install folder.
        EXPECT_FALSE(Exists(Target() + ".staged"));
    }

    // Needs m_boxes to hold the records of exactly one run; a test that runs again passes a box of
    // its own and compares it directly.
    void ExpectOneError(const std::string& text)
    {
        const auto records = m_boxes.Records();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].text, text);
        EXPECT_EQ(records[0].caption, "Error installing file");
        EXPECT_EQ(records[0].icon, MbIcon::Error);
        EXPECT_EQ(records[0].buttons, MbButtons::Ok);
    }

    std::string InstallError(const std::string& reason) const
    {
        return "Error installing file. The error returned was " + reason + "\n\nThe downloaded copy was saved to "
            + Source();
    }

    // The contents differ, so reading the target tells which build is installed. Their lengths
    // count as well: UninstallEntryOfThisFolderFollowsTheUpdate works out a size from the 14 bytes
    // of the old one.
    static constexpr const char* kOld = "old build 1006";
    static constexpr const char* kNew = "new build 1007, a little longer";

    // Has to stay before the two paths, which are built from it: members are initialised in the
    // order of their declaration.
    CTempDir m_dir;
    const std::string m_install = m_dir / "install folder";
    const std::string m_temp = m_dir / "private temp";
    TestKey m_key;
    CFakeRegistryStore m_store;
    CFakeMessageBox m_boxes;
    CFakeProcessFinder m_finder;
    CFakeFileInstaller m_files;
    CFakeDiskFileSystem m_fileSystem;
    CFakeProgramLauncher m_launcher;
    int m_sleeps = 0;
};

TEST_F(SelfInstallTest, ReplacesTheProgramReportsRecordsAndStartsIt)
{
    m_finder.m_running = true;
    // The copy is seen twice and gone at the third probe, which gives the two pauses expected
    // below.
    m_finder.m_endsAfterProbes = 2;
    std::string downloadLocationAtStart;
    // DownloadLocation has to be in the store before the new program starts. The value is caught
    // at the moment of the start, because a look at the store after Run would not tell the order.
    m_launcher.m_onStart = [&] { downloadLocationAtStart = m_store.Text(kSettingsKey, kDownloadLocation); };

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(ReadFile(Target()), kNew);
    const auto records = m_boxes.Records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].text, "Version 1.007 of Velquist has been installed to " + Target());
    EXPECT_EQ(records[0].caption, ""); // the application name
    EXPECT_EQ(records[0].icon, MbIcon::Exclamation);
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    EXPECT_EQ(m_launcher.m_starts[0].program, Target());
    EXPECT_EQ(m_launcher.m_starts[0].workingFolder, m_install + NativePathSeparator());
    EXPECT_EQ(downloadLocationAtStart, Source());
    // A commit gives up the backup of the old build and with it the way back, so it belongs only
    // to a run whose new build is kept.
    EXPECT_EQ(m_files.m_commits, 1);
    EXPECT_FALSE(Exists(CFakeFileInstaller::Backup(Target())));
    EXPECT_EQ(m_sleeps, 2);
    // Once the new build has come up, the downloaded copy and its signature have done their work.
    EXPECT_FALSE(Exists(Source()));
    EXPECT_FALSE(Exists(Source() + ".minisig"));
}

// A doubled separator would still lead to the same file on disk; the exact comparison of the
// started program's path is what would show it.
TEST_F(SelfInstallTest, RunLocationWithClosingSlashGivesTheSameTarget)
{
    m_store.SetString(kSettingsKey, kRunLocation, m_install + NativePathSeparator());
    Run();
    EXPECT_EQ(ReadFile(Target()), kNew);
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    EXPECT_EQ(m_launcher.m_starts[0].program, Target());
}

// Without a usable install folder there is neither a program to replace nor a previous build to
// start, so the run ends with the message alone. The downloaded copy is kept, and the message says
// where.
TEST_F(SelfInstallTest, EmptyOrRelativeRunLocationIsRefusedBeforeAnything)
{
    struct Case {
        std::optional<std::string> runLocation;
        std::string reason;
    };
    // The tilde is a shell's notation and is not expanded, so ~/bin counts as a relative path.
    const Case cases[] = {
        {std::nullopt, "No install folder has been recorded."},
        {std::string(), "No install folder has been recorded."},
        {"install folder/", "The install folder \"install folder/\" is not a full path."},
        {"~/bin", "The install folder \"~/bin\" is not a full path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case has its own store, because the fixture's already holds a valid RunLocation.
        // Here nullopt stands for a value never written, as opposed to an empty one.
        CFakeRegistryStore store;
        CFakeMessageBox boxes;
        if (c.runLocation) {
            store.SetString(kSettingsKey, kRunLocation, *c.runLocation);
        }
        // With a program running, a wait begun too early would leave calls behind. The calls are
        // not reset between the cases, so the list has to stay empty through all of them.
        m_finder.m_running = true;
        Run(store, boxes);
        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text, InstallError(c.reason));
        EXPECT_TRUE(m_finder.m_calls.empty()); // the running copy was left alone
        EXPECT_TRUE(m_launcher.m_starts.empty());
        EXPECT_FALSE(store.Has(kSettingsKey, kDownloadLocation));
        EXPECT_TRUE(Exists(Source()));
    }
}

// Unlike after a failed staging or swap, the copy and its signature are deleted, and the message
// says so instead of naming the place where the copy was saved.
TEST_F(SelfInstallTest, RefusesACopyWhoseSignatureFails)
{
    const TestKey other;
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> signature;
        std::string reason;
    };
    // Each case breaks one thing and leaves the rest genuine, so that the reason can be traced to
    // it. The wrong version and the wrong file name carry valid signatures by the right key: there
    // only the signed fields are at odds with what is being installed.
    const Case cases[] = {
        {"tampered", std::string(kNew) + "?", m_key.Sign(kNew, test::Trusted("1.0.0.7")),
         "The update does not match its signature: the file is damaged or has been altered."},
        {"another key", kNew, other.Sign(kNew, test::Trusted("1.0.0.7")),
         "The update is signed by a key that this program does not trust."},
        {"signed as another version", kNew, m_key.Sign(kNew, test::Trusted("1.0.0.8")),
         "The update is signed as version 1.0.0.8, but this is version 1.0.0.7."},
        {"signed under another file name", kNew, m_key.Sign(kNew, test::Trusted("1.0.0.7", "VelquistSetup.exe")),
         "The update is signed as the file \"VelquistSetup.exe\", not as \"" + std::string(kProgramFileName)
             + "\": it is a build for another system or another purpose."},
        {"no signature", kNew, std::nullopt, "The update or its signature could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBox boxes;
        // The previous case had both files deleted, so they are written again. The old signature
        // is removed first because the constructor wrote one as well; remove accepts a file that
        // is not there.
        WriteFile(Source(), c.content, 0755);
        std::filesystem::remove(Source() + ".minisig");
        if (c.signature) {
            WriteFile(Source() + ".minisig", *c.signature);
        }
        // New fakes for each case, since ExpectNothingInstalled wants exactly one start and the
        // closes are counted from zero.
        m_finder = CFakeProcessFinder();
        m_launcher = CFakeProgramLauncher();
        m_finder.m_running = true;
        m_finder.m_endsAfterProbes = 1; // the copy that handed over is just closing
        Run(m_store, boxes);
        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text,
                  "The downloaded update was not installed, because its signature check failed.\n\n" + c.reason
                      + "\n\nThe downloaded copy has been removed.");
        EXPECT_EQ(boxes.Records()[0].caption, "Error installing file");
        EXPECT_EQ(m_finder.Count("close"), 0);
        ExpectNothingInstalled();
        EXPECT_FALSE(Exists(Source()));
        EXPECT_FALSE(Exists(Source() + ".minisig"));
    }
}

TEST_F(SelfInstallTest, CopyThatCannotBeEndedIsReported)
{
    // No end is set for the program, so it outlasts all three close rounds.
    m_finder.m_running = true;
    Run();
    ExpectOneError(InstallError(std::string(kProgramFileName) + " is still running and could not be ended."));
    ExpectNothingInstalled(false); // it still runs: no second copy
    EXPECT_EQ(m_finder.Count("close"), 3);
    EXPECT_TRUE(Exists(Source()));
}

TEST_F(SelfInstallTest, FailedStagingOrSwapLeavesTheProgramAsItWas)
{
    m_files.m_failStage = true;
    Run();
    ExpectOneError(InstallError("No space left on device."));
    ExpectNothingInstalled();
    // The one probe belongs to the start of the previous build. Staging comes before the wait that
    // may close a running copy, so a failed staging does not close anything.
    EXPECT_EQ(m_finder.m_calls, std::vector<std::string> {"probe"});

    CFakeMessageBox boxes;
    // The second run gets a new box and a new launcher, because each is expected to hold exactly
    // one entry from it.
    m_launcher = CFakeProgramLauncher();
    m_files.m_failStage = false;
    m_files.m_failSwap = true;
    Run(m_store, boxes);
    ASSERT_EQ(boxes.Records().size(), 1U);
    EXPECT_EQ(boxes.Records()[0].text, InstallError("Permission denied."));
    ExpectNothingInstalled();
    // Both files have to stay, as the message sends the user to the saved copy.
    EXPECT_TRUE(Exists(Source()));
    EXPECT_TRUE(Exists(Source() + ".minisig"));
}

// After a failure the previous build is started only once no copy runs: one still closing is waited for (never
// closed), one that keeps running is left alone, so that there are never two.
TEST_F(SelfInstallTest, PreviousCopyIsStartedAgainOnlyOnceNoneRuns)
{
    struct Case {
        const char* name;
        int endsAfterProbes;
        bool started;
    };
    // Ten sightings are twice the five that lead to a close in the update's own wait. As no close
    // is recorded, the previous build is started after a separate wait that only looks; with -1
    // that wait gives up and nothing is started.
    const Case cases[]
        = {{"already closed", 0, true}, {"closes within the wait", 10, true}, {"keeps running", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_finder = CFakeProcessFinder();
        m_finder.m_running = true;
        m_finder.m_endsAfterProbes = c.endsAfterProbes;
        m_launcher = CFakeProgramLauncher();
        m_files.m_failStage = true;
        Run();
        EXPECT_EQ(m_launcher.m_starts.size(), c.started ? 1U : 0U);
        EXPECT_EQ(m_finder.Count("close"), 0);
    }
}

// The installer's entry in the list of installed programs shows the version that runs after an update, but
// only the entry of this install folder is touched.
TEST_F(SelfInstallTest, UninstallEntryOfThisFolderFollowsTheUpdate)
{
    struct Case {
        const char* name;
        std::optional<std::string> location;
        bool updated;
    };
    // Only a to z are raised, so the entry differs from m_install in nothing but letter case. The
    // path need not exist in this form, since the match goes by the text.
    std::string otherCase = m_install;
    for (char& ch : otherCase) {
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
    const Case cases[] = {
        {"this folder", m_install, true},
        {"this folder with a closing separator", m_install + NativePathSeparator(), true},
        {"this folder in other letters", otherCase, true},
        {"another folder", m_dir / "elsewhere", false},
        {"no entry", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Target(), kOld, 0755);
        // The 4096 extra bytes bring the new build to 4127 bytes, which round up to 5 KiB, against
        // 14 bytes or 1 KiB for the old one. The entry's size moves by the difference: 100 - 1 + 5
        // = 104.
        WriteFile(Source(), std::string(4096, 'x') + kNew, 0755);
        WriteFile(Source() + ".minisig", m_key.Sign(std::string(4096, 'x') + kNew, test::Trusted("1.0.0.7")));
        CFakeRegistryStore store;
        store.SetString(kSettingsKey, kRunLocation, m_install);
        if (c.location) {
            store.SetString(kUninstallKey, "InstallLocation", *c.location);
            store.SetString(kUninstallKey, "DisplayVersion", "1.0.0.6");
            store.SetDword(kUninstallKey, "EstimatedSize", 100);
        }
        CFakeMessageBox boxes;
        Run(store, boxes);
        // The program is replaced whether or not an entry matches.
        ASSERT_EQ(ReadFile(Target()), std::string(4096, 'x') + kNew);
        if (c.updated) {
            EXPECT_EQ(store.Text(kUninstallKey, "DisplayVersion"), "1.0.0.7");
            EXPECT_EQ(store.Text(kUninstallKey, "DisplayIcon"), Target() + ",0");
            // Only the first byte is compared below. It holds the whole value when the low byte
            // comes first, and 104 still fits a signed char.
            char size[4] {};
            ASSERT_EQ(store.QueryValue(kUninstallKey, "EstimatedSize", size, sizeof size), kStoreOk);
            EXPECT_EQ(size[0], 104); // 1 KiB before, 5 KiB now
        } else {
            // An entry of another folder keeps its version, and where there was no entry none is
            // created.
            EXPECT_EQ(store.Has(kUninstallKey, "DisplayVersion"), c.location.has_value());
            EXPECT_FALSE(store.Has(kUninstallKey, "DisplayIcon"));
            if (c.location) {
                EXPECT_EQ(store.Text(kUninstallKey, "DisplayVersion"), "1.0.0.6");
            }
        }
    }
}

TEST_F(SelfInstallTest, MissingDownloadIsReported)
{
    // Only the copy goes; its signature stays. The wording of the error is left open here, and
    // what counts is a single box and the old build started again.
    std::filesystem::remove(Source());
    Run();
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].caption, "Error installing file");
    ExpectNothingInstalled();
}

// A new build that does not come up (it cannot be started, or it ends with an error within the watch) is
// replaced by the previous one, which is started in its place; one that ends normally at once is kept.
TEST_F(SelfInstallTest, NewBuildThatDoesNotComeUpIsRolledBack)
{
    using Outcome = IProgramLauncher::WatchOutcome;
    struct Case {
        const char* name;
        bool starts;
        Outcome outcome;
        bool kept;
    };
    const Case cases[] = {
        {"cannot be started", false, Outcome::Failed, false},
        {"crashes at once", true, Outcome::Failed, false},
        {"still running", true, Outcome::Running, true},
        {"ended normally", true, Outcome::ExitedOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kept build has replaced the old program and used up the downloaded files, so all three
        // are written again for each case.
        WriteFile(Target(), kOld, 0755);
        WriteFile(Source(), kNew, 0755);
        WriteFile(Source() + ".minisig", m_key.Sign(kNew, test::Trusted("1.0.0.7")));
        m_boxes.Clear();
        // The installer and the launcher are new in each case because their counts are compared
        // exactly: a run ends in one commit or one roll-back, not both.
        m_files = CFakeFileInstaller();
        m_launcher = CFakeProgramLauncher();
        m_launcher.m_succeeds = c.starts;
        m_launcher.m_watchOutcome = c.outcome;
        Run();
        const auto records = m_boxes.Records();
        EXPECT_EQ(ReadFile(Target()), c.kept ? kNew : kOld);
        EXPECT_EQ(m_files.m_rollBacks, c.kept ? 0 : 1);
        EXPECT_EQ(m_files.m_commits, c.kept ? 1 : 0);
        // The report of the installation comes before the start of the new build. When that start
        // fails, the error follows as a second box, hence index 1 below.
        ASSERT_EQ(records.size(), c.kept ? 1U : 2U);
        if (!c.kept) {
            EXPECT_EQ(records[1].text,
                      InstallError("The new version did not start, so the previous version was put "
                                   "back and started again."));
            // The watched start of the new build, then the previous build started again.
            ASSERT_EQ(m_launcher.m_starts.size(), 2U);
            EXPECT_EQ(m_launcher.m_starts[1].program, Target());
        }
    }
}

} // namespace
} // namespace velquist
