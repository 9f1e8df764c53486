/*
 * Checks the targets that the help commands open and the handling of pages inside the help file.
 * Help topics are built from the program's path, while the donation page and the mails come from
 * build settings or from values passed in. Links found in a page are resolved to object names
 * within the help file, and such a name is then turned into a relative path for extraction.
 */
#include "presenters/HelpTargets.h"

#include "VelquistConfig.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(HelpTargets, TopicLiesInTheProgramsOwnFolder)
{
    EXPECT_EQ(HelpTopicPath("/opt/velquist/bin/Velquist"), "/opt/velquist/bin/Velquist.chm::/gettingstarted.htm");
    EXPECT_EQ(HelpTopicPath("/Velquist"), "/Velquist.chm::/gettingstarted.htm");
    // The folder itself contains "::", so a split at the first one would cut the file name down to
    // "/a".
    const auto parts = SplitHelpTopic(HelpTopicPath("/a::b/Velquist"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->file, "/a::b/Velquist.chm");
    EXPECT_EQ(parts->topic, "/gettingstarted.htm");
    // Without a "::" there is no topic, and the result is empty.
    EXPECT_FALSE(SplitHelpTopic("/opt/Velquist.chm"));
}

TEST(HelpTargets, DonationPageAndMailTargetsExactlyAsBuilt)
{
    EXPECT_EQ(DonationPage("pay.example", "BUTTON42"),
              "https://pay.example/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=BUTTON42");
    EXPECT_EQ(BugReportTarget("help@example.org"),
              "mailto:help@example.org?subject=Velquist Bug Report&body=Please describe your bug report with as much "
              "detail as you can.\n\n");
    EXPECT_EQ(FeatureRequestTarget("help@example.org"),
              "mailto:help@example.org?subject=Duridovor Feature Request&body=Please describe your feature request in "
              "as much detail as you can.\n\n");
}

TEST(HelpTargets, BuildSettingsFillTheTargetsWithoutEncoding)
{
    EXPECT_EQ(DonationPage(), DonationPage(config::kDonateHost, config::kDonateButtonId));
    for (const std::string& mail : {BugReportTarget(), FeatureRequestTarget()}) {
        EXPECT_EQ(mail.rfind(std::string("mailto:") + config::kSupportEmail + "?subject=", 0), 0U) << mail;
        EXPECT_EQ(mail.substr(mail.size() - 2), "\n\n");
        // Blanks and line breaks stand in the target as they are; no percent escape is added.
        EXPECT_EQ(mail.find('%'), std::string::npos) << mail;
    }
}

TEST(HelpTargets, PagesLinkToObjectsOfTheHelpFile)
{
    // The page mixes double, single and missing quotes and both cases of attribute names.
    // "src=none" within the alt text and "data-href" must not count as links. Targets with a
    // scheme, bare fragments and "../outside.htm", which climbs above the root, are left out.
    const char* page = R"(<html><head><link rel="stylesheet" HREF="velquist.css"></head><body>
        <img src='images/tray%20icon.png' alt="src=none"> <a href="options.htm#warning">Options</a>
        <a href=updates.htm>Updates</a> <a href="https://example.org/">site</a> <a href="mailto:x@y">mail</a>
        <a href="#top">top</a> <a href="../outside.htm">no</a> <a href="./sub/../options.htm?x=1">again</a>
        <a href="/index.htm">root</a> <a data-href="ignored.htm">x</a></body></html>)";
    // Targets of href come before those of src, so the image is last although it stands near the
    // top. "./sub/../options.htm?x=1" resolves to "/options.htm", which is already listed, and
    // "%20" becomes a blank.
    const std::vector<std::string> expected {"/velquist.css", "/options.htm", "/updates.htm", "/index.htm",
                                             "/images/tray icon.png"};
    EXPECT_EQ(LinkedHelpObjects(page, "/gettingstarted.htm"), expected);
    // Relative links start from the folder of the page: "../up.htm" seen from "/sub/" is
    // "/up.htm".
    EXPECT_EQ(LinkedHelpObjects(R"(<a href="../up.htm">)", "/sub/page.htm"), std::vector<std::string> {"/up.htm"});
}

TEST(HelpTargets, LargePageKeepsEachObjectOnceInFirstSeenOrder)
{
    // About 1 MB: 20,000 distinct pages, each linked twice (the second time with a fragment and another
    // spelling of the same path), and one image linked from every paragraph.
    constexpr int kPages = 20000;
    std::string page = "<html><body>";
    for (int i = 0; i < kPages; ++i) {
        page += "<p><a href=\"p" + std::to_string(i) + ".htm\">x</a><img src=\"img/dot.png\"></p>\n";
    }
    // The second round runs backwards, so a list kept in last-seen order would come out
    // differently.
    for (int i = kPages - 1; i >= 0; --i) {
        page += "<a HREF='./p" + std::to_string(i) + ".htm#s'>y</a>\n";
    }
    page += "</body></html>";
    ASSERT_GT(page.size(), 1'000'000U);

    const std::vector<std::string> objects = LinkedHelpObjects(page, "/topics/start.htm");
    // The size has to be right before the loop below indexes the list.
    ASSERT_EQ(objects.size(), static_cast<std::size_t>(kPages) + 1);
    for (int i = 0; i < kPages; ++i) {
        // An assertion stops at the first wrong entry, where an expectation could report 20,000 of
        // them.
        ASSERT_EQ(objects[static_cast<std::size_t>(i)], "/topics/p" + std::to_string(i) + ".htm");
    }
    EXPECT_EQ(objects.back(), "/topics/img/dot.png");
}

TEST(HelpTargets, ExtractionStaysInsideItsFolder)
{
    // The name must start with one slash, which the result drops, and must end in a file name.
    // Parts "." and ".." are refused and not resolved, so even "/a/./b" gives nothing, though it
    // would stay inside the folder.
    const struct {
        const char* object;
        std::optional<std::string> path;
    } cases[] = {
        {"/gettingstarted.htm", "gettingstarted.htm"},
        {"/images/tray.png", "images/tray.png"},
        {"/../etc/passwd", std::nullopt},
        {"/a/../../b", std::nullopt},
        {"/a/./b", std::nullopt},
        {"//a", std::nullopt},
        {"/dir/", std::nullopt},
        {"relative.htm", std::nullopt},
        {"/back\\slash", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractionPath(c.object), c.path) << c.object;
    }
}

} // namespace
} // namespace velquist
