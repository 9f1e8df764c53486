#pragma once

#include <string>

namespace velquist {

class CSettings;
class IMessageBox;
class IOptionsView;

// The Options dialog's logic: whether a warning countdown precedes the power-off, and how many seconds it
// lasts. Every opening reads the stored values afresh (and stores CheckWarn at once); only OK stores them.
class COptions final {
public:
    // The seconds box takes at most this many characters.
    static constexpr std::size_t kMaxEditWarn = 3;

    COptions(IOptionsView& view, CSettings& settings, IMessageBox& boxes);

    // Runs the dialog modally; 1 after OK, else 0.
    int DoModal();

    void OnInitDialog();
    void OnOK();
    void OnCheckWarn();
    void OnChangeEditWarn();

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
