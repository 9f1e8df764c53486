// Loads every dialog template, the menu, the strings, the icon, the version and the manifest from the
// program's own resources (linked into this test as into Velquist.exe) and checks them against the windows'
// contract: ids, classes, texts, places in dialog units, styles and tab order. Runs under Wine.
#include "DialogTexts.h"
#include "VelquistVersion.h"
#include "resource.h"

#include <windows.h>

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// Counts failed checks and decides the exit code. A failure does not end the run, so one run lists
// all that is wrong.
int g_failures = 0;

void Check(bool ok, const std::string& what)
{
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

std::string Utf8(const wchar_t* text)
{
    // With -1 as the length the count includes the terminating zero: "OK" gives 3 bytes, and the
    // resize below cuts them to 2. A failed conversion gives 0 and so an empty string.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string WindowText(HWND window)
{
    // Holds 511 characters and the terminating zero; a longer text would be compared cut off.
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return Utf8(text);
}

std::string ClassName(HWND window)
{
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return Utf8(name);
}

// What one control must look like. A style bit named in neither styles nor absent is not checked.
// An empty text must really be empty, whereas nullptr skips the comparison.
struct Control {
    int id;
    const char* className; // compared without case
    const char* text; // nullptr: not compared
    RECT place; // left, top, width, height in dialog units
    DWORD styles; // bits that must be set
    DWORD absent; // bits that must be clear
};

// What one dialog must look like. The caption is always compared, and an empty one demands an
// empty title; an empty tabOrder leaves the tab order unchecked.
struct Template {
    int id;
    const char* caption;
    SIZE size; // client area in dialog units
    DWORD styles;
    DWORD absent;
    DWORD exStyles;
    std::vector<Control> controls;
    std::vector<int> tabOrder; // from the first tab stop on
};

INT_PTR CALLBACK NoDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // Sets no texts and moves nothing, so the windows show exactly what the template holds. TRUE
    // leaves the first focus to the dialog manager, FALSE leaves every other message to its
    // default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

RECT DialogUnits(HWND dialog, LONG x, LONG y, LONG width, LONG height)
{
    // MapDialogRect converts edges, not sizes, and scales by the dialog's own font, so it needs
    // the dialog itself. Place {7, 7, 56, 100} goes in as the edges 7, 7, 63, 107 and comes back
    // in pixels.
    RECT rect {x, y, x + width, y + height};
    ::MapDialogRect(dialog, &rect);
    return rect;
}

bool Near(LONG a, LONG b)
{
    // One pixel either way passes: 100 matches 99 and 101, but not 102.
    return a - b <= 1 && b - a <= 1; // rounding of dialog units
}

void CheckTemplate(const Template& expected)
{
    // Creates the dialog from its template and compares the live window. The common control
    // classes must be registered first, as wmain does, or a template with a date picker or a
    // progress bar cannot be created.
    const std::string name = "dialog " + std::to_string(expected.id);
    HWND dialog
        = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(expected.id), nullptr, &NoDialogProc, 0);
    Check(dialog != nullptr, name + " is created");
    if (dialog == nullptr) {
        return;
    }
    Check(WindowText(dialog) == expected.caption, name + " caption '" + WindowText(dialog) + "'");
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    // All wanted bits must be set, which matters for WS_CAPTION: it is WS_BORDER and WS_DLGFRAME
    // together. In the line below, a single one of the unwanted bits is enough to fail.
    Check((style & expected.styles) == expected.styles, name + " styles");
    Check((style & expected.absent) == 0, name + " has no caption bar, system menu or minimise box it should not");
    Check((exStyle & expected.exStyles) == expected.exStyles, name + " extended styles");

    RECT client {};
    ::GetClientRect(dialog, &client);
    // A client area starts at 0, 0, so its right and bottom edges are its width and height and can
    // be compared directly.
    const RECT size = DialogUnits(dialog, 0, 0, expected.size.cx, expected.size.cy);
    Check(Near(client.right, size.right) && Near(client.bottom, size.bottom), name + " client size");

    for (const Control& control : expected.controls) {
        const std::string what = name + " control " + std::to_string(control.id);
        HWND item = ::GetDlgItem(dialog, control.id);
        Check(item != nullptr, what + " exists");
        // The remaining checks need the window, so a missing control counts as one failure and the
        // next control follows.
        if (item == nullptr) {
            continue;
        }
        // Window class names ignore case, and a system control may report another spelling than
        // the table's.
        Check(_stricmp(ClassName(item).c_str(), control.className) == 0, what + " class " + ClassName(item));
        if (control.text != nullptr) {
            Check(WindowText(item) == control.text, what + " text '" + WindowText(item) + "'");
        }
        // GetWindowRect answers in screen coordinates. Mapping both corners into the dialog's
        // client area gives the same origin as the wanted place has.
        RECT place {};
        ::GetWindowRect(item, &place);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        // The last two fields of place hold width and height; DialogUnits turns them into edges.
        const RECT want
            = DialogUnits(dialog, control.place.left, control.place.top, control.place.right, control.place.bottom);
        // A drop-down list's height in the template is its open list's; closed, it is one line.
        const bool dropDown = _stricmp(control.className, "ComboBox") == 0;
        // Left, top and right edges count for every control; only the bottom edge is let off for a
        // drop-down list.
        Check(Near(place.left, want.left) && Near(place.top, want.top) && Near(place.right, want.right)
                  && (dropDown || Near(place.bottom, want.bottom)),
              what + " place");
        const auto itemStyle = static_cast<DWORD>(::GetWindowLongPtrW(item, GWL_STYLE));
        Check((itemStyle & control.styles) == control.styles, what + " styles");
        Check((itemStyle & control.absent) == 0, what + " has no style it should not");
    }

    if (!expected.tabOrder.empty()) {
        // Walks one step for each listed stop and must end where it began. With four stops, steps
        // 1 to 3 check the second to the fourth, and step 4 wraps (4 % 4 = 0) back to the first. A
        // stop that is not listed would shift the walk and fail it.
        HWND item = ::GetDlgItem(dialog, expected.tabOrder.front());
        for (std::size_t i = 1; i <= expected.tabOrder.size(); ++i) {
            item = ::GetNextDlgTabItem(dialog, item, FALSE);
            const int want = expected.tabOrder[i % expected.tabOrder.size()];
            Check(::GetDlgCtrlID(item) == want,
                  name + " tab stop " + std::to_string(i) + " is " + std::to_string(::GetDlgCtrlID(item)) + ", wanted "
                      + std::to_string(want));
        }
    }
    ::DestroyWindow(dialog);
}

void CheckMenu()
{
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINMENU));
    Check(menu != nullptr, "menu 135 loads");
    if (menu == nullptr) {
        return;
    }
    // One expected entry, found by the position of its popup in the menu bar (0 Help, 1 Tools) and
    // its own position in that popup.
    struct Item {
        int popup;
        int position;
        UINT id; // 0: separator
        const char* text;
    };
    const Item items[] = {
        {0, 0, ID_HELP_DOCUMENT, "Help Document"},
        {0, 1, ID_HELP_DONATE, "Donate"},
        {0, 2, ID_HELP_BUG_REPORT, "Send Bug Report"},
        {0, 3, ID_HELP_FEATURE_REQUEST, "Send Feature Request"},
        {0, 4, 0, ""},
        {0, 5, ID_HELP_ABOUT, "About Velquist"},
        {1, 0, ID_TOOLS_OPTIONS, "Options"},
    };
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
    Check(Utf8(text) == "Help", "first popup is Help");
    ::GetMenuStringW(menu, 1, text, 128, MF_BYPOSITION);
    Check(Utf8(text) == "Tools", "second popup is Tools");
    // The table below finds missing or changed entries; this count and the two at the end find
    // extra ones.
    Check(::GetMenuItemCount(menu) == 2, "two popups");
    for (const Item& item : items) {
        // The popup belongs to the menu and is freed with it, so it needs no call of its own.
        HMENU popup = ::GetSubMenu(menu, item.popup);
        const std::string what = "menu item " + std::to_string(item.popup) + "." + std::to_string(item.position);
        // A separator has no command or text to compare, only its state.
        if (item.id == 0) {
            Check((::GetMenuState(popup, static_cast<UINT>(item.position), MF_BYPOSITION) & MF_SEPARATOR) != 0,
                  what + " is a separator");
            continue;
        }
        Check(::GetMenuItemID(popup, item.position) == item.id, what + " id");
        // Cleared so that a failed read shows as an empty text and not as the previous entry's.
        text[0] = L'\0';
        ::GetMenuStringW(popup, static_cast<UINT>(item.position), text, 128, MF_BYPOSITION);
        Check(Utf8(text) == item.text, what + " text '" + Utf8(text) + "'");
    }
    Check(::GetMenuItemCount(::GetSubMenu(menu, 0)) == 6, "Help has six items");
    Check(::GetMenuItemCount(::GetSubMenu(menu, 1)) == 1, "Tools has one item");
    ::DestroyMenu(menu);
}

