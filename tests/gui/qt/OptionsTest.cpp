/*
 * Runs the Options dialog over its core logic and a real settings store in a temporary folder.
 * Since the dialog is modal, each test hands its steps to Open, which queues them to run inside
 * the dialog's event loop and closes the dialog if they leave it open. Keys are sent to the
 * widgets as events, and the store is then read directly to tell a missing value from a default.
 * One dialog object serves all openings of a test, so what it shows must come from the store each
 * time.
 */
#include "gui/qt/CQtMainWindow.h"
#include "gui/qt/CQtOptionsDlg.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "platform/fake/CFakeTrayIcon.h"
#include "platform/linux/CIniRegistryStore.h"
#include "presenters/COptions.h"
#include "presenters/CVelquistDlg.h"
#include "settings/CSettings.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace velquist {
namespace {

// The Options dialog, the Qt window over its core logic, over the real settings store in a folder of its own.
class OptionsTest : public ::testing::Test {
protected:
    // What an opening shows, taken in one go by Look, so that it can be compared with the expected
    // state in the table of cases.
    struct Shown {
        bool checked;
        QString text;
        bool enabled; // the box and its label
    };

    // Opens the dialog modally, lets act look at it and work it, and returns the modal result.
    int Open(const std::function<void(CQtOptionsDlg&)>& act)
    {
        // The timer has to be set before DoModal, which does not return until the dialog is
        // closed. Its zero delay makes act run as soon as the modal loop turns.
        QTimer::singleShot(0, &m_dialog, [&] {
            act(m_dialog);
            // A dialog left open would keep DoModal from returning. Steps that just look therefore
            // end as a cancel, and the result is Accepted only when the dialog was accepted by
            // act.
            if (m_dialog.isVisible()) {
                m_dialog.reject();
            }
        });
        return m_options.DoModal();
    }

