/*
 * Checks the table of user-visible texts, the filling of their placeholders, the choice of plural
 * forms and the replacement of texts by a translation catalog. The table tests walk the entries
 * themselves, so a new entry is covered without a change here. The catalog tests install a small
 * catalog through SetTextCatalog and then read whole sentences from the schedule texts. That
 * catalog is shared by later tests, so it has to be taken out again after use.
 */
#include "base/Texts.h"

#include "ports/PowerAction.h"
#include "schedule/ActionTexts.h"
#include "schedule/ScheduleTexts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velquist {
namespace {

// The placeholders of a pattern, as a translation must keep them: "%s", "%d", "%2$s"...
std::multiset<std::string> Placeholders(std::string_view text)
{
    // A multiset compares how often each placeholder occurs but not where, so a translation may
    // reorder numbered ones.
    std::multiset<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        // Both characters are passed over, or the second "%" would be taken for the start of a
        // placeholder: "100%% %s" holds just "%s".
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        // Digits and "$" are skipped, and the character after them ends the placeholder. In "%2$d"
        // from 0, end stops at 3 and four characters are taken. At the end of the text substr cuts
        // the length short.
        std::size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '$')) {
            ++end;
        }
        found.insert(std::string(text.substr(i, end - i + 1)));
        i = end;
    }
    return found;
}

TEST(TextTable, EveryKeyIsInItsPlaceOnceWithAnEnglishText)
{
    std::set<std::string_view> keys;
    std::size_t index = 0;
    for (const TextEntry& entry : TextTable()) {
        // An id is also the entry's position in the table, so an entry added out of step with the
        // enum fails here.
        EXPECT_EQ(static_cast<std::size_t>(entry.id), index++) << entry.key;
        EXPECT_FALSE(entry.key.empty());
        EXPECT_TRUE(keys.insert(entry.key).second) << "two entries are keyed " << entry.key;
        EXPECT_FALSE(entry.english.empty()) << entry.key;
        // Comparing addresses shows that the lookup returns the table's own entry and not an equal
        // copy.
        EXPECT_EQ(&TextEntryOf(entry.id), &entry);
        if (!entry.englishPlural.empty()) {
            EXPECT_EQ(Placeholders(entry.english), Placeholders(entry.englishPlural)) << entry.key;
        }
    }
}

// An access key ("&S") picks one control of a window: two of the same letter in one window would leave one
// unreachable by keyboard.
TEST(TextTable, AccessKeysDoNotClashWithinAWindow)
{
    // Letters are kept per group and in lower case, so "&S" and "&s" clash within one group but
    // not across two.
    std::map<TextGroup, std::map<char, std::string_view>> taken;
    for (const TextEntry& entry : TextTable()) {
        int marks = 0;
        for (std::size_t i = 0; i + 1 < entry.english.size(); ++i) {
            if (entry.english[i] != '&') {
                continue;
            }
            if (entry.english[i + 1] == '&') { // "&&" shows one ampersand
                ++i;
                continue;
            }
            ++marks;
            const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(entry.english[i + 1])));
            // On a clash emplace keeps the earlier entry and returns it, which lets the message
            // name both texts.
            const auto [at, fresh] = taken[entry.group].emplace(key, entry.key);
            EXPECT_TRUE(fresh) << entry.key << " and " << at->second << " share the access key " << key;
        }
        EXPECT_LE(marks, 1) << entry.key;
    }
}

TEST(FormatText, FillsPlaceholdersInOrderOrByNumber)
{
    struct Case {
        std::string_view pattern;
        std::string want;
    };
    // Numbers count from 1, so "%0$s" is kept as text, while "%9$s" is a placeholder beyond the
    // two values and gives nothing. A numbered placeholder does not use up a value for the plain
    // ones: the "%s" after "%9$s" still gets the first.
    const Case cases[] = {
        {"%s in %d seconds", "Restart in 20 seconds"},
        {"%2$d s: %1$s", "20 s: Restart"},
        {"100%% %s", "100% Restart"},
        {"%s, %d, %s", "Restart, 20, "}, // a placeholder without a value is left out
        {"50% off %x", "50% off %x"}, // not placeholders: kept
        {"ends in %", "ends in %"},
        {"%0$s|%9$s|%s", "%0$s||Restart"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatText(c.pattern, {"Restart", 20}), c.want) << c.pattern;
    }
}

