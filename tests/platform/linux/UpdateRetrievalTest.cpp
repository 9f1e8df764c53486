// The retrieval against real files: the private folder, the download made new and read back from its open file.
#include "platform/fake/CFakeUpdateServices.h"
#include "platform/linux/CProgramLauncher.h"
#include "platform/linux/FileOutput.h"
#include "platform/linux/FileSystem.h"
#include "support/MinisignTestKey.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "update/CInternetUpdate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using Response = CFakeHttpClient::Response;
using test::ReadFile;
using test::WriteFile;

Response Body(const std::string& body)
{
    Response response;
    response.body = body;
    return response;
}

// Answers Yes to the offer, then Install or Save As after running a hook at the moment the user is asked (the
// bytes have been checked by then), and saves to a given path.
class CHookedDialogs final : public IUpdateDialogs {
public:
    int m_answer = 1;
    std::string m_savePath;
    std::function<void()> m_whileAsked;

    int RunInstallSave(const InstallSaveTexts& texts) override
    {
        if (texts.firstButton != "Install") {
            return 1; // the offer of the new build
        }
        if (m_whileAsked) {
            m_whileAsked();
        }
        return m_answer;
    }
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest&, const std::string&) override
    {
        return m_savePath;
    }
    ProxyCredentialsAnswer RunProxyCredentials() override { return {}; }
    bool CloseApplicationWindows(const std::string&) override { return true; }
};

class UpdateRetrievalTest : public ::testing::Test {
protected:
    UpdateRetrievalTest() { std::filesystem::create_directories(m_programFolder); }

    // The check (1007 announced, the offer taken), then the retrieval into tempFolder until its worker ends.
    void Retrieve(const std::string& tempFolder, IProgramLauncher* launcher = nullptr,
                  const std::string& build = kBuild)
    {
        const UpdatePorts ports {m_fakes.store,   m_fakes.http,      m_fakes.protector,
                                 m_fileOutput,    m_fakes.installer, launcher != nullptr ? *launcher : m_fakes.launcher,
                                 m_fakes.network, m_fakes.fileSystem};
        m_engine = std::make_unique<CInternetUpdate>(
            ports, m_fakes.utility, UpdateViews {m_fakes.gui, m_boxes, m_dialogs},
            RetrievalSettings {tempFolder, m_programFolder + "/Velquist", m_key.PublicLine()});
        m_engine->SetUrlDescriptors("1006");
        m_http.Script(Body("1007\n"));
        std::optional<bool> wanted;
        m_engine->BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
        ASSERT_TRUE(m_fakes.gui.PumpUntil([&] { return wanted.has_value(); }));
        ASSERT_EQ(wanted, true);
        m_sendsBeforeRetrieval = m_http.Sends().size();

        m_http.Script(Body(build)); // the size probe
        m_http.Script(Body(m_key.Sign(build, test::Trusted("1.0.0.7"))));
        m_http.Script(Body(build));
        if (m_engine->OnInitDialog(m_view)) {
            EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return !m_engine->Busy(); }, 20s));
            m_engine->DetachProgressView();
        }
    }

    static constexpr const char* kBuild = "\x7f"
                                          "ELF the genuine newer build";

    test::CTempDir m_dir;
    test::CScopedEnv m_xdg {"XDG_RUNTIME_DIR", ""};
    test::CScopedEnv m_tmpdir {"TMPDIR", m_dir.Path()};
    const std::string m_programFolder = m_dir / "opt/velquist";
    test::TestKey m_key;
    CLinuxFileOutput m_fileOutput;
    CFakeUpdateServices m_fakes;
    CFakeMessageBox& m_boxes = m_fakes.boxes;
    CFakeHttpClient& m_http = m_fakes.http;
    CFakeProgramLauncher& m_launcher = m_fakes.launcher;
    CHookedDialogs m_dialogs;
    CFakeRetrievalProgress m_view;
    std::size_t m_sendsBeforeRetrieval = 0;
    std::unique_ptr<CInternetUpdate> m_engine;
};

