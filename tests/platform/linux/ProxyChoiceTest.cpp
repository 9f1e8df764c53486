#include "platform/linux/ProxyChoice.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

// The proxy a 407 can come from must be the proxy libcurl really takes, so the choice is made here and handed
// to libcurl; its name binds the stored credentials.
TEST(ProxyChoiceTest, TheEnvironmentIsReadAsLibcurlReadsIt)
{
    struct Case {
        const char* httpProxy;
        const char* allProxy;
        const char* noProxy;
        const char* host;
        const char* name;
    };
    const Case cases[] = {
        {"http://proxy.lan:3128", "", "", "updates.test", "proxy.lan:3128"},
        {"http://user:pw@Proxy.LAN:8080/", "", "", "updates.test:8081", "proxy.lan:8080"},
        {"proxy.lan", "", "", "updates.test", "proxy.lan:1080"},
        {"[::1]:3128", "", "", "updates.test", "[::1]:3128"},
        {"", "socks-free.lan:9000", "", "updates.test", "socks-free.lan:9000"},
        {"http://proxy.lan:3128", "", "updates.test", "updates.test:8081", ""},
        {"http://proxy.lan:3128", "", "localhost, .test", "mirror.updates.test", ""},
        {"http://proxy.lan:3128", "", "*", "updates.test", ""},
        {"http://proxy.lan:3128", "", "other.test,dates.test", "updates.test", "proxy.lan:3128"},
        {"", "", "", "updates.test", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.httpProxy) + " | " + c.noProxy + " | " + c.host);
        test::CScopedEnv http("http_proxy", c.httpProxy);
        test::CScopedEnv all("all_proxy", c.allProxy);
        test::CScopedEnv none("no_proxy", c.noProxy);
        test::CScopedEnv noneUpper("NO_PROXY", "");
        test::CScopedEnv allUpper("ALL_PROXY", "");
        const ProxyChoice choice = ChooseProxy(std::nullopt, c.host);
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.url.empty(), choice.name.empty());
    }
    // The client's own setting wins over the environment; an empty one means direct.
    test::CScopedEnv http("http_proxy", "http://proxy.lan:3128");
    EXPECT_EQ(ChooseProxy(std::string("127.0.0.1:3129"), "updates.test").name, "127.0.0.1:3129");
    EXPECT_EQ(ChooseProxy(std::string(), "updates.test").name, "");
}

} // namespace
} // namespace velquist
