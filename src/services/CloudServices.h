#pragma once
// What the main window asks of the cloud form TfrmCloudDB, which lives in a higher folder and
// implements this interface. Each does nothing when the cloud is not connected. The write-throughs
// queue their requests and return at once; a row the cloud takes is marked INCLOUD when its reply is
// in, a row it did not take is left (or marked) unsent for the next synchronisation pass.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace ads {
class TAdsDataSet;
}

class CloudServices {
public:
    virtual ~CloudServices() = default;

    // ---- The main window's first show and close ----
    // Makes the web data module with its HTTP client; raises when it cannot be made.
    virtual void CreateWebDataModule() { }
    // Connects the cloud databases and returns at once; done hears, on this thread, whether they could
    // be reached.
    virtual void CloudConnect(std::function<void(bool connected)> done) { if (done) done(false); }
    // The guard of every cloud operation: while disconnected it stops the mobile-command poll, hides the
    // cloud glyph and (with mobile access on) writes the disconnected line.
    virtual bool IsCloudConnected() const { return false; }
    // The connected state alone, without the guard's effects (for the preferences).
    virtual bool CloudConnectedState() const { return false; }
    // Reports the server offline and returns at once; the cloud is disconnected when the service took
    // the report. done (when given) hears, on this thread, whether it did.
    virtual void CloudSetServerOffline(std::function<void(bool offline)> done) { if (done) done(false); }
    // ---- The synchronisation pass ----
    // Starts a full re-synchronisation: the cloud account's data is emptied first, for every installation
    // of the account, so the caller has asked the operator and passes the answer. False (nothing started)
    // without that confirmation, while the cloud is disconnected, or while a pass runs.
    virtual bool StartFullResync(bool accountWipeConfirmed) { (void)accountWipeConfirmed; return false; }
    // A pass runs; and its last status line.
    virtual bool CloudSyncBusy() const { return false; }
    virtual QString CloudSyncStatus() const { return {}; }

    virtual void CloudSetReaderLogin(const QString& reader, bool loggedIn, const QString& location) = 0;
    // PUT of the data module's current READERS row's SW_Rev.
    virtual void CloudUpdateReaderFirmware() = 0;
    // The location's connected state and the database user holding it (empty when released).
    virtual void CloudUpdateLocationConnection(const QString& location, bool connected, const QString& user)
        = 0;
    // The port handle of the connection group's readers (0 when its link is closed).
    virtual void CloudSetGroupComHandle(const QString& location, const QString& group, int portHandle) = 0;
    // The login state of every reader of the location (allReaders) or of one group's readers.
    virtual void CloudSetReadersLogin(
        bool allReaders, bool loggedIn, const QString& location, const QString& group)
        = 0;

    // The reader's PC_Login, Comm_OK and Rdr_Img as its row holds them now.
    virtual void CloudUpdateReaderConnection(
        const QString& reader, const QString& location, bool pcLogin, bool commOk, int rdrImg)
    {
        (void)reader, (void)location, (void)pcLogin, (void)commOk, (void)rdrImg;
    }

    // ---- Card holders ----
    // Posts the card holder of the current row of cardHolder; its row is marked INCLOUD once taken.
    virtual void CloudAddUser(ads::TAdsDataSet& cardHolder) = 0;
    // The card holder's access group; markTaken: its row is marked INCLOUD once the cloud took it.
    virtual void CloudUpdateUserAccessGroup(int card, const QString& group, const QString& location, bool markTaken)
        = 0;
    virtual void CloudDeleteUserRange(const QString& location, quint16 firstCard, quint16 lastCard) = 0;
    virtual void CloudSetUserRangeAccessGroup(
        quint16 firstCard, quint16 lastCard, const QString& location, const QString& group)
        = 0;
    // Deletes every photo resource of the list ("userPhotos/<location>/<card>") and empties it.
    virtual void CloudDeletePendingUserPhotos(QStringList& resources) = 0;
    // The card holder's in/out state USER_6 ("" when only the time changed) and its date USER_4 and time USER_5.
    virtual void CloudUpdateUserInOut(int /*card*/, const QString& /*location*/, const QString& /*inOut*/,
        const QString& /*date*/, const QString& /*time*/)
    {
    }

    // ---- Lockdown, door state and forgive ----
    // The lockdown state text of every mobile device ("LD 1 ON" .. "LD 3 ON", "OFF", ...).
    // The card send's state: its step codes "CDL".."END", then "Sent" or "Card send aborted".
    virtual void CloudReportSendCardsState(const QString& /*state*/) { }
    virtual void CloudFlagLockdown(const QString& /*state*/) { }
    virtual void CloudUpdateLockdownStatus() { }
    // CUR_MODE and PHYS_STATE of the current row of readers.
    virtual void CloudUpdateReaderStatus(ads::TAdsDataSet& /*readers*/) { }
    virtual void CloudForgiveUserRange(const QString& /*location*/, quint16 /*first*/, quint16 /*last*/) { }

    // ---- Transactions and in/out state ----
    // Posts one stored transaction row (the current row of transactions), marked INCLOUD once taken.
    virtual void CloudAddTransaction(ads::TAdsDataSet& /*transactions*/) { }
    virtual void CloudForgiveAllUsers(const QString& /*location*/) { }
    // Deletes every transaction of the cloud (the live table was erased).
    virtual void CloudDeleteAllTransactions() { }
    // Tells the mobile devices that the transactions changed (an archive run moved some).
    virtual void CloudFlagTransChange() { }

    // ---- Site items, each row marked INCLOUD once the cloud took it ----
    virtual void CloudAddLocation(const QString& /*location*/) { }
    virtual void CloudAddAccessGroup(const QString& /*group*/, const QString& /*location*/, int /*timeZone*/) { }
    // Posts the reader of the current row of readers (a stored row).
    virtual void CloudAddReader(ads::TAdsDataSet& /*readers*/) { }

    // ---- Renamed and deleted site items ----
    virtual void CloudRenameLocation(const QString& /*oldName*/, const QString& /*newName*/) { }
    virtual void CloudRenameReaderGroup(const QString& /*location*/, const QString& /*oldName*/, const QString& /*newName*/) { }
    virtual void CloudRenameAccessGroup(const QString& /*location*/, const QString& /*oldName*/, const QString& /*newName*/) { }
    virtual void CloudRenameReader(const QString& /*location*/, const QString& /*oldName*/, const QString& /*newName*/) { }
    virtual void CloudDeleteLocation(const QString& /*location*/) { }
    virtual void CloudDeleteAccessGroup(const QString& /*group*/, const QString& /*location*/) { }
    virtual void CloudDeleteReader(const QString& /*reader*/, const QString& /*location*/) { }
    // A replacement: the old reader's record now describes the new device.
    virtual void CloudReplaceReader(const QString& /*location*/, const QString& /*oldName*/, const QString& /*newName*/) { }
    // The current READERS row's reader has a new node address.
    virtual void CloudUpdateReaderNodeId(ads::TAdsDataSet& /*readers*/) { }

    // ---- The user dialog's card holder (the current row of cardHolder) ----
    // Puts the card holder to the cloud under the card number the cloud holds (the number before an edit).
    virtual void CloudUpdateUser(ads::TAdsDataSet& /*cardHolder*/, int /*cloudCard*/) { }
    // Posts the card holder's photo file.
    virtual void CloudUploadUserPhoto(ads::TAdsDataSet& /*cardHolder*/) { }

    // Shows the cloud account form TfrmCloudDB, not modally.
    virtual void ShowCloudForm() { }
};
