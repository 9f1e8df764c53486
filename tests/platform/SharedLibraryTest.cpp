/*
 * Loads libraries by lists of candidate names and binds functions from them, checking that each
 * failure leaves the function pointer null and gives an error text a user can read.
 */
#include "platform/linux/SharedLibrary.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(SharedLibrary, MissingLibraryOrFunctionIsNamedInTheError)
{
    CSharedLibrary missing("libexample", {"libvelquist-absent.so.1", "libvelquist-absent.so"});
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Error(),
              "libexample is not installed (libvelquist-absent.so.1, libvelquist-absent.so could not be loaded).");
    // Bind on a library that did not load is allowed; the pointer stays null.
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
    // A single failed Bind turns Loaded() false, even though getpid was bound before.
    EXPECT_FALSE(libc.Loaded());
    EXPECT_EQ(libc.Error(), "The installed libc lacks velquist_no_such_function.");
}

} // namespace
} // namespace velquist
