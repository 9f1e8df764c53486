#pragma once

#include "views/IOptionsCommands.h"
#include "views/IOptionsView.h"

#include <functional>
#include <map>
#include <string>

namespace velquist {

// The Options dialog's controls as plain values. RunModal opens the dialog and runs m_whileOpen, in which a
// test acts as the user (through Dialog()); the run then ends as cancelled unless EndDialog ended it first.
class CFakeOptionsView final : public IOptionsView {
public:
    int RunModal(IOptionsCommands& dialog) override
    {
        m_pDialog = &dialog;
        m_ended = false;
        m_ok = false;
        ++m_runs;
        dialog.OnInitDialog();
        if (m_whileOpen) {
            m_whileOpen(*this);
        }
        m_pDialog = nullptr;
        return m_ok ? 1 : 0;
    }
    void EndDialog(bool ok) override
    {
        m_ended = true;
        m_ok = ok;
    }
    std::string EditText() const override { return m_editText; }
    void SetEditText(const std::string& text) override { m_editText = text; }
    bool IsChecked() const override { return m_checked; }
    void SetChecked(bool checked) override { m_checked = checked; }
    bool IsCloseProgramsChecked() const override { return m_closePrograms; }
    void SetCloseProgramsChecked(bool checked) override { m_closePrograms = checked; }
    void EnableSeconds(bool enabled) override { m_secondsEnabled = enabled; }
    void FocusEditText() override { m_focus = "edit"; }
    void FocusOk() override { m_focus = "ok"; }
    bool IsOptionChecked(OptionBox box) const override { return m_options.count(box) != 0 && m_options.at(box); }
    void SetOptionChecked(OptionBox box, bool checked) override { m_options[box] = checked; }

    IOptionsCommands& Dialog() { return *m_pDialog; }
    // The user types text into the box, which may take at most three characters when typed.
    void Type(const std::string& text)
    {
        m_editText = text;
        Dialog().OnChangeEditWarn();
    }
    void Click()
    {
        m_checked = !m_checked;
        Dialog().OnCheckWarn();
    }

    std::function<void(CFakeOptionsView&)> m_whileOpen;
    std::string m_editText;
    bool m_checked = false;
    bool m_closePrograms = false;
    bool m_secondsEnabled = false;
    bool m_ended = false;
    bool m_ok = false;
    int m_runs = 0;
    std::string m_focus;
    std::map<OptionBox, bool> m_options;

private:
    IOptionsCommands* m_pDialog = nullptr;
};

} // namespace velquist