    Shown Look()
    {
        auto* box = Edit();
        // Box and label must be enabled or disabled together, so every look checks that the two
        // agree.
        EXPECT_EQ(box->isEnabled(), m_dialog.findChild<QLabel*>(QStringLiteral("secondsLabel"))->isEnabled());
        return {Check()->isChecked(), box->text(), box->isEnabled()};
    }
    QLineEdit* Edit() { return m_dialog.findChild<QLineEdit*>(QStringLiteral("editWarn")); }
    QCheckBox* Check() { return m_dialog.findChild<QCheckBox*>(QStringLiteral("checkWarn")); }
    void Ok() { m_dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click(); }
    void Key(QWidget* target, int key, const QString& text = {})
    {
        // Events are sent straight to the target and handled before sendEvent returns, so no real
        // keyboard is involved and the result can be read at once.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Replaces the box's text as a user would: select all, then type.
    void Type(const QString& text)
    {
        Edit()->setFocus();
        Edit()->selectAll();
        Key(Edit(), Qt::Key_Delete);
        for (const QChar c : text) {
            // The line edit takes the character from the event's text, so the key code can be 0.
            // Typing goes through the box's length limit, as a user's would.
            Key(Edit(), 0, QString(c));
        }
    }

    std::optional<std::uint32_t> StoredCheckWarn()
    {
        char buffer[4] = {};
        // The store itself is asked first, so that a missing value gives nullopt and is not
        // mistaken for a default from the settings.
        if (m_store.QueryValue(kSettingsKey, kCheckWarn, buffer, sizeof buffer) != kStoreOk) {
            return std::nullopt;
        }
        return m_settings.CheckWarnValue();
    }
    std::optional<std::string> StoredEditWarn()
    {
        // This buffer is roomier than the settings' own reader needs, so a stored text which that
        // reader turns down can still be seen here. It is zero-filled, so a short value ends
        // properly.
        char buffer[64] = {};
        if (m_store.QueryValue(kSettingsKey, kEditWarn, buffer, sizeof buffer) != kStoreOk) {
            return std::nullopt;
        }
        return std::string(buffer);
    }

    // The order of these members matters: each one is built over those before it, from the folder
    // through the store and the settings to the options logic.
    test::CTempDir m_config;
    CIniRegistryStore m_store {m_config.Path()};
    CSettings m_settings {m_store};
    CFakeMessageBox m_boxes;
    CQtOptionsDlg m_dialog;
    COptions m_options {m_dialog, m_settings, m_boxes};
};

TEST_F(OptionsTest, FirstOpeningShowsTheDefaultsAndStoresCheckWarnEvenWhenCancelled)
{
    Open([&](CQtOptionsDlg& dialog) {
        const Shown shown = Look();
        EXPECT_TRUE(shown.checked);
        EXPECT_EQ(shown.text, QStringLiteral("20"));
        EXPECT_TRUE(shown.enabled);
        // The value is already there while the dialog is still open, so the opening stores it and
        // not the way the dialog ends.
        EXPECT_EQ(StoredCheckWarn(), 2U);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velquist Options"));
        Key(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(StoredCheckWarn(), 2U);
    // The 20 on show was a default; cancelling must not turn it into a stored text.
    EXPECT_EQ(StoredEditWarn(), std::nullopt);
}

TEST_F(OptionsTest, WhatOkStoresAndTheNextOpeningShows)
{
    // The cases build on one another: each starts from what the last one stored. The first click
    // unchecks the box and stores 1; the second, in a new opening, checks it again and stores 2.
    // Texts are stored as typed, but an empty one and " 5" come back as 20 at the next opening,
    // while "abc" and "-5" come back unchanged.
    const struct {
        const char* name;
        std::function<void()> change;
        std::uint32_t storedCheck;
        std::string storedText;
        Shown next;
    } cases[] = {
        {"unchecked keeps the text", [this] { Check()->click(); }, 1, "20", {false, QStringLiteral("20"), false}},
        {"checked again", [this] { Check()->click(); }, 2, "20", {true, QStringLiteral("20"), true}},
        {"empty", [this] { Type({}); }, 2, "", {true, QStringLiteral("20"), true}},
        {"zero", [this] { Type(QStringLiteral("0")); }, 2, "0", {true, QStringLiteral("0"), true}},
        {"letters", [this] { Type(QStringLiteral("abc")); }, 2, "abc", {true, QStringLiteral("abc"), true}},
        {"negative", [this] { Type(QStringLiteral("-5")); }, 2, "-5", {true, QStringLiteral("-5"), true}},
        {"no more than three characters can be typed",
         [this] { Type(QStringLiteral("99999")); },
         2,
         "999",
         {true, QStringLiteral("999"), true}},
        {"a leading blank", [this] { Type(QStringLiteral(" 5")); }, 2, " 5", {true, QStringLiteral("20"), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Open rejects a dialog that is still visible, so Accepted proves that OK itself closed
        // it.
        EXPECT_EQ(Open([&](CQtOptionsDlg&) {
                      c.change();
                      // Unchecking must disable the box and its label at once, before OK.
                      if (!Check()->isChecked()) {
                          EXPECT_FALSE(Look().enabled);
                      }
                      Ok();
                  }),
                  QDialog::Accepted);
        EXPECT_EQ(StoredCheckWarn(), c.storedCheck);
        EXPECT_EQ(StoredEditWarn(), c.storedText);
        // This second opening ends as a cancel, which leaves the stored values as they are for the
        // next case.
        Open([&](CQtOptionsDlg&) {
            const Shown shown = Look();
            EXPECT_EQ(shown.checked, c.next.checked);
            EXPECT_EQ(shown.text, c.next.text);
            EXPECT_EQ(shown.enabled, c.next.enabled);
        });
    }
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(OptionsTest, CancelAfterChangesStoresNone)
{
    m_store.SetDword(kSettingsKey, kCheckWarn, 2);
    m_store.SetString(kSettingsKey, kEditWarn, "45");
    EXPECT_EQ(Open([&](CQtOptionsDlg& dialog) {
                  Type(QStringLiteral("7"));
                  Check()->click();
                  dialog.close(); // the close box
              }),
              QDialog::Rejected);
    EXPECT_EQ(StoredCheckWarn(), 2U);
    EXPECT_EQ(StoredEditWarn(), "45");
    // The same dialog object held the typed 7 a moment ago, so 45 shows that an opening reads the
    // store afresh.
    Open([&](CQtOptionsDlg&) { EXPECT_EQ(Look().text, QStringLiteral("45")); });
}

TEST_F(OptionsTest, StoredValuesTheDialogNeverWrites)
{
    // CheckWarn 3 means no warning to the countdown, so it shows unchecked, and is written back as read.
    m_store.SetDword(kSettingsKey, kCheckWarn, 3);
    m_store.SetString(kSettingsKey, kEditWarn, "1234567890"); // too long for the reader: absent
    Open([&](CQtOptionsDlg&) {
        const Shown shown = Look();
        EXPECT_FALSE(shown.checked);
        EXPECT_EQ(shown.text, QStringLiteral("20"));
        // The box follows the check mark: a value shown as unchecked also disables the seconds.
        EXPECT_FALSE(shown.enabled);
    });
    EXPECT_EQ(StoredCheckWarn(), 3U);
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(OptionsTest, TextLongerThanTheBoxAllowsKeepsTheDialogOpenUntilShortened)
{
    m_store.SetString(kSettingsKey, kEditWarn, "12345");
    EXPECT_EQ(Open([&](CQtOptionsDlg& dialog) {
                  // Fatal assertions in this lambda leave the lambda alone; Open then rejects the
                  // dialog, and the check on its result fails.
                  ASSERT_EQ(m_boxes.Records().size(), 1U); // told at the opening
                  EXPECT_EQ(Look().text, QStringLiteral("12345"));
                  Ok();
                  EXPECT_TRUE(dialog.isVisible());
                  ASSERT_EQ(m_boxes.Records().size(), 2U);
                  // Record 0 is the box from the opening, so record 1 is the one that OK brought
                  // up.
                  EXPECT_EQ(m_boxes.Records()[1].text, "Enter no more than 3 characters.");
                  EXPECT_EQ(m_boxes.Records()[1].caption, "");
                  EXPECT_EQ(m_boxes.Records()[1].icon, MbIcon::Exclamation);
                  // After the refusal the whole text is selected, so the user can type over it.
                  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("12345"));
                  EXPECT_EQ(StoredEditWarn(), "12345"); // OK stores before it checks

                  // Setting the cursor drops the selection, without which the first Backspace
                  // would delete all five characters. Two of them turn "12345" into "123", and the
                  // 6 is then refused because the box is full.
                  Edit()->setCursorPosition(5);
                  Key(Edit(), Qt::Key_Backspace);
                  Key(Edit(), Qt::Key_Backspace);
                  Key(Edit(), Qt::Key_6, QStringLiteral("6")); // typing stops at three again
                  EXPECT_EQ(Edit()->text(), QStringLiteral("123"));
                  Ok();
                  EXPECT_FALSE(dialog.isVisible());
              }),
              QDialog::Accepted);
    EXPECT_EQ(StoredEditWarn(), "123");
    // The count is still two, so the second OK found nothing to complain about.
    EXPECT_EQ(m_boxes.Records().size(), 2U);
}

TEST_F(OptionsTest, ToolsOptionsRunsTheWindowsOwnDialogModally)
{
    CFakeServices fakes;
    CFakeTrayIcon tray;
    CQtMainWindow window(fakes.help, &tray);
    // The window and services are new, but the settings are the fixture's, so what this dialog
    // stores can be read back with StoredCheckWarn.
    CVelquistDlg logic(fakes.services, m_settings, window, m_boxes, nullptr);
    window.Attach(logic);
    window.show();
    CQtOptionsDlg* shown = nullptr;
    QTimer::singleShot(0, &window, [&] {
        shown = qobject_cast<CQtOptionsDlg*>(QApplication::activeModalWidget());
        if (shown != nullptr) {
            shown->reject();
        }
    });
    // The trigger returns only after the timer's lambda has rejected the dialog, so shown is set
    // by then.
    window.findChild<QAction*>(QStringLiteral("actionOptions"))->trigger();
    ASSERT_NE(shown, nullptr);
    // The dialog is a child of the window and outlives its modal run, so the pointer can still be
    // used here.
    EXPECT_EQ(shown->parent(), &window);
    EXPECT_EQ(StoredCheckWarn(), 2U);
    // The icon's menu stands in for the system menu's About item.
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("actionTrayAbout"))->text(),
              QStringLiteral("&About Velquist..."));
}

} // namespace
} // namespace velquist