void CheckStringsIconVersionManifest()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    wchar_t text[128] = {};
    ::LoadStringW(instance, IDS_ABOUTBOX, text, 128);
    Check(Utf8(text) == "&About Velquist...", "string 101");
    ::LoadStringW(instance, IDS_SOCKETS_INIT_FAILED, text, 128);
    Check(Utf8(text) == "Windows sockets initialization failed.", "string 103");

    // The icon group lists ten images, 16 to 256 pixels (256 is written as 0).
    HRSRC group = ::FindResourceW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    Check(group != nullptr, "icon 128");
    if (group != nullptr) {
        // The resource is memory of the loaded program: it is read in place and not freed.
        const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, group)));
        // The directory starts with three 16-bit fields, low byte first, and the count is the
        // third. Bytes 10 and 0 give 10.
        const int count = data[4] | (data[5] << 8);
        Check(count == 10, "icon 128 holds ten images, not " + std::to_string(count));
        std::vector<int> widths;
        for (int i = 0; i < count; ++i) {
            // Entries of 14 bytes follow the 6-byte header, each beginning with its width: the
            // third one starts at 6 + 2 * 14 = 34.
            const int width = data[6 + i * 14];
            widths.push_back(width == 0 ? 256 : width);
        }
        // Compares the order too, so the images must be listed from small to large.
        Check(widths == std::vector<int> {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}, "icon sizes 16 to 256");
    }
    // The directory only lists the images; this loads one.
    HICON large = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 256, 256, 0));
    Check(large != nullptr, "the 256-pixel image loads");

    // The version is read from the running program's file by its path, not through the module
    // handle as the other resources are.
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // A size of 0 means there is no version resource. The vector is then empty, the check fails,
    // and the query below is skipped.
    std::vector<BYTE> info(::GetFileVersionInfoSizeW(path, &ignored));
    Check(!info.empty() && ::GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()),
          "version resource");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query gives back a pointer into info, so info has to live as long as fixed is used.
    if (!info.empty() && ::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
        // The macro expands to the four numbers separated by commas. The high pair is in the MS
        // field and the low pair in LS: 1,0,0,7 is stored as 1 and 0, then 0 and 7.
        const WORD want[] = {VELQUIST_FILEVERSION};
        Check(HIWORD(fixed->dwFileVersionMS) == want[0] && LOWORD(fixed->dwFileVersionMS) == want[1]
                  && HIWORD(fixed->dwFileVersionLS) == want[2] && LOWORD(fixed->dwFileVersionLS) == want[3],
              "file version is the build's");
        Check(fixed->dwProductVersionMS == fixed->dwFileVersionMS
                  && fixed->dwProductVersionLS == fixed->dwFileVersionLS,
              "product version equals the file version");
    }

    HRSRC manifest = ::FindResourceW(instance, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    Check(manifest != nullptr, "manifest");
    if (manifest != nullptr) {
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(instance, manifest)));
        // The manifest has no terminating zero of its own, so the length has to come from the
        // resource.
        const std::string xml(data, ::SizeofResource(instance, manifest));
        // Looks only for these pieces of text, wherever they stand in the XML. "<dpiAware" is left
        // open so that attributes may follow the name.
        for (const char* part : {"level=\"asInvoker\"", "Microsoft.Windows.Common-Controls", "<dpiAware",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
            Check(xml.find(part) != std::string::npos, std::string("manifest holds ") + part);
        }
    }
}