TEST(TextPlural, ChoosesTheEnglishFormByCount)
{
    // The count chooses the form and the list fills it, so the number is passed twice. Zero takes
    // the plural.
    EXPECT_EQ(FormatPlural(TextId::CountdownMinutes, 1, {1}), "1 minute");
    EXPECT_EQ(FormatPlural(TextId::CountdownMinutes, 0, {0}), "0 minutes");
    EXPECT_EQ(FormatPlural(TextId::CountdownMinutes, 5, {5}), "5 minutes");
    EXPECT_EQ(TextPlural(TextId::AboutOk, 7), "OK"); // a text without a plural form
}

// A catalog with one language's few texts, keyed as a gettext catalog would be.
class CTestCatalog final : public ITextCatalog {
public:
    std::string_view Translate(const TextEntry& entry) const override
    {
        if (entry.id == TextId::ActionRestart) {
            return "Neustart";
        }
        if (entry.id == TextId::LowerRestart) {
            return "Neustart";
        }
        if (entry.id == TextId::NoticeText) {
            return "In %2$d Sekunden: %1$s.";
        }
        // An empty result means that the catalog has no such text, and the English one is used.
        return {};
    }
    std::string_view TranslatePlural(const TextEntry& entry, long long count) const override
    {
        if (entry.id != TextId::CountdownLine) {
            return {};
        }
        // Three forms, as Polish and Russian have.
        return count == 1 ? "%s: %d sekunda"
                          : (count % 10 >= 2 && count % 10 <= 4 ? "%s: %d sekundy" : "%s: %d sekund");
    }
};

class CatalogTest : public testing::Test {
protected:
    // The catalog is a member of the fixture, so the global pointer must be cleared before it is
    // destroyed. TearDown does this even when a test ends early on a failure.
    void TearDown() override { SetTextCatalog(nullptr); }
    CTestCatalog m_catalog;
};

TEST_F(CatalogTest, TranslatedTextsReachTheSentencesAndTheRestStaysEnglish)
{
    SetTextCatalog(&m_catalog);
    EXPECT_EQ(ActionLabel(PowerAction::Restart), "Neustart");
    // The translation puts the seconds first by number, although the caller passes the action
    // first.
    EXPECT_EQ(BalloonText(PowerAction::Restart, 20), "In 20 Sekunden: Neustart.");
    // 22 ends in 2 and takes the second form, 25 ends in 5 and takes the third.
    EXPECT_EQ(CountdownText(PowerAction::Restart, 22), "Neustart: 22 sekundy");
    EXPECT_EQ(CountdownText(PowerAction::Restart, 25), "Neustart: 25 sekund");
    EXPECT_EQ(ActionLabel(PowerAction::Sleep), "Sleep"); // not in the catalog
    EXPECT_EQ(Text(TextId::MainStartTimer), "&Start Timer");

    SetTextCatalog(nullptr);
    EXPECT_EQ(BalloonText(PowerAction::Restart, 20), "Restart will be initiated in 20 seconds.  Click here to abort");
}

TEST_F(CatalogTest, TheRunsLogStaysEnglish)
{
    SetTextCatalog(&m_catalog);
    EXPECT_EQ(ActionLowerNoun(PowerAction::Restart), "Neustart");
    // The log's wording does not go through the catalog, even while one is installed.
    EXPECT_EQ(ActionLowerNounInLog(PowerAction::Restart), "restart");
}

} // namespace
} // namespace velquist
