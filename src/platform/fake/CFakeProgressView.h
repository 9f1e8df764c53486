#pragma once

#include "update/CUpdateProgress.h"
#include "views/IProgressView.h"

#include <functional>
#include <string>
#include <vector>

namespace velquist {

// The progress dialog's window as plain values. RunModal opens it (OnInitDialog) and, unless the opening
// ended it, runs m_whileOpen, in which a test acts as the user and the retrieval (through Progress()).
class CFakeProgressView final : public IProgressView {
public:
    int RunModal(IProgressCommands& progress) override
    {
        m_pProgress = &progress;
        m_endings.clear();
        progress.OnInitDialog();
        if (m_endings.empty() && m_whileOpen) {
            m_whileOpen(*this);
        }
        m_pProgress = nullptr;
        return m_endings.empty() ? 0 : m_endings.front();
    }
    void EndDialog(int result) override { m_endings.push_back(result); }
    void SetTitle(const std::string& title) override { m_title = title; }
    void SetStatusText(const std::string& text) override { m_statusText = text; }
    void SetProgressRange(int maximum) override { m_range = maximum; }
    void SetProgressPos(int position) override { m_positions.push_back(position); }
    void ShowWindow(bool shown) override { m_shows.push_back(shown); }
    void ShowHideButton() override { m_hideShown = true; }
    void DisableHideButton() override { m_hideEnabled = false; }

    // The dialog's logic, which the fake knows to be the core's CUpdateProgress.
    CUpdateProgress& Progress() { return static_cast<CUpdateProgress&>(*m_pProgress); }

    std::function<void(CFakeProgressView&)> m_whileOpen;
    std::vector<int> m_endings; // every EndDialog of the last run
    std::string m_title;
    std::string m_statusText;
    int m_range = 0;
    std::vector<int> m_positions;
    std::vector<bool> m_shows; // ShowWindow's arguments, in order
    bool m_hideShown = false;
    bool m_hideEnabled = true;

private:
    IProgressCommands* m_pProgress = nullptr;
};

} // namespace velquist
