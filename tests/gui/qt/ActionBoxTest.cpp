/*
 * Checks two controls against the settings behind them: the main window's box of power actions and
 * the options dialog's check box for closing programs. The first goes through the whole window
 * from the harness, the second through a dialog and presenter put together by hand over fake
 * services. In both, the test changes the control and reads the choice back from CSettings.
 */
#include "MainWindowHarness.h"
#include "gui/qt/CQtOptionsDlg.h"
#include "presenters/COptions.h"
#include "settings/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace velquist {
namespace {

class ActionBoxTest : public ::testing::Test, protected test::CMainWindowHarness {
protected:
    QComboBox* Box() { return Window().findChild<QComboBox*>(QStringLiteral("actionBox")); }
};

TEST_F(ActionBoxTest, TheBoxComesFirstListsTheActionsAndShowsARefusedOneDisabledWithItsReason)
{
    // Set before the window is first used, so that the refusal is known when the box is filled.
    // Hibernate is the fourth entry, row 3 below.
    m_fakes.powerOff.m_unavailable[PowerAction::Hibernate] = "This computer does not support it.";
    ASSERT_NE(Box(), nullptr);
    QStringList labels;
    for (int i = 0; i < Box()->count(); ++i) {
        labels << Box()->itemText(i);
    }
    EXPECT_EQ(labels,
              (QStringList {QStringLiteral("Power off"), QStringLiteral("Restart"), QStringLiteral("Sleep"),
                            QStringLiteral("Hibernate"), QStringLiteral("Log off"), QStringLiteral("Lock")}));
    EXPECT_EQ(Box()->currentIndex(), 0);
    EXPECT_LT(Box()->geometry().x(), Window().findChild<QDateEdit*>(QStringLiteral("datePicker"))->geometry().x());

    // QComboBox has no call of its own for disabling one row, so the state is read from the
    // model's item.
    auto* model = qobject_cast<QStandardItemModel*>(Box()->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(3)->isEnabled());
    EXPECT_EQ(Box()->itemData(3, Qt::ToolTipRole).toString(), QStringLiteral("This computer does not support it."));
    EXPECT_TRUE(model->item(1)->isEnabled());

    // A choice by the user is remembered and named at once; a schedule locks the box.
    Box()->setCurrentIndex(1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it
    // itself.
    Q_EMIT Box()->activated(1);
    EXPECT_EQ(m_settings.Action(), PowerAction::Restart);
    EXPECT_EQ(Window().findChild<QLabel*>(QStringLiteral("statusLine"))->text(),
              QStringLiteral("Choose the restart date and time then click 'Start Timer'"));
    Logic().OnStartTimer();
    EXPECT_FALSE(Box()->isEnabled());
    Logic().OnStopTimer();
    EXPECT_TRUE(Box()->isEnabled());
}

TEST(OptionsCloseProgramsTest, TheCheckBoxShowsAndStoresTheChoice)
{
    CFakeServices fakes;
    CSettings settings(fakes.store);
    CFakeMessageBox boxes;
    CQtOptionsDlg dialog;
    COptions options(dialog, settings, boxes);
    // The presenter is built on the dialog, so the link back can only be made afterwards.
    dialog.Attach(options);
    auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("closePrograms"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Close programs without asking (unsaved work may be lost)"));
    EXPECT_TRUE(box->isChecked()); // never stored: on
    box->setChecked(false);
    options.OnOK();
    EXPECT_FALSE(settings.ClosePrograms());
}

} // namespace
} // namespace velquist