// Another local user made /tmp/velquist-<uid> first: there is no private folder, and the update stops with a
// message before anything is fetched; nothing lands in the current folder.
TEST_F(UpdateRetrievalTest, WithoutAPrivateFolderNothingIsFetched)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    const std::string squatted = m_dir / ("velquist-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);
    ASSERT_EQ(::chown(squatted.c_str(), 4242, 4242), 0);
    ASSERT_EQ(PrivateTempFolder(), "");
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());

    Retrieve(PrivateTempFolder());
    std::filesystem::current_path(cwd);

    EXPECT_EQ(m_http.Sends().size(), m_sendsBeforeRetrieval);
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_NE(m_boxes.Records()[0].text.find("no private temporary folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "VelquistDownload"));
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

// Whatever lies at the download's name after the check, Save As saves and Install starts only the bytes that
// were checked.
TEST_F(UpdateRetrievalTest, TheBytesCheckedAreTheBytesUsed)
{
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 1 ? "Install" : "Save As");
        const std::string temp = PrivateTempFolder();
        ASSERT_EQ(temp, m_dir / ("velquist-" + std::to_string(::getuid()) + "/"));
        const std::string download = temp + "VelquistDownload";
        WriteFile(download, "a copy left from an earlier update");
        m_boxes.Clear();
        m_launcher.m_starts.clear();
        m_dialogs.m_answer = answer;
        m_dialogs.m_savePath = m_dir / "saved";
        m_dialogs.m_whileAsked = [&] {
            ASSERT_EQ(ReadFile(download), kBuild);
            std::filesystem::remove(download);
            WriteFile(download, "swapped in after the check", 0700);
        };
        Retrieve(temp);

        if (answer == 0) {
            EXPECT_EQ(ReadFile(m_dir / "saved"), kBuild);
            EXPECT_EQ(m_engine->Result(), UpdateResult::NothingToReport);
        } else {
            EXPECT_TRUE(m_launcher.m_starts.empty());
            EXPECT_EQ(m_engine->Result(), UpdateResult::Failed);
            ASSERT_EQ(m_boxes.Records().size(), 1U);
            EXPECT_EQ(m_boxes.Records()[0].text,
                      "The downloaded update was changed after its signature was checked, so nothing was installed.");
        }
        std::filesystem::remove(download);
    }
}

// Install starts the checked download itself, by its full path, as a real process.
TEST_F(UpdateRetrievalTest, InstallStartsTheCheckedDownload)
{
    const std::string temp = PrivateTempFolder();
    ASSERT_FALSE(temp.empty());
    const std::string marker = m_dir / "started";
    CProgramLauncher launcher;
    m_dialogs.m_answer = 1;
    Retrieve(temp, &launcher, "#!/bin/sh\n: >'" + marker + "'\n");
    EXPECT_TRUE(m_boxes.Records().empty()) << m_boxes.Records()[0].text;
    EXPECT_EQ(m_engine->Result(), UpdateResult::InstallerStarted);
    EXPECT_TRUE(test::WaitFor([&] { return std::filesystem::exists(marker); }, 5s));
}

// The download is always a file made new: one or a link already at its name is never written into.
TEST(LinuxFileOutputTest, CreatesOnlyANewFileAndReadsItBack)
{
    test::CTempDir dir;
    CLinuxFileOutput output;
    WriteFile(dir / "there", "someone else's");
    std::filesystem::create_symlink(dir / "victim", dir / "link");
    EXPECT_EQ(output.Create(dir / "there"), nullptr);
    EXPECT_EQ(output.Create(dir / "link"), nullptr);
    EXPECT_EQ(ReadFile(dir / "there"), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(dir / "victim"));

    const auto file = output.Create(dir / "new");
    ASSERT_NE(file, nullptr);
    struct stat info { };
    ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    ASSERT_TRUE(file->Write("abc", 3));
    std::string back;
    ASSERT_TRUE(file->ReadAll([&](const char* data, std::size_t size) { back.append(data, size); }));
    EXPECT_EQ(back, "abc");
    EXPECT_EQ(file->CopyTo(dir / "copy"), "");
    EXPECT_EQ(ReadFile(dir / "copy"), "abc");
    EXPECT_NE(file->CopyTo(dir / "new"), "") << "a copy onto itself would empty it";
    EXPECT_EQ(ReadFile(dir / "new"), "abc");
    EXPECT_TRUE(file->StillAt(dir / "new"));
    EXPECT_FALSE(file->StillAt(dir / "there"));
    // Sealed, it is the same file, open for reading only (a program open for writing cannot be started).
    ASSERT_TRUE(file->Seal());
    EXPECT_FALSE(file->Write("d", 1));
    back.clear();
    ASSERT_TRUE(file->ReadAll([&](const char* data, std::size_t size) { back.append(data, size); }));
    EXPECT_EQ(back, "abc");
    EXPECT_TRUE(file->StillAt(dir / "new"));
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_FALSE(file->StillAt(dir / "new")) << "a folder others can open is no private folder";
}

} // namespace
} // namespace velquist
