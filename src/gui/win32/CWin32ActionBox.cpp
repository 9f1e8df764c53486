/*
 * Keeps a drop-down list of power actions in which unavailable ones are drawn grey and refused.
 * The position in kAllActions ties everything together: it is the list index, the index into
 * m_available and m_reasons, and the value of m_lastIndex. The setters work before the window
 * exists by recording their state, which Attach then applies to the box and its tooltip.
 * Afterwards the dialog passes drawing requests to DrawItem and notifications to OnNotify.
 */
#include "CWin32ActionBox.h"

#include "platform/windows/WinText.h"
#include "resource.h"
#include "schedule/ActionTexts.h"

#include <commctrl.h>

namespace velquist {

namespace {

// An action that is not in kAllActions gives 0, so callers always get a valid index, but it is
// that of the first entry.
int IndexOf(PowerAction action)
{
    for (std::size_t i = 0; i < kAllActions.size(); ++i) {
        if (kAllActions[i] == action) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace

CWin32ActionBox::~CWin32ActionBox()
{
    if (m_hTooltip != nullptr) {
        ::DestroyWindow(m_hTooltip);
    }
}

// Call it once, since each call adds the entries again. If the dialog has no such box, m_hBox
// stays null and the other methods only record state.
void CWin32ActionBox::Attach(HWND dialog)
{
    m_hBox = ::GetDlgItem(dialog, IDC_ACTION);
    if (m_hBox == nullptr) {
        return;
    }
    // The entries must stay in the order of kAllActions, because an index read from the box is
    // used directly on the arrays.
    for (const PowerAction action : kAllActions) {
        ::SendMessageW(m_hBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(ActionLabel(action)).c_str()));
    }
    ::SendMessageW(m_hBox, CB_SETCURSEL, static_cast<WPARAM>(m_lastIndex), 0);
    m_hTooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (m_hTooltip != nullptr) {
        TOOLINFOW tool {};
        tool.cbSize = sizeof tool;
        // uId holds the box's window handle instead of a number, and the tooltip subclasses the
        // box to see the mouse itself, so the dialog need not relay messages. The maximum width
        // set below also lets the text break into several lines.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(m_hBox);
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(m_hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(m_hTooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    UpdateTooltip(); // the reasons the core gave before the window was there
}

bool CWin32ActionBox::DrawItem(const DRAWITEMSTRUCT& item) const
{
    if (item.hwndItem != m_hBox || m_hBox == nullptr) {
        return false;
    }
    // An empty box is drawn with item id -1 as an int; it counts as available here and gets a
    // background but no text.
    const int index = static_cast<int>(item.itemID);
    const bool available = index < 0 || index >= static_cast<int>(m_available.size()) || m_available[index];
    // A greyed entry is never highlighted, even under the cursor, so it does not look as if it
    // could be chosen.
    const bool selected = (item.itemState & ODS_SELECTED) != 0 && available;
    const bool boxDisabled = (item.itemState & ODS_DISABLED) != 0;
    ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (index >= 0 && index < static_cast<int>(kAllActions.size())) {
        ::SetBkMode(item.hDC, TRANSPARENT);
        ::SetTextColor(item.hDC,
                       ::GetSysColor(!available || boxDisabled ? COLOR_GRAYTEXT
                                         : selected            ? COLOR_HIGHLIGHTTEXT
                                                               : COLOR_WINDOWTEXT));
        RECT text = item.rcItem;
        text.left += 2;
        const std::wstring label = Widen(ActionLabel(kAllActions[static_cast<std::size_t>(index)]));
        ::DrawTextW(item.hDC, label.c_str(), static_cast<int>(label.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        ::DrawFocusRect(item.hDC, &item.rcItem);
    }
    return true;
}

// Accepts a new choice or puts the old one back. With entry 2 selected, picking a greyed entry 4
// sets the box to 2 again and returns false, while picking an available entry 3 stores 3 and
// returns true. CB_SETCURSEL sends no CBN_SELCHANGE, so the correction does not come back here.
bool CWin32ActionBox::OnNotify(int code)
{
    if (m_hBox == nullptr || code != CBN_SELCHANGE) {
        return false;
    }
    const int index = static_cast<int>(::SendMessageW(m_hBox, CB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(m_available.size()) || !m_available[index]) {
        ::SendMessageW(m_hBox, CB_SETCURSEL, static_cast<WPARAM>(m_lastIndex), 0);
        return false;
    }
    // Picking the current entry again is not a change, so nothing is forwarded.
    if (index == m_lastIndex) {
        return false;
    }
    m_lastIndex = index;
    return true;
}

PowerAction CWin32ActionBox::SelectedAction() const
{
    return kAllActions[static_cast<std::size_t>(m_lastIndex)];
}

void CWin32ActionBox::SelectAction(PowerAction action)
{
    m_lastIndex = IndexOf(action);
    if (m_hBox != nullptr) {
        ::SendMessageW(m_hBox, CB_SETCURSEL, static_cast<WPARAM>(m_lastIndex), 0);
    }
}

// Changes the entry's state but not the selection, even when the action concerned is the selected
// one. The box is repainted because its colours depend on m_available.
void CWin32ActionBox::SetActionAvailable(PowerAction action, bool available, const std::string& reason)
{
    const int index = IndexOf(action);
    m_available[static_cast<std::size_t>(index)] = available;
    m_reasons[static_cast<std::size_t>(index)] = available ? std::string() : reason;
    UpdateTooltip();
    if (m_hBox != nullptr) {
        ::InvalidateRect(m_hBox, nullptr, TRUE);
    }
}

void CWin32ActionBox::EnableActionBox(bool enabled)
{
    if (m_hBox != nullptr) {
        ::EnableWindow(m_hBox, enabled ? TRUE : FALSE);
    }
}

void CWin32ActionBox::UpdateTooltip()
{
    // One line per action that cannot be chosen: "Hibernate: <the system's reason>".
    std::string text;
    for (std::size_t i = 0; i < kAllActions.size(); ++i) {
        if (!m_available[i]) {
            if (!text.empty()) {
                // The break goes before each line but the first, so three greyed actions give
                // three lines and no empty one at the end.
                text += '\n';
            }
            text += ActionLabel(kAllActions[i]);
            if (!m_reasons[i].empty()) {
                text += ": ";
                text += m_reasons[i];
            }
        }
    }
    // The text is kept in a member so that the pointer handed to the tooltip stays valid after
    // this call.
    m_tooltipText = Widen(text);
    if (m_hTooltip == nullptr || m_hBox == nullptr) {
        return;
    }
    TOOLINFOW tool {};
    tool.cbSize = sizeof tool;
    // The parent window and uId together identify the tool, so they must match the pair registered
    // in Attach.
    tool.hwnd = ::GetParent(m_hBox);
    tool.uId = reinterpret_cast<UINT_PTR>(m_hBox);
    tool.lpszText = const_cast<wchar_t*>(m_tooltipText.c_str());
    ::SendMessageW(m_hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(m_hTooltip, TTM_ACTIVATE, text.empty() ? FALSE : TRUE, 0);
}

} // namespace velquist
