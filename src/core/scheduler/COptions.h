#pragma once

#include "views/IOptionsCommands.h"
#include "views/IOptionsView.h"

#include <string>

namespace velquist {

class CSettings;
class IMessageBox;

// The Options dialog's logic: whether a warning countdown precedes the power-off, and how many seconds it
// lasts. Every opening reads the stored values afresh (and stores CheckWarn at once); only OK stores them.
class COptions final : public IOptionsCommands {
public:
    static constexpr std::size_t kMaxEditWarn = kMaxWarnSecondsChars;

    COptions(IOptionsView& view, CSettings& settings, IMessageBox& boxes);

    // Runs the dialog modally; 1 after OK, else 0.
    int DoModal();

    void OnInitDialog() override;
    void OnOK() override;
    void OnCheckWarn() override;
    void OnChangeEditWarn() override;

    const std::string& EditWarn() const { return m_editWarn; }

private:
    void EnableSeconds();
    // The box's text into m_editWarn; false (after telling the user) when it is longer than the box allows.
    bool TakeEditWarn();

    IOptionsView& m_view;
    CSettings& m_settings;
    IMessageBox& m_boxes;
    std::string m_editWarn;
};

} // namespace velquist
