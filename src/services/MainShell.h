#pragma once
// What the site explorer controller does on the main window, which lives in a higher folder and implements
// this: the connection panes and glyphs of the status bar, the operator's warnings, menu items and tool-bar
// items by name, the job progress bar, the message pump's timer, the site tree, the preferences the
// explorer reads and the run-time state. Start-up hands the main window to the explorer as its shell.
#include <QDateTime>
#include <QString>

class QTreeWidget;
class QWidget;
struct TMainFormState;

// The status bar's connection panes (RzStatusPane1 to RzStatusPane3).
enum class StatusPane {
    ConnectionKind, // "TCP/IP", "COM3", "Modem"
    ConnectionDetail, // the host, baud rate or phone number, or the number of open connections
    ConnectionState, // "Connected : <location>", "Disconnected", ...
};

class MainShell {
public:
    virtual ~MainShell() = default;

    virtual TMainFormState& RunState() = 0;
    // The parent of the explorer's message boxes.
    virtual QWidget* DialogParent() = 0;
    virtual QTreeWidget* SiteTree() = 0;
    // The contents list QVListView.
    virtual QTreeWidget* ContentsList() = 0;
    // ListButton is down: the contents list is in report style and shows its columns.
    virtual bool DetailsView() const = 0;
    // Throws the site tree away and builds it again from the site tables.
    virtual void BuildExplorerTree() = 0;
    // The time-zone form for the selected location: as the door-schedule editor, or as the editor of its
    // zones (of one zone when singleZone).
    virtual void OpenTimeZoneList() = 0;
    virtual void OpenTimeZoneForm(bool singleZone, int zoneNumber) = 0;
    // Users > Properties: the card-holder editor on the current card holder.
    virtual void Edit3Click() { }

    virtual void SetStatusPaneText(StatusPane pane, const QString& text) = 0;
    virtual void RefreshStatusGlyphs() = 0;
    virtual void AddWarning(const QString& text, bool isReminder) = 0;
    // The menu item of that name or, when there is none, the sub-menu of that name, or else the tool-bar
    // button of that name; nothing when none.
    virtual void SetMenuItemEnabled(const QString& name, bool enabled) = 0;
    // The main tool bar's button or spacer of that name.
    virtual void SetToolBarItemShown(const QString& name, bool shown) = 0;
    virtual void SetLockdownButtonText(const QString& caption, const QString& hint) = 0;
    // Highlighted while a lockdown is on; otherwise in the window's own colours.
    virtual void SetLockdownButtonHighlighted(bool highlighted) = 0;
    virtual void SetJobProgress(int value, int maximum) = 0;
    virtual void ShowJobProgress() = 0;
    virtual void HideJobProgress() { }
    // Shows the job dialog modally a moment later unless it is up already.
    virtual void StartJobDialog() { }
    // A line in the network messages pane.
    virtual void AddNetMessage(const QString& /*text*/) { }
    // Starts or stops the message pump's timer.
    virtual void SetMessagePumpRunning(bool running) = 0;

    // ---- Site pane ----
    // Shows the right-hand pane's page of that name ("List View", "Users", "Transactions", "Time Date",
    // "Video", "Holidays"); storeName keeps it as the page shown (TQVMainForm::CurrentPage).
    virtual void ShowSitePage(const QString& page, bool storeName) = 0;
    // The Video page's prompt to click for live video, in its blue frame.
    virtual void ShowVideoPrompt() = 0;
    // The caption line above the contents list.
    virtual void SetListCaption(const QString& text) = 0;
    // Sorts the contents list's rows by the main window's row-compare rule.
    virtual void SortContentsList() = 0;
    // Starts a door-state pass over the connected location's readers unless one runs.
    virtual void StartDoorStatePass() = 0;

    // ---- Preferences ----
    virtual bool NetMessagesShown() const = 0;
    virtual bool MobileAccessEnabled() const = 0;
    virtual bool DoorStatusFunctionEnabled() const = 0;
    // Keeps the location as the one last connected, in the preferences and in the registry.
    virtual void RememberLastLocation(const QString& location) = 0;
    // Drops every pending automatic reconnection (an operator's connect or disconnect wins over it).
    virtual void ClearReconnectSlots() { }

    // ---- Bulk panel commands (door commands, lockdown, forgive) ----
    // TQVMainForm::ConnectionRouting: live events are relayed to the other PC connections.
    virtual bool ConnectionRoutingOn() const { return false; }
    virtual void SetConnectionRouting(bool /*on*/) { }
    // The main window's menus, tool bar and panes take operator input (off while a bulk command waits
    // for its readers, so no second command starts inside the wait).
    virtual void SetCommandsEnabled(bool /*enabled*/) { }
    // The Door Status button's look for the connected location's door condition: 0 nothing open, 1 a door
    // unlocked, 2 a door held open, 3 a door forced open (red, blinking).
    virtual void ShowDoorCondition(int /*condition*/) { }

    // ---- Reader login and status check ----
    // No job, send or panel dialog is active, so periodic work may talk to the panels.
    virtual bool IsCommIdle() const { return true; }
    // Minutes between two reader status checks (the preference "Check Interval"); 0 for none.
    virtual int ReaderCheckInterval() const { return 0; }
    // Ends all communication and closes the main window (the database stayed lost).
    virtual void StopCommAndClose() { }
    // Connects the database again and checks its dictionary version; false when that failed.
    virtual bool CheckDatabaseVersion() { return false; }
    // The one path of a database failure (a failed call, or the periodic check found the connection
    // dead). When the main connection no longer answers, the operator is told once, the failure counts
    // in DatabaseRetryCount, the sixth in a row stops communication and closes the window, and any
    // earlier one checks the connection again; the result is then true. False when the connection
    // still answers (the failure was of another kind). Never raises.
    virtual bool DatabaseConnectionFailed(const QString& /*reason*/) { return false; }

    // ---- The cloud mirror ----
    // The cloud account's user name (e-mail) and password, in clear text only in memory.
    virtual QString CloudAccountEmail() const { return {}; }
    virtual QString CloudAccountPassword() const { return {}; }
    // The synchronisation pass's current status line (TQVMainForm::CloudSyncStatus).
    virtual void SetCloudSyncStatus(const QString& /*text*/) { }
    // The status bar's cloud glyph RzGSCloud.
    virtual void ShowCloudGlyph(bool /*shown*/) { }
    // The tool bar's lockdown button btnLockdown is visible (a remote lockdown runs only then).
    virtual bool LockdownButtonVisible() const { return false; }
    // A lockdown of the connected location with its stored defaults, and its cancel; false when there is
    // no connected location or the command failed.
    virtual bool StartLockdownFromCloud() { return false; }
    virtual bool CancelLockdownFromCloud() { return false; }

    // ---- What the program clock keeps alive, once a second ----
    // The time-and-date page shows now while it is the page shown.
    virtual void ShowPageClock(const QDateTime& /*now*/) { }
    // The warning button, while visible, changes between its two pictures.
    virtual void BlinkWarningButton() { }
};
