#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace velquist {

// Every text a user sees, once, for both front ends. A text is found by its key (the TextId's name, which
// stays stable: translation catalogs are keyed on it) and belongs to one group, the window or dialog it is
// shown in, so that no two access keys ('&') of one window clash. The English is the program's own, byte for
// byte. Placeholders follow printf: %s and %d, taken in order, or %1$s, %2$d... to reorder them in a
// translation. An entry with a plural form names a count; TextPlural chooses the form.
enum class TextGroup {
    MainWindow, // the window, its menu bar and its action box
    SystemMenu,
    About,
    Options,
    Countdown,
    UpdateProgress,
    InstallSave,
    ProxyAuthenticate,
    Notice, // the tray icon's notice and tip
    Status, // the main window's status line and the message boxes about the schedule
    Update, // the update's messages, captions and questions
    Words, // parts that other texts are built from: actions, months
};

// clang-format off
#define VELQUIST_TEXTS(X) \
    /* The main window and its menus */ \
    X(MainWindow, MainStartTimer, "&Start Timer", "") \
    X(MainWindow, MainStopTimer, "Stop Timer", "") \
    X(MainWindow, MainStatusPlaceholder, "Static", "") \
    X(MainWindow, MenuHelp, "&Help", "") \
    X(MainWindow, MenuHelpDocument, "Help Document", "") \
    X(MainWindow, MenuDonate, "Donate", "") \
    X(MainWindow, MenuBugReport, "Send Bug Report", "") \
    X(MainWindow, MenuFeatureRequest, "Send Feature Request", "") \
    X(MainWindow, MenuAbout, "About Velquist", "") \
    X(MainWindow, MenuTools, "&Tools", "") \
    X(MainWindow, MenuOptions, "Options", "") \
    X(SystemMenu, SystemMenuAbout, "&About Velquist...", "") \
    /* The About box */ \
    X(About, AboutTitle, "About Velquist", "") \
    X(About, AboutVersion, "%s Version %s", "") \
    X(About, AboutCopyright, "Copyright (C) Brellik Software", "") \
    X(About, AboutOk, "OK", "") \
    /* The Options dialog */ \
    X(Options, OptionsTitle, "Velquist Options", "") \
    X(Options, OptionsWarn, "Warn before shutdown", "") \
    X(Options, OptionsSeconds, "Seconds", "") \
    X(Options, OptionsKeepAwake, "Keep the computer awake until the shutdown time", "") \
    X(Options, OptionsShowCountdown, "Show the countdown window", "") \
    X(Options, OptionsClosePrograms, "Close programs without asking (unsaved work may be lost)", "") \
    X(Options, OptionsOk, "OK", "") \
    X(Options, OptionsTooLong, "Enter no more than 3 characters.", "") \
    /* The countdown window; %s is the action's countdown noun or label */ \
    X(Countdown, CountdownTitle, "%s warning", "") \
    X(Countdown, CountdownLine, "%s in %d second", "%s in %d seconds") \
    X(Countdown, CountdownAbort, "Abort", "") \
    X(Countdown, CountdownPostpone, "Postpone", "") \
    X(Countdown, CountdownActNow, "%s now", "") \
    X(Countdown, CountdownMinutes, "%d minute", "%d minutes") \
    X(Countdown, CountdownPowerOffNoun, "Power-off", "") \
    /* The notice and the tray tip */ \
    X(Notice, NoticeText, "%s will be initiated in %d seconds.  Click here to abort", "") \
    X(Notice, NoticeAbort, "Abort", "") \
    X(Notice, NoticePostpone, "Postpone %d minute", "Postpone %d minutes") \
    X(Notice, TipScheduled, "%s at %s (%s)", "") \
    X(Notice, TipHoursLeft, "%d h %s min left", "") \
    X(Notice, TipMinutesLeft, "%d minute left", "%d minutes left") \
    X(Notice, TipDueNow, "due now", "") \
    X(Notice, KeepAwakeReason, "A %s is scheduled for %s", "") \
    /* The status line and the schedule's messages; %s is an action's word from below */ \
    X(Status, StartDateRefused, "Error,  date chosen is earlier than the current date,", "") \
    X(Status, StartDateCaption, "Incorrect Date", "") \
    X(Status, StartTimeRefused, "Error,  time chosen is earlier than the current time,", "") \
    X(Status, StartTimeCaption, "Incorrect Time", "") \
    X(Status, StatusInitial, "Choose the %s date and time then click 'Start Timer'", "") \
    X(Status, StatusScheduled, "%s scheduled for specified time.", "") \
    X(Status, StatusStopped, "%s timer stopped as requested.", "") \
    X(Status, StatusCountdown, "%s in %d seconds...", "") \
    X(Status, StatusAborted, "%s aborted as requested", "") \
    X(Status, StatusRefused, "The system refused to %s.", "") \
    X(Status, StatusAlreadyRequested, "The system has already been asked to %s.", "") \
    X(Status, StatusPostponed, "%s postponed to %s.", "") \
    X(Status, StatusDone, "%s requested at %s.", "") \
    X(Status, StatusBlocked, "%s is blocking %s.", "") \
    X(Status, StatusBlockedBecause, "%s is blocking %s: %s", "") \
    X(Status, MomentOtherDay, "%s on %d %s", "") \
    X(Status, MomentOtherYear, "%s on %d %s %d", "") \
    X(Status, MissedAsleepMessage, "The %s time %s passed while the computer was asleep. Nothing was done.", "") \
    X(Status, MissedClockMessage, "The %s time %s passed when the clock was changed. Nothing was done.", "") \
    X(Status, MissedAsleepStatus, "Missed: the %s time %s passed while the computer was asleep.", "") \
    X(Status, MissedClockStatus, "Missed: the %s time %s passed when the clock was changed.", "") \
    X(Status, ActionUnavailable, "This action is not available on this system.", "") \
    X(Status, ActionNotOffered, "Not available on this system.", "") \
    X(Status, SocketsFailed, "Windows sockets initialization failed.", "") \
    /* The action box's labels, which also begin the texts of every action but Power off */ \
    X(Words, ActionPowerOff, "Power off", "") \
    X(Words, ActionRestart, "Restart", "") \
    X(Words, ActionSleep, "Sleep", "") \
    X(Words, ActionHibernate, "Hibernate", "") \
    X(Words, ActionLogOff, "Log off", "") \
    X(Words, ActionLock, "Lock", "") \
    /* Power off's word at the start of a text */ \
    X(Words, NounShutdown, "Shutdown", "") \
    /* Each action inside a sentence: "Choose the shutdown date...", "A shutdown is scheduled..." */ \
    X(Words, LowerPowerOff, "shutdown", "") \
    X(Words, LowerRestart, "restart", "") \
    X(Words, LowerSleep, "sleep", "") \
    X(Words, LowerHibernate, "hibernate", "") \
    X(Words, LowerLogOff, "log off", "") \
    X(Words, LowerLock, "lock", "") \
    /* "The system refused to ..." */ \
    X(Words, VerbPowerOff, "power off", "") \
    X(Words, VerbRestart, "restart", "") \
    X(Words, VerbSleep, "sleep", "") \
    X(Words, VerbHibernate, "hibernate", "") \
    X(Words, VerbLogOff, "log off", "") \
    X(Words, VerbLock, "lock", "") \
    /* The same in the message box */ \
    X(Words, VerbObjectPowerOff, "power off the computer", "") \
    X(Words, VerbObjectRestart, "restart the computer", "") \
    X(Words, VerbObjectSleep, "put the computer to sleep", "") \
    X(Words, VerbObjectHibernate, "hibernate the computer", "") \
    X(Words, VerbObjectLogOff, "log off the session", "") \
    X(Words, VerbObjectLock, "lock the session", "") \
    /* "Firefox is blocking ..." */ \
    X(Words, BlockedPowerOff, "the power-off", "") \
    X(Words, BlockedRestart, "the restart", "") \
    X(Words, BlockedSleep, "sleep", "") \
    X(Words, BlockedHibernate, "hibernation", "") \
    X(Words, BlockedLogOff, "the log-off", "") \
    X(Words, BlockedLock, "the lock", "") \
    X(Words, MonthJanuary, "January", "") \
    X(Words, MonthFebruary, "February", "") \
    X(Words, MonthMarch, "March", "") \
    X(Words, MonthApril, "April", "") \
    X(Words, MonthMay, "May", "") \
    X(Words, MonthJune, "June", "") \
    X(Words, MonthJuly, "July", "") \
    X(Words, MonthAugust, "August", "") \
    X(Words, MonthSeptember, "September", "") \
    X(Words, MonthOctober, "October", "") \
    X(Words, MonthNovember, "November", "") \
    X(Words, MonthDecember, "December", "") \
    /* The update's progress dialog */ \
    X(UpdateProgress, ProgressChecking, "Checking for an update", "") \
    X(UpdateProgress, ProgressCheckingStatus, "Checking for an update ", "") \
    X(UpdateProgress, ProgressLabel, "Progress:", "") \
    X(UpdateProgress, ProgressHide, "&Hide", "") \
    X(UpdateProgress, ProgressCancel, "Cancel", "") \
    X(UpdateProgress, ProgressTitle, "%s Updater", "") \
    X(UpdateProgress, ProgressFound, "Update found,  Please Wait...", "") \
    X(UpdateProgress, ProgressSaving, "Saving file.....", "") \
    /* The two-button dialog: Install or Save As, and the question before the download */ \
    X(InstallSave, InstallSaveRetrieved, "Update Retrieved", "") \
    X(InstallSave, InstallSaveInstall, "&Install", "") \
    X(InstallSave, InstallSaveSaveAs, "&Save As", "") \
    X(InstallSave, OfferInstall, "Install", "") \
    X(InstallSave, OfferSaveAs, "Save As", "") \
    X(InstallSave, OfferMessage, "%s update retrieved\n\nClick 'Save As' to save a copy.\nClick 'Install' to install the update,\nVelquist will be closed.", "") \
    X(InstallSave, QuestionYes, "Yes", "") \
    X(InstallSave, QuestionNo, "No", "") \
    X(InstallSave, QuestionNewVersion, "A new %s (%s) is available\n\nDo you want to download it now?", "") \
    /* The proxy's credentials */ \
    X(ProxyAuthenticate, ProxyTitle, "Proxy authentication required", "") \
    X(ProxyAuthenticate, ProxyExplanation, "Your proxy server has requested authentication,  or has found your credentials invalid. Please enter the username and password below for your proxy server.", "") \
    X(ProxyAuthenticate, ProxyUsername, "Username:", "") \
    X(ProxyAuthenticate, ProxyPassword, "Password", "") \
    X(ProxyAuthenticate, ProxyOk, "OK", "") \
    X(ProxyAuthenticate, ProxyCancel, "Cancel", "") \
    /* The update's messages and their captions */ \
    X(Update, CaptionError, "Error", "") \
    X(Update, CaptionMemoryError, "Memory Error", "") \
    X(Update, CaptionInstallError, "Error installing file", "") \
    X(Update, UpdateVersionZero, "Error,  Version is zero", "") \
    X(Update, UpdateBadDescriptors, "URL descriptors are not valid, Update cannot continue.", "") \
    X(Update, UpdateRegistryNameNull, "Error, registry name is null", "") \
    X(Update, UpdateNoPrivateFolder, "%s cannot download the update, because it has no private temporary folder to keep it in: the folder is missing, belongs to another user or can be opened by others.\n\nNothing was downloaded.", "") \
    X(Update, UpdateNoMemory, "Error,  could not allocate buffer memory", "") \
    X(Update, UpdateFileNotFound, "Error reading update,  %s file not found.  Please inform %s", "") \
    X(Update, UpdateWrongSize, "Error reading update,  %s filesize not as expected. Please inform %s", "") \
    X(Update, UpdateNotSealed, "The downloaded update could not be kept unchanged for its signature check, so nothing was installed or saved.", "") \
    X(Update, UpdateNotAccepted, "The downloaded %s update was not accepted, because its signature check failed.\n\n%s\n\nNothing was installed or saved, and the downloaded file has been removed.", "") \
    X(Update, UpdateByPackageManager, "%s was installed by the system's package manager; update it there, or save the new build.\n\nYou cannot change the files in %s, so %s cannot replace itself.", "") \
    X(Update, UpdateFileWriteError, "Error opening file for write, check disk space and permissions", "") \
    X(Update, UpdateChangedAfterCheck, "The downloaded update was changed after its signature was checked, so nothing was installed.", "") \
    X(Update, UpdateNotStarted, "The downloaded update could not be started, so nothing was installed.", "") \
    X(Update, UpdateSaveFailed, "Error saving the file.  The error returned was:\n\n%s\n\nPlease choose another location to save the file.", "") \
    X(Update, UpdateSaveTitle, "Select a save path", "") \
    X(Update, UpdateSaveFilterExe, "All Files (*.exe)", "") \
    X(Update, UpdateSaveFilterAll, "All Files (*)", "") \
    X(Update, UpdateProxyCancelled, "Error Proxy credentials request cancelled by user.", "") \
    X(Update, UpdateProxyRefusedTooOften, "The proxy server refused the user name and password three times, so the update was stopped.  Check them with your network administrator.", "") \
    X(Update, UpdateTooLarge, "The file on the server is larger than any update can be.", "") \
    X(Update, InstallFailed, "Error installing file. The error returned was %s\n\nThe downloaded copy was saved to %s", "") \
    X(Update, InstallNoFolder, "No install folder has been recorded.", "") \
    X(Update, InstallFolderNotFull, "The install folder \"%s\" is not a full path.", "") \
    X(Update, InstallNoTempFolder, "The private temporary folder could not be opened.", "") \
    X(Update, InstallSignatureFailed, "The downloaded update was not installed, because its signature check failed.\n\n%s\n\nThe downloaded copy has been removed.", "") \
    X(Update, InstallStillRunning, "%s is still running and could not be ended.", "") \
    X(Update, InstallDone, "Version %s of %s has been installed to %s", "") \
    X(Update, InstallRolledBack, "The new version did not start, so the previous version was put back and started again.", "") \
    X(Update, InstallNotRolledBack, "The new version did not start, and the previous version could not be put back.", "") \
    X(Update, SignatureBadKey, "The update key built into this program is not valid, so no update can be verified.", "") \
    X(Update, SignatureUnreadable, "The update or its signature could not be read.", "") \
    X(Update, SignatureMalformed, "The update's signature is damaged or is not a minisign signature.", "") \
    X(Update, SignatureLegacy, "The update is signed in the legacy format, which is not accepted.", "") \
    X(Update, SignatureOtherKey, "The update is signed by a key that this program does not trust.", "") \
    X(Update, SignatureBad, "The update does not match its signature: the file is damaged or has been altered.", "") \
    X(Update, SignatureBadComment, "The update's signed comment does not match its signature: it has been altered.", "") \
    X(Update, SignatureNoFileName, "The update's signature does not name the file it was made for, as signatures of older releases do not; it is not accepted.", "") \
    X(Update, SignatureOtherFile, "The update is signed as the file \"%s\", not as \"%s\": it is a build for another system or another purpose.", "") \
    X(Update, SignatureNoVersion, "The update's signature names no version.", "") \
    X(Update, SignatureNotThisVersion, "The update is signed as version %s, but this is version %s.", "") \
    X(Update, SignatureNotAnnounced, "The update is signed as version %s, but %s was announced.", "") \
    X(Update, SignatureNotNewer, "The update is signed as version %s, which is not newer than this program (%s).", "")
