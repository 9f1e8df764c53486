/*
 * Drives the options dialog from opening to closing with a fake view, a fake message box and a
 * fake registry store. A test passes Open a function that plays the user while the dialog is up,
 * then checks the modal result and what the store holds. The real settings class sits between
 * dialog and store, so defaults and reading limits take part in the results. Opening already
 * writes the warning check value; the other values wait for OK.
 */
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeOptionsView.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "presenters/COptions.h"
#include "settings/CSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace velquist {
namespace {

using ::testing::IsEmpty;

class OptionsFlowTest : public ::testing::Test {
protected:
    // Opens the dialog, lets the user act, and returns the modal result.
    int Open(std::function<void(CFakeOptionsView&)> act)
    {
        // The function must be in place before DoModal, which runs it while the dialog is open. If
        // it returns without calling OnOK, the dialog counts as cancelled and the result is 0; an
        // accepted OK gives 1.
        m_view.m_whileOpen = std::move(act);
        return m_options.DoModal();
    }
    std::optional<std::uint32_t> StoredCheckWarn()
    {
        // Asking the store first tells a value that was never written from one that was.
        if (!m_store.Has(kSettingsKey, kCheckWarn)) {
            return std::nullopt;
        }
        return m_settings.CheckWarnValue();
    }
    std::optional<std::string> StoredEditWarn()
    {
        if (!m_store.Has(kSettingsKey, kEditWarn)) {
            return std::nullopt;
        }
        // The text is read from the store itself, so a test sees what was written and not what the
        // settings reader makes of it.
        return m_store.Text(kSettingsKey, kEditWarn);
    }

    // The order of these members matters: the settings take the store, and the dialog takes the
    // view, settings and boxes declared above it.
    CFakeRegistryStore m_store;
    CSettings m_settings {m_store};
    CFakeMessageBox m_boxes;
    CFakeOptionsView m_view;
    COptions m_options {m_view, m_settings, m_boxes};
};

TEST_F(OptionsFlowTest, FirstOpeningShowsTheDefaultsAndStoresCheckWarnEvenWhenCancelled)
{
    EXPECT_EQ(Open([](CFakeOptionsView& view) {
                  EXPECT_TRUE(view.m_checked);
                  EXPECT_EQ(view.m_editText, "20");
                  EXPECT_TRUE(view.m_secondsEnabled);
                  EXPECT_EQ(view.m_focus, "ok");
              }),
              0);
    // 2 stands for a checked box and was written by the opening alone.
    EXPECT_EQ(StoredCheckWarn(), 2U);
    EXPECT_EQ(StoredEditWarn(), std::nullopt);
}

TEST_F(OptionsFlowTest, WhatOkStoresAndTheNextOpeningShows)
{
    // The rows share one store and build on each other: the first click unchecks the box and
    // stores 1, the second starts unchecked and brings back 2. The stored text and the text shown
    // next can differ: "" and " 5" are stored as typed, but the next opening shows the default 20.
    // The accented row is six bytes long and still passes the limit of three characters.
    const struct {
        const char* name;
        std::function<void(CFakeOptionsView&)> change;
        std::uint32_t storedCheck;
        std::string storedText;
        bool nextChecked;
        std::string nextText;
    } cases[] = {
        {"unchecked keeps the text", [](CFakeOptionsView& v) { v.Click(); }, 1, "20", false, "20"},
        {"checked again", [](CFakeOptionsView& v) { v.Click(); }, 2, "20", true, "20"},
        {"empty", [](CFakeOptionsView& v) { v.Type(""); }, 2, "", true, "20"},
        {"zero", [](CFakeOptionsView& v) { v.Type("0"); }, 2, "0", true, "0"},
        {"letters", [](CFakeOptionsView& v) { v.Type("abc"); }, 2, "abc", true, "abc"},
        {"negative", [](CFakeOptionsView& v) { v.Type("-5"); }, 2, "-5", true, "-5"},
        {"three characters, not bytes", [](CFakeOptionsView& v) { v.Type("\xC3\xA9\xC3\xA9\xC3\xA9"); }, 2,
         "\xC3\xA9\xC3\xA9\xC3\xA9", true, "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"a leading blank", [](CFakeOptionsView& v) { v.Type(" 5"); }, 2, " 5", true, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open([&](CFakeOptionsView& view) {
                      c.change(view);
                      EXPECT_EQ(view.m_secondsEnabled, view.m_checked); // the box follows the check box
                      view.Dialog().OnOK();
                      EXPECT_TRUE(view.m_ended);
                  }),
                  1);
        EXPECT_EQ(StoredCheckWarn(), c.storedCheck);
        EXPECT_EQ(StoredEditWarn(), c.storedText);
        // This opening just looks and is cancelled, so it does not store a text before the next
        // row.
        Open([&](CFakeOptionsView& view) {
            EXPECT_EQ(view.m_checked, c.nextChecked);
            EXPECT_EQ(view.m_editText, c.nextText);
        });
    }
    // No row goes over the three characters, so no message was shown.
    EXPECT_THAT(m_boxes.Records(), IsEmpty());
}

