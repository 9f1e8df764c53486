#pragma once

#include "base/Texts.h"
#include "resource.h"

#include <windows.h> // IDOK, IDCANCEL

namespace velquist {

// Which text of the core's table each control of a dialog template shows. The templates keep their English,
// which these lists replace when a dialog opens, so that a translation reaches every control.
struct ControlText {
    int id; // a control of the template, or kCaptionText for the dialog's own title
    TextId text;
};

inline constexpr int kCaptionText = 0;

inline constexpr ControlText kMainWindowTexts[] = {
    {IDC_START_TIMER, TextId::MainStartTimer},
    {IDC_STOP_TIMER, TextId::MainStopTimer},
    {IDC_STATUS, TextId::MainStatusPlaceholder},
};

// The main window's menu: its two popups by position, then its commands.
inline constexpr TextId kMainMenuPopupTexts[] = {TextId::MenuHelp, TextId::MenuTools};
inline constexpr ControlText kMainMenuTexts[] = {
    {ID_HELP_DOCUMENT, TextId::MenuHelpDocument}, {ID_HELP_DONATE, TextId::MenuDonate},
    {ID_HELP_BUG_REPORT, TextId::MenuBugReport},  {ID_HELP_FEATURE_REQUEST, TextId::MenuFeatureRequest},
    {ID_HELP_ABOUT, TextId::MenuAbout},           {ID_TOOLS_OPTIONS, TextId::MenuOptions},
};

inline constexpr ControlText kAboutTexts[] = {
    {kCaptionText, TextId::AboutTitle},
    {IDC_ABOUT_COPYRIGHT, TextId::AboutCopyright},
    {IDOK, TextId::AboutOk},
};

inline constexpr ControlText kOptionsTexts[] = {
    {kCaptionText, TextId::OptionsTitle},
    {IDOK, TextId::OptionsOk},
    {IDC_CHECK_WARN, TextId::OptionsWarn},
    {IDC_SECONDS_LABEL, TextId::OptionsSeconds},
    {IDC_CHECK_KEEP_AWAKE, TextId::OptionsKeepAwake},
    {IDC_CHECK_SHOW_COUNTDOWN, TextId::OptionsShowCountdown},
    {IDC_CHECK_CLOSE_PROGRAMS, TextId::OptionsClosePrograms},
};

inline constexpr ControlText kUpdateProgressTexts[] = {
    {IDC_PROGRESS_STATUS, TextId::ProgressChecking},
    {IDC_PROGRESS_LABEL, TextId::ProgressLabel},
    {IDC_HIDE, TextId::ProgressHide},
    {IDCANCEL, TextId::ProgressCancel},
};

inline constexpr ControlText kInstallSaveTexts[] = {
    {IDOK, TextId::InstallSaveInstall},
    {IDCANCEL, TextId::InstallSaveSaveAs},
    {IDC_INSTALL_SAVE_TEXT, TextId::InstallSaveRetrieved},
};

inline constexpr ControlText kProxyAuthenticateTexts[] = {
    {kCaptionText, TextId::ProxyTitle},
    {IDC_PROXY_EXPLANATION, TextId::ProxyExplanation},
    {IDC_PROXY_USERNAME_LABEL, TextId::ProxyUsername},
    {IDC_PROXY_PASSWORD_LABEL, TextId::ProxyPassword},
    {IDOK, TextId::ProxyOk},
    {IDC_PROXY_CANCEL, TextId::ProxyCancel},
};

} // namespace velquist