// The dialogs set their texts from the program's text table when they open; the templates' English is the
// table's, so that a template shows what its dialog will. Controls whose template text is empty are filled in at
// run time only. A menu popup's access key is the table's alone.
void CheckTemplatesAgainstTextTable()
{
    using velquist::ControlText;
    // Copies the entry into a string, so the comparisons below go by content and not by pointer.
    const auto english = [](velquist::TextId id) { return std::string(velquist::TextEntryOf(id).english); };
    struct Listed {
        int dialog;
        std::span<const ControlText> texts;
    };
    // Each dialog with the table its texts come from. The countdown window is not among them; its
    // template is checked by CheckTemplate alone.
    const Listed lists[] = {
        {IDD_VELQUIST_DIALOG, velquist::kMainWindowTexts},
        {IDD_ABOUTBOX, velquist::kAboutTexts},
        {IDD_OPTIONS, velquist::kOptionsTexts},
        {IDD_UPDATE_PROGRESS, velquist::kUpdateProgressTexts},
        {IDD_INSTALL_SAVE, velquist::kInstallSaveTexts},
        {IDD_PROXY_AUTHENTICATE, velquist::kProxyAuthenticateTexts},
    };
    for (const Listed& listed : lists) {
        HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(listed.dialog), nullptr,
                                           &NoDialogProc, 0);
        Check(dialog != nullptr, "dialog " + std::to_string(listed.dialog) + " is created for its texts");
        if (dialog == nullptr) {
            continue;
        }
        for (const ControlText& control : listed.texts) {
            // Names the table key, so a failure points at the entry as well as the dialog.
            const std::string what = "dialog " + std::to_string(listed.dialog) + " text of "
                + std::string(velquist::TextEntryOf(control.text).key);
            // kCaptionText is no control id: it stands for the dialog's own title.
            HWND item = control.id == velquist::kCaptionText ? dialog : ::GetDlgItem(dialog, control.id);
            Check(item != nullptr, what + ": the control exists");
            // A missing control yields an empty text, which passes the next check, so it is
            // reported once and not twice.
            const std::string shown = item != nullptr ? WindowText(item) : std::string();
            Check(shown.empty() || shown == english(control.text), what + " is '" + shown + "' in the template");
        }
        ::DestroyWindow(dialog);
    }

    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINMENU));
    wchar_t text[128] = {};
    // Popups have no command id, so they are matched by position: the table must list them in the
    // order of the menu bar.
    int position = 0;
    for (const velquist::TextId popup : velquist::kMainMenuPopupTexts) {
        ::GetMenuStringW(menu, static_cast<UINT>(position++), text, 128, MF_BYPOSITION);
        std::string want = english(popup);
        // The menu resource has the bare word, so an entry like "&Help" is compared as "Help".
        // Each popup entry must contain an '&': without one, find gives npos and erase throws.
        want.erase(want.find('&'), 1);
        Check(Utf8(text) == want, "menu popup " + want);
    }
    // Commands are found by id at any depth of the menu, so their order in the table does not
    // matter. Their access keys are not stripped: a command's text must match the table exactly.
    for (const ControlText& command : velquist::kMainMenuTexts) {
        ::GetMenuStringW(menu, static_cast<UINT>(command.id), text, 128, MF_BYCOMMAND);
        Check(Utf8(text) == english(command.text), "menu command " + english(command.text));
    }
    ::DestroyMenu(menu);
    ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 128);
    // This string and the next are also compared with literals in CheckStringsIconVersionManifest,
    // so a new wording has to be changed in the resource, the text table and there.
    Check(Utf8(text) == english(velquist::TextId::SystemMenuAbout), "string 101 is the table's");
    ::LoadStringW(::GetModuleHandleW(nullptr), IDS_SOCKETS_INIT_FAILED, text, 128);
    Check(Utf8(text) == english(velquist::TextId::SocketsFailed), "string 103 is the table's");
}