TEST_F(OptionsFlowTest, CancelAfterChangesStoresNone)
{
    m_store.SetDword(kSettingsKey, kCheckWarn, 2);
    // 45 differs from the default 20, so a default written by mistake would be noticed.
    m_store.SetString(kSettingsKey, kEditWarn, "45");
    EXPECT_EQ(Open([](CFakeOptionsView& view) {
                  view.Type("7");
                  view.Click();
              }),
              0);
    EXPECT_EQ(StoredCheckWarn(), 2U);
    EXPECT_EQ(StoredEditWarn(), "45");
}

TEST_F(OptionsFlowTest, StoredValuesTheDialogNeverWritesAreShownAndKept)
{
    m_store.SetDword(kSettingsKey, kCheckWarn, 3); // no warning to the countdown: unchecked, written back as read
    m_store.SetString(kSettingsKey, kEditWarn, "1234567890"); // too long for the reader: absent
    Open([](CFakeOptionsView& view) {
        EXPECT_FALSE(view.m_checked);
        EXPECT_EQ(view.m_editText, "20");
        EXPECT_FALSE(view.m_secondsEnabled);
    });
    // The opening must not turn 3 into the 1 that an unchecked box stores on OK.
    EXPECT_EQ(StoredCheckWarn(), 3U);
}

TEST_F(OptionsFlowTest, TextLongerThanTheBoxAllowsKeepsTheDialogOpenUntilShortened)
{
    // Five characters are short enough to be read but exceed the three that the box allows.
    m_store.SetString(kSettingsKey, kEditWarn, "12345");
    EXPECT_EQ(Open([&](CFakeOptionsView& view) {
                  ASSERT_EQ(m_boxes.Records().size(), 1U); // told at the opening
                  EXPECT_EQ(view.m_focus, "ok");
                  view.Dialog().OnOK();
                  EXPECT_FALSE(view.m_ended);
                  // One box came from the opening and one from OK, which also moves the focus to
                  // the text to be corrected.
                  ASSERT_EQ(m_boxes.Records().size(), 2U);
                  EXPECT_EQ(m_boxes.Records()[1].text, "Enter no more than 3 characters.");
                  EXPECT_EQ(m_boxes.Records()[1].icon, MbIcon::Exclamation);
                  EXPECT_EQ(view.m_focus, "edit");
                  EXPECT_EQ(StoredEditWarn(), "12345"); // OK stores before it checks
                  view.Type("123");
                  view.Dialog().OnOK();
                  EXPECT_TRUE(view.m_ended);
              }),
              1);
    // The second OK replaced the long text that the first had stored, and it showed no further
    // box.
    EXPECT_EQ(StoredEditWarn(), "123");
    EXPECT_EQ(m_boxes.Records().size(), 2U);
}

} // namespace
} // namespace velquist

namespace velquist {
namespace {

TEST_F(OptionsFlowTest, KeepAwakeAndTheCountdownWindowAreOnUntilTurnedOffAndOnlyOkStoresThem)
{
    // Reads both boxes as a pair, KeepAwake first, so one comparison covers them.
    const auto boxes = [](CFakeOptionsView& view) {
        return std::pair(view.IsOptionChecked(OptionBox::KeepAwake), view.IsOptionChecked(OptionBox::ShowCountdown));
    };
    Open([&](CFakeOptionsView& view) {
        EXPECT_EQ(boxes(view), std::pair(true, true)); // absent means on
        view.SetOptionChecked(OptionBox::KeepAwake, false);
    });
    EXPECT_FALSE(m_store.Has(kSettingsKey, kKeepAwake)); // cancelled

    // The cancelled opening stored nothing, so the box is on again here and has to be turned off
    // anew.
    Open([&](CFakeOptionsView& view) {
        view.SetOptionChecked(OptionBox::KeepAwake, false);
        view.Dialog().OnOK();
    });
    EXPECT_FALSE(m_settings.IsOn(Setting::KeepAwake));
    EXPECT_TRUE(m_settings.IsOn(Setting::ShowCountdown));
    // A new opening shows the stored choice, so the change outlasts the dialog that made it.
    Open([&](CFakeOptionsView& view) { EXPECT_EQ(boxes(view), std::pair(false, true)); });
}

} // namespace
} // namespace velquist
