#include "platform/linux/SharedLibrary.h"

#include "platform/linux/CCurlHttpClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(SharedLibrary, MissingLibraryOrFunctionIsNamedInTheError)
{
    CSharedLibrary missing("libexample", {"libvelquist-absent.so.1", "libvelquist-absent.so"});
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Error(),
              "libexample is not installed (libvelquist-absent.so.1, libvelquist-absent.so could not be loaded).");
    int (*function)() = nullptr;
    missing.Bind(function, "anything");
    EXPECT_EQ(function, nullptr);

    // The first name that loads is taken; a function it lacks makes the library unusable.
    CSharedLibrary libc("libc", {"libvelquist-absent.so.1", "libc.so.6"});
    ASSERT_TRUE(libc.Loaded()) << libc.Error();
    int (*getpid)() = nullptr;
    libc.Bind(getpid, "getpid");
    ASSERT_NE(getpid, nullptr);
    EXPECT_GT(getpid(), 0);
    libc.Bind(function, "velquist_no_such_function");
    EXPECT_EQ(function, nullptr);
    EXPECT_FALSE(libc.Loaded());
    EXPECT_EQ(libc.Error(), "The installed libc lacks velquist_no_such_function.");
}

bool CurlMapped()
{
    return test::ReadFile("/proc/self/maps").find("/libcurl") != std::string::npos;
}

// libcurl is mapped only while a request is open: a start and the time after the update check do without it.
TEST(SharedLibrary, LibcurlIsMappedOnlyWhileARequestIsOpen)
{
    ASSERT_FALSE(CurlMapped());
    CCurlHttpClient client;
    EXPECT_FALSE(CurlMapped());
    std::string error;
    auto first = client.OpenRequest({"127.0.0.1:" + std::to_string(test::FreePort()), "/x", "test"}, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(first->Send()); // nothing listens there
    auto second = client.OpenRequest({"127.0.0.1:9", "/y", "test"}, &error);
    ASSERT_TRUE(second) << error;
    EXPECT_TRUE(CurlMapped());
    first.reset();
    EXPECT_TRUE(CurlMapped());
    second.reset();
    EXPECT_FALSE(CurlMapped());
}

} // namespace
} // namespace velquist
