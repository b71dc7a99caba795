#pragma once
// What the main window and the job dialog ask of the card-holder engine TTagUserForm and of the
// time-zone and holiday forms, which live in a higher folder and implement this interface.
#include <QString>

// The card-holder list's view, kept in the preferences' "Visibility" section.
struct UserListViewState {
    QString Location;
    QString Filter;
    QString FilterString;
    QString FilterUserGroup;
    QString FilterDept;
    QString FilterInOut;
    bool FilterInOutOn = false;
    bool FilterUserGroupOn = false;
    bool FilterDeptOn = false;
};

class CardHolderServices {
public:
    virtual ~CardHolderServices() = default;

    virtual bool CardSendRunning() const = 0;         // TmrCardMsgEvent enabled
    virtual bool InOutRefreshRunning() const = 0;     // TmrInOutEvent enabled
    virtual bool TimeZoneSendRunning() const = 0;     // the time-zone form exists and tmrTzoneSend runs
    virtual bool HolidaySendRunning() const = 0;      // tmrHoliday enabled

    // Asks the operator and, when confirmed, stops the card send.
    virtual void AbortCardSend() = 0;
    virtual void AbortInOutRefresh() = 0;
    virtual void AbortTimeZoneSend() = 0;
    virtual void AbortHolidaySend() = 0;
    virtual void AbortAddUserBlock() = 0;
    // Also watched by the explorer's location merge.
    virtual void AbortDeleteUserBlock() = 0;

    virtual UserListViewState UserListView() const = 0;
    virtual void SetUserListView(const UserListViewState& state) = 0;
};
