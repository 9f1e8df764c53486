/*
 * Holds the options' check boxes and seconds box and leaves the decisions to an IOptionsCommands
 * object. RunModal attaches that object, calls its OnInitDialog before the dialog appears, and
 * runs the dialog until it ends. In between, clicks and typing go to the object through Forward,
 * and the other methods let it read and set the widgets. The OK button closes nothing by itself:
 * the dialog is accepted when EndDialog(true) is called.
 */
#include "CQtOptionsDlg.h"

#include "scheduler/ScheduleTexts.h"
#include "views/IOptionsCommands.h"
#include "views/IOptionsView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <functional>

namespace velquist {

namespace {

// Typing stops at three characters, but a longer text put in by the program stays whole (and can be
// shortened), so that the length check can tell the user about it.
class CMaxCharsValidator final : public QValidator {
public:
    // The edit box is also the QObject parent: it deletes the validator, so m_edit stays valid as
    // long as the validator lives.
    CMaxCharsValidator(QLineEdit* edit, int maxChars) : QValidator(edit), m_edit(edit), m_maxChars(maxChars) { }
    State validate(QString& input, int&) const override
    {
        // Counts the characters and does not look at them: with a limit of 3, "abc" passes, and a
        // fourth character typed after "120" is refused.
        return input.size() <= m_maxChars || input.size() < m_edit->text().size() ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_maxChars;
};

} // namespace

CQtOptionsDlg::CQtOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QString::fromUtf8(kOptionsTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_checkWarn = new QCheckBox(QStringLiteral("Warn before shutdown"), this);
    m_checkWarn->setObjectName(QStringLiteral("checkWarn"));
    m_editBox = new QLineEdit(this);
    m_editBox->setObjectName(QStringLiteral("editWarn"));
    m_editBox->setAlignment(Qt::AlignCenter);
    m_editBox->setValidator(new CMaxCharsValidator(m_editBox, static_cast<int>(kMaxWarnSecondsChars)));
    m_editBox->setFixedWidth(m_editBox->fontMetrics().horizontalAdvance(QStringLiteral("9999")) + 16);
    // Starts greyed, as its label does, to match the unticked check box; EnableSeconds changes
    // both.
    m_editBox->setEnabled(false);
    m_secondsLabel = new QLabel(QStringLiteral("Seconds"), this);
    m_secondsLabel->setObjectName(QStringLiteral("secondsLabel"));
    m_secondsLabel->setBuddy(m_editBox);
    m_secondsLabel->setEnabled(false);
    m_keepAwake = new QCheckBox(QString::fromUtf8(kKeepAwakeLabel), this);
    m_keepAwake->setObjectName(QStringLiteral("checkKeepAwake"));
    m_showCountdown = new QCheckBox(QString::fromUtf8(kShowCountdownLabel), this);
    m_showCountdown->setObjectName(QStringLiteral("checkShowCountdown"));

    m_closePrograms = new QCheckBox(QString::fromUtf8(kCloseProgramsText), this);
    m_closePrograms->setObjectName(QStringLiteral("closePrograms"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addWidget(m_checkWarn, 0, 0, 1, 3);
    layout->addWidget(m_editBox, 1, 0);
    layout->addWidget(m_secondsLabel, 1, 1);
    layout->addWidget(m_closePrograms, 2, 0, 1, 3);
    layout->addWidget(m_keepAwake, 3, 0, 1, 3);
    layout->addWidget(m_showCountdown, 4, 0, 1, 3);
    // The empty third column takes the spare width, so the seconds box and its label stay together
    // at the left.
    layout->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addStretch();
    layout->addLayout(buttons, 5, 0, 1, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The template's order: OK, the check box, the seconds box.
    setTabOrder(m_okButton, m_checkWarn);
    // Each call places its second widget right after its first, so the calls must run in tab
    // order.
    setTabOrder(m_checkWarn, m_editBox);
    setTabOrder(m_editBox, m_closePrograms);
    setTabOrder(m_closePrograms, m_keepAwake);
    setTabOrder(m_keepAwake, m_showCountdown);

    // clicked and textEdited report only what the user does, so SetChecked and SetEditText do not
    // call back into the commands object. The other three boxes have no handler; their state is
    // read when asked for.
    connect(m_okButton, &QPushButton::clicked, this, [this] { Forward(&IOptionsCommands::OnOK); });
    connect(m_checkWarn, &QCheckBox::clicked, this, [this] { Forward(&IOptionsCommands::OnCheckWarn); });
    connect(m_editBox, &QLineEdit::textEdited, this, [this] { Forward(&IOptionsCommands::OnChangeEditWarn); });
}

CQtOptionsDlg::~CQtOptionsDlg() = default;

// Calls the given member function on the attached object; with none attached the event is dropped.
template<class Handler> void CQtOptionsDlg::Forward(Handler handler)
{
    if (m_pDialog != nullptr) {
        std::invoke(handler, *m_pDialog);
    }
}

// The pointer is set before OnInitDialog, so events raised during it already reach the object.
// After Attach alone it stays set, so the object must outlive any further use of the window.
void CQtOptionsDlg::Attach(IOptionsCommands& dialog)
{
    m_pDialog = &dialog;
    dialog.OnInitDialog();
}

int CQtOptionsDlg::RunModal(IOptionsCommands& dialog)
{
    Attach(dialog);
    const int result = exec();
    // The dialog can be run again with another object, so no pointer to the finished one may
    // remain.
    m_pDialog = nullptr;
    // Escape and the close box reject the dialog, which gives 0.
    return result == QDialog::Accepted ? 1 : 0;
}

void CQtOptionsDlg::EndDialog(bool ok)
{
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

// The raw text as UTF-8, unchecked: it may be empty or not a number.
std::string CQtOptionsDlg::EditText() const
{
    return m_editBox->text().toStdString();
}

void CQtOptionsDlg::SetEditText(const std::string& text)
{
    m_editBox->setText(QString::fromStdString(text));
}

bool CQtOptionsDlg::IsChecked() const
{
    return m_checkWarn->isChecked();
}

void CQtOptionsDlg::SetChecked(bool checked)
{
    m_checkWarn->setChecked(checked);
}

bool CQtOptionsDlg::IsCloseProgramsChecked() const
{
    return m_closePrograms->isChecked();
}

void CQtOptionsDlg::SetCloseProgramsChecked(bool checked)
{
    m_closePrograms->setChecked(checked);
}

void CQtOptionsDlg::EnableSeconds(bool enabled)
{
    m_secondsLabel->setEnabled(enabled);
    m_editBox->setEnabled(enabled);
}

void CQtOptionsDlg::FocusEditText()
{
    m_editBox->setFocus();
    // With the whole text selected, the next key typed replaces it.
    m_editBox->selectAll();
}

void CQtOptionsDlg::FocusOk()
{
    m_okButton->setFocus();
}

} // namespace velquist

namespace velquist {

bool CQtOptionsDlg::IsOptionChecked(OptionBox box) const
{
    // Any value other than KeepAwake means the countdown box, so a new OptionBox value needs its
    // own case here and in SetOptionChecked.
    return (box == OptionBox::KeepAwake ? m_keepAwake : m_showCountdown)->isChecked();
}

void CQtOptionsDlg::SetOptionChecked(OptionBox box, bool checked)
{
    (box == OptionBox::KeepAwake ? m_keepAwake : m_showCountdown)->setChecked(checked);
}

} // namespace velquist
