#pragma once
// What the main window and the job dialog ask of the card-holder engine TTagUserForm and of the
// time-zone and holiday forms, which live in a higher folder and implement this interface.
#include "texts/LangStrings.h"

#include <QString>
#include <QTime>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

class HolidayServices;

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

// The holidays stored in one reader, shown for a panel dialog.
struct ReaderHolidaysRequest {
    QString Caption;
    int Port = 0;
    int Node = 0;
    bool SendAllowed = true; // off for an operator who may not change settings
    bool Sent = false; // answer: Send was used
};

// A card range as a panel dialog read it from a reader: one line per card under five column headers.
struct CardStatusListing {
    QString Caption;
    QStringList Headers;
    QStringList Lines;
};

// The width in characters of the limited-use rule in a card status line: 14, or the operator's language's
// longest rule text (1220-1225) or "No" (426) when that is longer.
inline int CardStatusRuleChars()
{
    int chars = 14;
    for (int id : { 1220, 1221, 1222, 1223, 1224, 1225, 426 })
        chars = std::max<int>(chars, LoadLangString(id).size());
    return chars;
}

// The widths in characters of the first four fields of each card status line (card number, zone, limited-use
// rule, value with the gap after it); the holder's name fills the rest.
inline std::array<int, 4> CardStatusFieldChars()
{
    return { 8, 7, 4 + CardStatusRuleChars() + 1, 8 };
}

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

    // ---- The user list (the Users page) ----
    // Once, when the main window is first shown.
    virtual void InitUserPage() = 0;
    // The location whose card holders the list shows, and an access group ("0" for none).
    virtual void SelectUserListLocation(const QString& location, const QString& group) = 0;
    virtual void ApplyUserListFilter() = 0;
    // Refreshes the list when the number of card holders changed elsewhere.
    virtual void RefreshUserCount() = 0;
    // Re-applies a sort mode 0-14 of the list.
    virtual void ApplyUserSortMode(int mode) = 0;
    // The operator's labels of the custom card-holder fields on captions and menus.
    virtual void ApplyUserFieldCaptions() = 0;
    // The user properties dialog, modal.
    virtual void OpenUserDetail() = 0;
    // Packs the card-holder table; false when it could not be had exclusively.
    virtual bool PackUserDatabase() = 0;
    // Card holders were changed since the last card send.
    virtual bool UnsentUserChanges() const = 0;
    // Card holders were deleted since the table was last packed.
    virtual bool UsersPackPending() const { return false; }
    // Starts the card send of the selected location: the changes only, or the full image.
    virtual void StartCardSend(bool changesOnly) { (void)changesOnly; }
    // The unattended full card send of the connected location (asked for by a mobile device).
    virtual void StartAutoCardSend() { }

    // ---- Card-holder ranges of a location ----
    virtual void AddUserRange(const QString& location) = 0;
    virtual void DeleteUserRange(const QString& location) = 0;
    virtual void VoidUserRange(const QString& location) = 0;
    virtual void ModifyUserRange(const QString& location) = 0;
    // Notes the photos of the location's card holders firstCard..lastCard, for DeletePendingPhotoFiles.
    virtual void CollectRangePhotoFiles(const QString& location, quint16 firstCard, quint16 lastCard) = 0;
    virtual void DeletePendingPhotoFiles() = 0;

    // ---- Sends started from the site explorer ----
    // Creates the time-zone form when there is none and sets the location whose zones it sends.
    virtual void PrepareTimeZoneSend(const QString& /*location*/) { }
    // Shows the time-zone form for the location's zones and sends them to all its readers, or to one.
    virtual void SendTimeZonesToAllReaders() { }
    virtual void SendZonesToReader(int /*port*/, int /*node*/, const QString& /*reader*/) { }
    // Send Users (Full) (asks its own question), and the card holders to one reader.
    virtual void SendUsersToAllReaders() { }
    virtual void SendUsersToReader(int /*port*/, int /*node*/) { }
    // The forgive dialog TfrmForgive: a card range (singleCard false) or one card; false on Cancel. The
    // texts are the numbers as typed.
    virtual bool AskForgiveRange(bool /*singleCard*/, QString& /*first*/, QString& /*last*/) { return false; }
    // Reads the installation's automation mailbox at the main window's first show: makes an empty one when
    // there is none (throws when it cannot), else takes its daily send into the preferences.
    virtual void ReadAutomationFile(const QString& /*programFolder*/) { }
    // Stores the daily send to all locations in the automation mailbox beside the program; false when
    // the mailbox could not be written.
    virtual bool WriteDailySend(const QString& /*programFolder*/, bool /*enabled*/, const QTime& /*time*/)
    {
        return false;
    }

    // ---- The Users page: the engine's list state (one copy each) and its dialogs ----
    // The list's location (trimmed) and title.
    virtual QString ListedLocationName() const { return {}; }
    virtual QString ListedTitle() const { return {}; }
    // The user dialog adds rather than edits (AddingUser).
    virtual void SetAddingUser(bool adding) { (void)adding; }
    // What the last OpenUserDetail did: whether it saved, the record it saved last and the card number
    // it added (0: none).
    virtual bool UserDialogSaved() const { return false; }
    virtual qint64 SavedUserRecord() const { return 0; }
    virtual qint64 AddedUserCard() const { return 0; }
    // Card holders changed since the last card send (UsersChanged), deleted since the last pack.
    virtual void MarkUsersChanged() { }
    virtual void MarkUsersPackPending() { }
    // The Find User and Filter Users dialogs on the list; the in/out refresh of its location.
    virtual void FindUser() { }
    virtual bool ChooseUserFilter() { return false; }
    virtual void RefreshInOut() { }
    // The range dialog as an access-group choice among the list location's groups, caption given;
    // nothing on Cancel.
    virtual std::optional<QString> ChooseListAccessGroup(const QString& caption) { (void)caption; return std::nullopt; }
    // The range dialog as a card range (no access group), preset first..last; nothing on Cancel.
    virtual std::optional<std::pair<quint16, quint16>> ChooseCardRange(const QString& caption, int first, int last)
    {
        (void)caption, (void)first, (void)last;
        return std::nullopt;
    }

    // ---- Holidays ----
    // The hidden holidays form; null while it does not exist.
    virtual HolidayServices* Holidays() { return nullptr; }

    // ---- For the panel properties dialog ----
    // The per-reader holidays form, modal; false when it does not exist.
    virtual bool ShowReaderHolidays(ReaderHolidaysRequest& /*request*/) { return false; }
    // The card status list form, modal.
    virtual void ShowCardStatusList(const CardStatusListing& /*listing*/) { }

    // ---- For the access-group dialog ----
    // The time-zone choice of one reader of an access group (0 to 15), preset to zone; nothing on Cancel.
    virtual std::optional<int> ChooseAccessZone(int /*zone*/) { return std::nullopt; }
};
