/*
 * Lets the user edit two stored settings: whether to warn and for how many seconds. Each exec()
 * runs OnInitDialog first, which loads both into the controls and already writes the check value
 * back; OnOK stores them. m_editWarn mirrors the seconds box through TakeEditWarn, which also
 * checks the length, and OnChangeEditWarn, which does not. The seconds are handled as text here,
 * and only their length is checked.
 */
#include "COptions.h"

#include "ports/IMessageBox.h"
#include "settings/Registry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace velquist {

namespace {

constexpr int kMaxEditWarn = 3;

// Typing stops at three characters, but a longer text put in by the program stays whole (and can be
// shortened), so that the length check can tell the user about it.
class CMaxCharsValidator final : public QValidator {
public:
    // The box is also the parent and deletes the validator, so m_edit stays valid as long as it is
    // used.
    CMaxCharsValidator(QLineEdit* edit, int maxChars) : QValidator(edit), m_edit(edit), m_maxChars(maxChars) { }
    State validate(QString& input, int&) const override
    {
        return input.size() <= m_maxChars || input.size() < m_edit->text().size() ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_maxChars;
};

} // namespace

COptions::COptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QStringLiteral("Velquist Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_checkWarn = new QCheckBox(QStringLiteral("Warn before shutdown"), this);
    m_checkWarn->setObjectName(QStringLiteral("checkWarn"));
    m_editBox = new QLineEdit(this);
    m_editBox->setObjectName(QStringLiteral("editWarn"));
    m_editBox->setAlignment(Qt::AlignCenter);
    m_editBox->setValidator(new CMaxCharsValidator(m_editBox, kMaxEditWarn));
    // Room for four digits, one more than may be typed.
    m_editBox->setFixedWidth(m_editBox->fontMetrics().horizontalAdvance(QStringLiteral("9999")) + 16);
    m_editBox->setEnabled(false);
    m_secondsLabel = new QLabel(QStringLiteral("Seconds"), this);
    m_secondsLabel->setObjectName(QStringLiteral("secondsLabel"));
    m_secondsLabel->setBuddy(m_editBox);
    m_secondsLabel->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addWidget(m_checkWarn, 0, 0, 1, 3);
    layout->addWidget(m_editBox, 1, 0);
    layout->addWidget(m_secondsLabel, 1, 1);
    layout->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addStretch();
    layout->addLayout(buttons, 2, 0, 1, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The template's order: OK, the check box, the seconds box.
    setTabOrder(m_okButton, m_checkWarn);
    setTabOrder(m_checkWarn, m_editBox);

    connect(m_okButton, &QPushButton::clicked, this, &COptions::OnOK);
    // clicked and textEdited are not emitted by setChecked and setText, so filling the controls in
    // OnInitDialog does not run these handlers.
    connect(m_checkWarn, &QCheckBox::clicked, this, &COptions::OnCheckWarn);
    connect(m_editBox, &QLineEdit::textEdited, this, &COptions::OnChangeEditWarn);
}

COptions::~COptions() = default;

int COptions::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void COptions::OnInitDialog()
{
    m_editBox->setText(m_editWarn);

    const std::string stored = ReadRegistryText(kSettingsKey, kEditWarn, kEditWarnBufferSize);
    std::uint32_t checkWarn = ReadRegistryDword(kSettingsKey, kCheckWarn);
    // An empty text or one starting with a space counts as unset and becomes 20.
    m_editWarn = stored.empty() || stored.front() == ' ' ? QStringLiteral("20") : QString::fromStdString(stored);
    if (checkWarn == 0) {
        checkWarn = 2;
    }
    WriteRegistryDword(kSettingsKey, kCheckWarn, checkWarn);
    // Only 2 turns the warning on (0 was made 2 above), so only 2 shows as checked.
    m_checkWarn->setChecked(checkWarn == 2);

    m_editBox->setText(m_editWarn);
    // If the text read is longer than three characters, the message comes here, before the dialog
    // is on screen.
    TakeEditWarn();
    EnableSeconds();
    m_editBox->setText(m_editWarn);
    m_okButton->setFocus();
}

void COptions::OnOK()
{
    WriteRegistryText(kSettingsKey, kEditWarn, m_editWarn.toStdString());
    // Unchecked is stored as 1, not 0, because the next opening would turn 0 into 2 and check the
    // box again.
    WriteRegistryDword(kSettingsKey, kCheckWarn, m_checkWarn->isChecked() ? 2U : 1U);
    if (TakeEditWarn()) {
        accept();
    }
}

void COptions::OnCheckWarn()
{
    TakeEditWarn();
    EnableSeconds();
}

void COptions::OnChangeEditWarn()
{
    // While the user shortens a text that is too long, the member follows without a message at each key.
    m_editWarn = m_editBox->text();
}

// Disabling the box keeps its text, so OK stores the seconds even with the warning off.
void COptions::EnableSeconds()
{
    const bool on = m_checkWarn->isChecked();
    m_secondsLabel->setEnabled(on);
    m_editBox->setEnabled(on);
}

bool COptions::TakeEditWarn()
{
    // The member takes the text even when it is too long; the return value alone tells the caller.
    m_editWarn = m_editBox->text();
    if (m_editWarn.size() <= kMaxEditWarn) {
        return true;
    }
    MessageBoxes().AppMessage("Enter no more than 3 characters.");
    m_editBox->setFocus();
    // With all of it selected, the next key replaces the long text.
    m_editBox->selectAll();
    return false;
}

} // namespace velquist