// No style bits, for the places in the table where nothing is demanded or forbidden.
constexpr DWORD kNone = 0;

} // namespace

int wmain()
{
    // Comes before any template is loaded: the date pickers and the progress bar are common
    // controls, and a dialog that holds an unregistered class is not created.
    INITCOMMONCONTROLSEX controls {sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    // The contract itself, in the field order of Template and Control. A change to a template has
    // to be repeated here. Tab order follows the order of the controls in the template and not
    // their places: in the main window the date picker comes last, though it stands left of the
    // time picker.
    const std::vector<Template> templates = {
        {IDD_VELQUIST_DIALOG,
         "Velquist",
         {376, 42},
         WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
         kNone,
         WS_EX_APPWINDOW,
         {
             {IDC_ACTION,
              "ComboBox",
              nullptr,
              {7, 7, 56, 100},
              CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP,
              kNone},
             {IDC_START_TIMER, "Button", "&Start Timer", {265, 7, 50, 14}, kNone, WS_TABSTOP},
             {IDC_TIME_PICKER,
              "SysDateTimePick32",
              nullptr,
              {199, 7, 64, 14},
              WS_TABSTOP | DTS_TIMEFORMAT | DTS_RIGHTALIGN,
              kNone},
             {IDC_STATUS, "Static", "Static", {7, 25, 362, 10}, WS_GROUP, WS_TABSTOP},
             {IDC_STOP_TIMER, "Button", "Stop Timer", {319, 7, 50, 14}, WS_TABSTOP, kNone},
             {IDC_DATE_PICKER,
              "SysDateTimePick32",
              nullptr,
              {67, 7, 129, 14},
              WS_TABSTOP | DTS_LONGDATEFORMAT | DTS_RIGHTALIGN,
              kNone},
         },
         {IDC_ACTION, IDC_TIME_PICKER, IDC_STOP_TIMER, IDC_DATE_PICKER}},
        {IDD_ABOUTBOX,
         "About Velquist",
         {206, 62},
         WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         WS_MINIMIZEBOX,
         kNone,
         {
             {IDC_VERSION_TEXT, "Static", nullptr, {42, 14, 114, 8}, SS_NOPREFIX, kNone},
             {IDOK, "Button", "OK", {149, 41, 50, 14}, BS_DEFPUSHBUTTON, kNone},
         },
         {}},
        {IDD_UPDATE_PROGRESS,
         "",
         {155, 67},
         DS_MODALFRAME,
         WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
         kNone,
         {
             {IDC_PROGRESS_STATUS, "Static", "Checking for an update", {15, 6, 132, 10}, kNone, kNone},
             {IDC_PROGRESS_LABEL, "Static", "Progress:", {8, 20, 32, 8}, kNone, kNone},
             {IDC_PROGRESS, "msctls_progress32", nullptr, {8, 29, 141, 11}, PBS_SMOOTH, kNone},
             {IDC_HIDE, "Button", "&Hide", {8, 45, 50, 14}, kNone, WS_VISIBLE},
             {IDCANCEL, "Button", "Cancel", {99, 45, 50, 14}, WS_VISIBLE, kNone},
         },
         {}},
        {IDD_INSTALL_SAVE,
         "",
         {159, 67},
         DS_MODALFRAME,
         WS_CAPTION | WS_SYSMENU,
         WS_EX_CLIENTEDGE,
         {
             {IDOK, "Button", "&Install", {12, 49, 50, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON, kNone},
             {IDCANCEL, "Button", "&Save As", {100, 49, 50, 14}, WS_TABSTOP, kNone},
             {IDC_INSTALL_SAVE_TEXT, "Static", "Update Retrieved", {8, 7, 143, 41}, SS_CENTER | WS_GROUP, kNone},
         },
         {IDOK, IDCANCEL}},
        {IDD_PROXY_AUTHENTICATE,
         "Proxy authentication required",
         {195, 105},
         WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         kNone,
         kNone,
         {
             {IDC_PROXY_USERNAME, "Edit", "", {69, 37, 113, 14}, WS_TABSTOP | ES_AUTOHSCROLL, ES_PASSWORD},
             {IDC_PROXY_PASSWORD, "Edit", "", {69, 52, 113, 14}, WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kNone},
             {IDOK, "Button", "OK", {132, 81, 50, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON, kNone},
             {IDC_PROXY_CANCEL, "Button", "Cancel", {9, 82, 50, 14}, WS_TABSTOP, kNone},
         },
         {IDC_PROXY_USERNAME, IDC_PROXY_PASSWORD, IDOK, IDC_PROXY_CANCEL}},
        {IDD_OPTIONS,
         "Velquist Options",
         {250, 124},
         WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         WS_MINIMIZEBOX,
         kNone,
         {
             {IDOK, "Button", "OK", {100, 105, 50, 14}, BS_DEFPUSHBUTTON, kNone},
             {IDC_CHECK_WARN, "Button", "Warn before shutdown", {14, 22, 86, 13}, BS_AUTOCHECKBOX, kNone},
             {IDC_EDIT_WARN, "Edit", "", {14, 36, 23, 15}, ES_CENTER | ES_AUTOHSCROLL | WS_DISABLED, kNone},
             {IDC_SECONDS_LABEL, "Static", "Seconds", {40, 40, 36, 8}, WS_DISABLED, kNone},
             {IDC_CHECK_KEEP_AWAKE, "Button", "", {14, 56, 222, 12}, BS_AUTOCHECKBOX | WS_TABSTOP, kNone},
             {IDC_CHECK_SHOW_COUNTDOWN, "Button", "", {14, 70, 222, 12}, BS_AUTOCHECKBOX | WS_TABSTOP, kNone},
             {IDC_CHECK_CLOSE_PROGRAMS, "Button", "", {14, 84, 222, 12}, BS_AUTOCHECKBOX | WS_TABSTOP, kNone},
         },
         {}},
        {IDD_COUNTDOWN,
         "",
         {200, 46},
         WS_CAPTION | WS_POPUP,
         WS_SYSMENU,
         WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
         {
             {IDC_COUNTDOWN_TEXT, "Static", "", {7, 7, 186, 12}, SS_CENTER, kNone},
             {IDC_COUNTDOWN_ABORT, "Button", "", {7, 25, 58, 14}, kNone, kNone},
             {IDC_COUNTDOWN_POSTPONE, "Button", "", {71, 25, 46, 14}, kNone, kNone},
             {IDC_COUNTDOWN_POSTPONE_MENU, "Button", "...", {117, 25, 12, 14}, kNone, kNone},
             {IDC_COUNTDOWN_POWER_NOW, "Button", "", {135, 25, 58, 14}, kNone, kNone},
         },
         {}},
    };
    for (const Template& expected : templates) {
        CheckTemplate(expected);
    }
    // The proxy prompt's long text keeps its two blanks after the comma.
    {
        // A second instance of the dialog, since CheckTemplate has already destroyed the one it
        // made.
        HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROXY_AUTHENTICATE),
                                           nullptr, &NoDialogProc, 0);
        bool found = false;
        // Looks through all direct children by text, so the label needs no id of its own here. If
        // the dialog was not created there are no children, and the check fails.
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Once true it stays true, so later children cannot undo a match.
            found = found
                || WindowText(child)
                    == "Your proxy server has requested authentication,  or has found your credentials "
                       "invalid. Please enter the username and password below for your proxy server.";
        }
        Check(found, "the proxy prompt's explanation");
        ::DestroyWindow(dialog);
    }
    CheckMenu();
    CheckStringsIconVersionManifest();
    CheckTemplatesAgainstTextTable();

    std::printf("%s: %d failure(s)\n", g_failures == 0 ? "PASS" : "FAIL", g_failures);
    // The exit code is 1 for any number of failures, so it cannot wrap round to 0; the count
    // itself is in the last line printed.
    return g_failures == 0 ? 0 : 1;
}
