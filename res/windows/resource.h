// Resource ids shared by Velquist.rc and the Win32 front end.
#pragma once

// Dialog templates
#define IDD_ABOUTBOX 100
#define IDD_VELQUIST_DIALOG 102
#define IDD_UPDATE_PROGRESS 133
#define IDD_INSTALL_SAVE 134
#define IDD_PROXY_AUTHENTICATE 135
#define IDD_OPTIONS 136
#define IDD_COUNTDOWN 137

// Menu of the main window (a menu, not the dialog of the same number)
#define IDR_MAINMENU 135

// Icon: ten images, 16 to 256 pixels
#define IDR_MAINFRAME 128

// String table
#define IDS_ABOUTBOX 101
#define IDS_SOCKETS_INIT_FAILED 103

// The About item of the main window's system menu; a system command, so its low four bits stay clear.
#define IDM_ABOUTBOX 0x0010

// Controls of the main window
#define IDC_START_TIMER 1000
#define IDC_TIME_PICKER 1001
#define IDC_DATE_PICKER 1002
#define IDC_STOP_TIMER 1003
#define IDC_STATUS 1009
#define IDC_ACTION 1035

// About box
#define IDC_VERSION_TEXT 1000
#define IDC_ABOUT_COPYRIGHT 1001

// Options
#define IDC_CHECK_WARN 1004
#define IDC_EDIT_WARN 1005
#define IDC_SECONDS_LABEL 1006
#define IDC_CHECK_KEEP_AWAKE 1007
#define IDC_CHECK_SHOW_COUNTDOWN 1008
#define IDC_CHECK_CLOSE_PROGRAMS 1036

// The countdown window.
#define IDC_COUNTDOWN_TEXT 1030
#define IDC_COUNTDOWN_ABORT 1031
#define IDC_COUNTDOWN_POSTPONE 1032
#define IDC_COUNTDOWN_POWER_NOW 1033
#define IDC_COUNTDOWN_POSTPONE_MENU 1034
// The postpone menu's commands: this base plus the minutes.
#define ID_POSTPONE_BASE 33000

// Update progress (the status line is 1009, Cancel is IDCANCEL)
#define IDC_PROGRESS 1003
#define IDC_PROGRESS_STATUS 1009
#define IDC_PROGRESS_LABEL 1021
#define IDC_HIDE 1022

// Install or Save As (the buttons are IDOK and IDCANCEL)
#define IDC_INSTALL_SAVE_TEXT 1009

// Proxy credentials (OK is IDOK)
#define IDC_PROXY_USERNAME 1023
#define IDC_PROXY_PASSWORD 1024
#define IDC_PROXY_CANCEL 1204
#define IDC_PROXY_EXPLANATION 1025
#define IDC_PROXY_USERNAME_LABEL 1026
#define IDC_PROXY_PASSWORD_LABEL 1027

// Menu commands
#define ID_HELP_DOCUMENT 32771
#define ID_HELP_DONATE 32772
#define ID_HELP_ABOUT 32773
#define ID_HELP_BUG_REPORT 32774
#define ID_HELP_FEATURE_REQUEST 32775
#define ID_TOOLS_OPTIONS 32776

// The notification-area icon and its two callback messages (before and after the first balloon)
#define ID_TRAYICON 32800
#define WM_TRAYNOTIFY (WM_USER + 1)
#define WM_BALLOONNOTIFY (WM_APP + 5)

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
