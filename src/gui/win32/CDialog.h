#pragma once

#include "DialogTexts.h"

#include <windows.h>

#include <span>
#include <string>

namespace velquist {

// Runs a dialog template of the program's resources, modal or modeless, and hands the template's messages
// to member functions of a derived class. The object outlives its window; one object runs one window at a time.
class CDialog {
public:
    explicit CDialog(int templateId);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the template modally over owner: the value passed to EndDialog, -1 when it cannot be created.
    INT_PTR DoModal(HWND owner = nullptr);
    // Creates the template as a modeless window (the countdown window); nullptr when it cannot be created. Its
    // keyboard is its own: the program's message loop does not hand it IsDialogMessage.
    HWND Create(HWND owner = nullptr);
    // Ends a modal run with result, or destroys a modeless window.
    void EndDialog(INT_PTR result);

    HWND GetHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const;
    std::string GetItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    // Each listed control's text (and the title, for kCaptionText) from the text table.
    void SetItemTexts(std::span<const ControlText> texts);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);
    // Centres the window over owner, or over the work area when owner is none or hidden.
    void CenterOver(HWND owner);

    static HINSTANCE Instance();

    // The program is ending: every dialog and message box of the GUI thread ends as cancelled, and from now on
    // a modal run returns -1 at once.
    static void EndAllModalLoops();
    static bool IsEnding();

protected:
    // Every message of the window. Returns TRUE when handled, with the result set by SetResult if it has one;
    // the default hands WM_INITDIALOG to OnInitDialog and WM_COMMAND to OnCommand.
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE lets the dialog manager give the focus to the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Commands of controls, menus and accelerators; the default ends on IDOK and IDCANCEL.
    virtual void OnCommand(int id, int code, HWND control);
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // The window is going away: the last message it receives.
    virtual void OnNcDestroy() { }

    // The value a handled message returns to its sender (DWLP_MSGRESULT).
    void SetResult(LRESULT result);

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int m_templateId;
    HWND m_hWnd = nullptr;
    bool m_bModal = false;
};

} // namespace velquist
