/*
 * Moves the warning options between the settings and the dialog's view. DoModal hands this object
 * to the view, whose events come back here: OnInitDialog fills the controls, the change handlers
 * keep m_editWarn and the seconds box in step, and OnOK writes the settings. The seconds stay text
 * throughout and are checked for length only, not for digits.
 */
#include "COptions.h"

#include "base/Texts.h"
#include "settings/CSettings.h"
#include "views/IMessageBox.h"
#include "views/IOptionsView.h"

namespace velquist {

namespace {

// Characters, not bytes: the text is UTF-8.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a character and are skipped: "5€" is the four bytes
        // 35 E2 82 AC and counts as 2.
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

} // namespace

COptions::COptions(IOptionsView& view, CSettings& settings, IMessageBox& boxes)
    : m_view(view), m_settings(settings), m_boxes(boxes)
{
}

int COptions::DoModal()
{
    return m_view.RunModal(*this);
}

void COptions::OnInitDialog()
{
    m_view.SetEditText(m_editWarn);
    m_editWarn = m_settings.EditWarnText();
    std::uint32_t checkWarn = m_settings.CheckWarnValue();
    if (checkWarn == 0) {
        checkWarn = kCheckWarnOn;
    }
    m_settings.WriteDword(Setting::CheckWarn, checkWarn);
    // Only 2 turns the warning on (0 was made 2 above), so only 2 shows as checked.
    m_view.SetChecked(checkWarn == kCheckWarnOn);
    m_view.SetCloseProgramsChecked(m_settings.ClosePrograms());

    m_view.SetOptionChecked(OptionBox::KeepAwake, m_settings.IsOn(Setting::KeepAwake));
    m_view.SetOptionChecked(OptionBox::ShowCountdown, m_settings.IsOn(Setting::ShowCountdown));

    m_view.SetEditText(m_editWarn);
    TakeEditWarn();
    // Goes by the check box, so it must come after SetChecked above.
    EnableSeconds();
    m_view.SetEditText(m_editWarn);
    m_view.FocusOk();
}

void COptions::OnOK()
{
    m_settings.WriteText(Setting::EditWarn, m_editWarn);
    m_settings.WriteCheckWarn(m_view.IsChecked());
    m_settings.WriteClosePrograms(m_view.IsCloseProgramsChecked());
    m_settings.WriteOn(Setting::KeepAwake, m_view.IsOptionChecked(OptionBox::KeepAwake));
    m_settings.WriteOn(Setting::ShowCountdown, m_view.IsOptionChecked(OptionBox::ShowCountdown));
    if (TakeEditWarn()) {
        m_view.EndDialog(true);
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
    m_editWarn = m_view.EditText();
}

void COptions::EnableSeconds()
{
    m_view.EnableSeconds(m_view.IsChecked());
}

bool COptions::TakeEditWarn()
{
    // The member takes the text even when it is then refused. With the limit of 3, "120" passes,
    // while "1200" brings the message and puts the focus back in the box.
    m_editWarn = m_view.EditText();
    if (CharacterCount(m_editWarn) <= kMaxEditWarn) {
        return true;
    }
    m_boxes.AppMessage(std::string(Text(TextId::OptionsTooLong)));
    m_view.FocusEditText();
    return false;
}

} // namespace velquist
