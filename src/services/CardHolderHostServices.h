#pragma once
// What the card-holder engine TTagUserForm asks of the main window, which lives in a higher folder and
// implements this interface: its run-time state and preferences, the Users page's controls, the
// messages pane, warnings and the job progress bar.
#include "services/MainFormState.h"

#include <QDate>
#include <QString>
#include <optional>

class QAction;

class CardHolderHostServices {
public:
    virtual ~CardHolderHostServices() = default;

    virtual TMainFormState& RunState() = 0;
    // MobileAccessOn: every change is also written through to the cloud.
    virtual bool CloudAccessOn() const = 0;
    // The stored sort mode of the user list (0 by card .. 14 by user 3).
    virtual int StoredUserSortBy() const = 0;
    virtual void StoreUserSortBy(int /*mode*/) { }
    // The operator's label of a custom card-holder field, in the preferences' order: user 1, user 2,
    // user 3, department, title, extension, employee number, parking, vehicle 1, vehicle 2; empty for
    // the default caption.
    virtual QString UserFieldLabel(int field) const = 0;
    // The display label of a data field ("USERNUM" of "AplCrdUsr" ...) in the operator's language; empty
    // when it has none.
    virtual QString FieldDisplayLabel(const QString& /*table*/, const QString& /*field*/) const { return {}; }

    // A menu item by name; nullptr when there is none.
    virtual QAction* Item(const QString& name) const = 0;
    // Enables or disables a command: a menu item, a sub-menu or a tool button, by name.
    virtual void SetCommandEnabled(const QString& name, bool enabled) = 0;

    virtual void AddWarning(const QString& text, bool isReminder) = 0;
    virtual void AddNetMessage(const QString& text) = 0;
    virtual void ShowJobProgress() = 0;
    virtual void SetJobProgress(int partsDone, int totalParts) = 0;
    virtual void HideJobProgress() = 0;

    // ---- Card send ----
    // The preferences PINisOn, skipTimeStampCheck and cfgLogoutOnSend.
    virtual bool PinSendOn() const { return false; }
    virtual bool SkipTimeStampCheck() const { return false; }
    virtual bool LogoutOnCardSend() const { return false; }
    // Shows Send Full (true) or Send Changes (false) on the Users page.
    virtual void ShowSendFull(bool /*full*/) { }

    // ---- Automation mailbox ----
    // No job, send or panel dialog is active.
    virtual bool IsCommIdle() const { return true; }
    // The last daily send to all locations: its weekday (1 Sunday .. 7 Saturday; 8 once the send time
    // was edited, which allows one more send that day) and its date.
    virtual int LastDailySendDay() const { return 0; }
    virtual QDate LastDailySendDate() const { return {}; }
    virtual void RecordDailySend(const QDate& /*date*/) { }

    // The status pane RzSPLastSend of the Users page.
    virtual void ShowLastCardSend(const QString& text) = 0;
    // The list caption RzLabelListViewCap.
    virtual void SetListCaption(const QString& text) = 0;
    // The main window's current view is the Users list.
    virtual bool UsersViewShown() const = 0;
    // The page control RzPageControl1 shows TabSheetUsers.
    virtual bool UsersTabShown() const = 0;

    // The Users grid RzDBUsersGrid: its columns by field, and the card number of the first selected row.
    virtual void SetUsersGridColumnVisible(const QString& field, bool visible) = 0;
    virtual bool UsersGridColumnVisible(const QString& field) const = 0;
    virtual std::optional<int> FirstSelectedUserCard() const = 0;
    // The display label of a card-holder field.
    virtual void SetUserFieldDisplayLabel(const QString& field, const QString& label) = 0;
    // The Users sort command of the mode: the card-holder index, the status text and the stored mode.
    virtual void SortUsersBy(int mode) = 0;
};
