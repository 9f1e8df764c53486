#include "platform/linux/SessionEnvironment.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velquist {
namespace {

using test::CTempDir;

// A listening-style socket file at path (nobody needs to listen: only its kind is looked at).
void MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Without XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS (cron, "sudo -u") the session's own folder and bus are
// found where the system keeps them; only what the user owns, and a folder only the user can enter, is taken.
TEST(SessionEnvironment, TheSessionsFolderAndBusAreFoundWhereTheSystemKeepsThem)
{
    CTempDir root;
    const uid_t uid = ::getuid();
    const std::string folder = root / std::to_string(uid);
    ::mkdir(folder.c_str(), 0700);

    SessionPlaces places = FindSessionPlaces(nullptr, nullptr, uid, root.Path());
    EXPECT_EQ(places.runtimeDir, folder);
    EXPECT_EQ(places.busAddress, ""); // no bus there yet

    MakeSocket(folder + "/bus");
    places = FindSessionPlaces(nullptr, "", uid, root.Path());
    EXPECT_EQ(places.busAddress, "unix:path=" + folder + "/bus");

    // What the environment says stays.
    places = FindSessionPlaces("/elsewhere", "unix:path=/x", uid, root.Path());
    EXPECT_EQ(places.runtimeDir, "/elsewhere");
    EXPECT_EQ(places.busAddress, "unix:path=/x");
    // A runtime folder from the environment leads to its own bus only.
    CTempDir runtime;
    EXPECT_EQ(FindSessionPlaces(runtime.Path().c_str(), nullptr, uid, root.Path()).busAddress, "");
    MakeSocket(runtime / "bus");
    EXPECT_EQ(FindSessionPlaces(runtime.Path().c_str(), nullptr, uid, root.Path()).busAddress,
              "unix:path=" + runtime / "bus");

    // Another user's, or a folder others may enter, is never taken; nor a bus that is no socket.
    EXPECT_EQ(FindSessionPlaces(nullptr, nullptr, uid + 1, root.Path()).runtimeDir, "");
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(FindSessionPlaces(nullptr, nullptr, uid, root.Path()).runtimeDir, "");
    CTempDir plain;
    test::WriteFile(plain / "bus", "");
    EXPECT_EQ(FindSessionPlaces(plain.Path().c_str(), nullptr, uid, root.Path()).busAddress, "");
}

TEST(SessionEnvironment, TheBusKeyIsTheSameHoweverTheAddressIsWritten)
{
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"unix:path=/run/user/1000/bus,guid=0123abcd", "unix:path=/run/user/1000/bus"},
        {"unix:path=/run/user/1000/bus;unix:path=/tmp/other", "unix:path=/run/user/1000/bus"},
        {"unix:abstract=/tmp/dbus-x,guid=1", "unix:abstract=/tmp/dbus-x,guid=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionBusKey(c.address), c.key) << c.address;
    }
}

} // namespace
} // namespace velquist