// clang-format on

enum class TextId {
#define VELQUIST_TEXT_ID(group, id, english, plural) id,
    VELQUIST_TEXTS(VELQUIST_TEXT_ID)
#undef VELQUIST_TEXT_ID
};

struct TextEntry {
    TextId id;
    std::string_view key; // the TextId's name
    TextGroup group;
    std::string_view english;
    std::string_view englishPlural; // empty: the text has no plural form
};

// The whole table, in the order of TextId.
std::span<const TextEntry> TextTable();
const TextEntry& TextEntryOf(TextId id);

// Where translations come from. Set once at start, before any other thread runs, and kept for the process's
// life; without one (and for any text it does not translate) the English is used.
class ITextCatalog {
public:
    virtual ~ITextCatalog() = default;
    // The translation of entry, or an empty view for none.
    virtual std::string_view Translate(const TextEntry& entry) const = 0;
    // The form of a plural entry for count, or an empty view for none.
    virtual std::string_view TranslatePlural(const TextEntry& entry, long long count) const = 0;
};
void SetTextCatalog(const ITextCatalog* catalog);

// The text in the user's language.
std::string_view Text(TextId id);
// The form of a plural entry for count (English: the first for 1, else the second).
std::string_view TextPlural(TextId id, long long count);

// One value for a placeholder: a %s takes text, a %d a number.
class TextArg {
public:
    TextArg(std::string_view text) : m_text(text) { }
    TextArg(const std::string& text) : m_text(text) { }
    TextArg(const char* text) : m_text(text) { }
    TextArg(int number) : m_text(std::to_string(number)) { }
    TextArg(long number) : m_text(std::to_string(number)) { }
    TextArg(long long number) : m_text(std::to_string(number)) { }
    const std::string& Value() const { return m_text; }

private:
    std::string m_text;
};

// The pattern with its placeholders filled: %s and %d in order, %N$s and %N$d by number, %% a percent sign.
// A placeholder without a value is left out.
std::string FormatText(std::string_view pattern, std::initializer_list<TextArg> args);
// Text(id) filled in.
std::string FormatText(TextId id, std::initializer_list<TextArg> args);
// TextPlural(id, count) filled in; the count is not one of args unless listed.
std::string FormatPlural(TextId id, long long count, std::initializer_list<TextArg> args);

} // namespace velquist
