#include "update/HttpRules.h"

#include "update/HttpTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace velquist {
namespace {

// Every client opens a request only when both parts pass; a host or path that could change what the URL
// means is refused with its own text.
TEST(HttpRulesTest, RequestIsOpenedOnlyForASafeHostAndPath)
{
    struct Case {
        std::string host;
        std::string objectName;
        std::string error; // empty: the request may be opened
    };
    const Case cases[] = {
        {"updates.example.org", "/ftp/bin/Velquist.exe", ""},
        {"127.0.0.1:8080", "/ftp/velquist.ver", ""},
        {"[::1]:8080", "/ftp/velquist.ver", ""},
        {"my_host-2.test", "//two/leading/slashes", ""},
        {"updates.test", "/~user/%41!$&'()*+,;=@", ""},
        {"", "/ftp", kHttpBadHostText},
        {"user@evil.test", "/ftp", kHttpBadHostText},
        {"evil.test/path", "/ftp", kHttpBadHostText},
        {"host name", "/ftp", kHttpBadHostText},
        {"host\r\nX-Header: 1", "/ftp", kHttpBadHostText},
        {"h\xC3\xB6st.test", "/ftp", kHttpBadHostText},
        {"bad host", "no slash", kHttpBadHostText}, // the host is judged first
        {"updates.test", "", kHttpBadObjectNameText},
        {"updates.test", "ftp/bin", kHttpBadObjectNameText},
        {"updates.test", "/ftp bin", kHttpBadObjectNameText},
        {"updates.test", "/ftp?query", kHttpBadObjectNameText},
        {"updates.test", "/ftp#fragment", kHttpBadObjectNameText},
        {"updates.test", "/ftp\r\nHost: evil.test", kHttpBadObjectNameText},
        {"updates.test", "/ftp\x7F", kHttpBadObjectNameText},
        {"updates.test", "/caf\xC3\xA9", kHttpBadObjectNameText},
        {"updates.test", std::string("/ftp\0bin", 8), kHttpBadObjectNameText},
    };
    for (const Case& c : cases) {
        HttpRequestOptions options;
        options.host = c.host;
        options.objectName = c.objectName;
        EXPECT_EQ(CheckHttpRequest(options), c.error) << "host '" << c.host << "' path '" << c.objectName << "'";
    }
}

} // namespace
} // namespace velquist
