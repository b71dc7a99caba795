#pragma once
// The cloud form TfrmCloudDB (frmCloudDB): normally hidden, shown by "Manage Remote Connections...".
// It owns the connection to the cloud service, the guard every cloud operation passes first, the
// mobile-command poll's timer and the write-through operations that mirror the site, card holders and
// events into the cloud. Each operation sends its requests in order through the web data module and
// stops at the first one the service does not accept: one line in the network-messages pane (the
// operation's prefix and the status text, or the prefix alone when nothing answered), no change flag,
// and the local row's INCLOUD cleared so that the next synchronisation pass sends it again. No failure
// of the service raises out of an operation.
#include "cloud/CloudProtocol.h"
#include "services/CloudServices.h"

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <functional>
#include <memory>

class MainShell;
class QAction;
class QLabel;
class QPushButton;
namespace vcl {
class TTimer;
}
class QThreadPool;
namespace cloud {
class TDtMdlCloud;
class TWDM;
struct CloudClientSettings;
struct CloudEntry;
template <typename T>
class PollStep;
class PollRequest;
class PollPause;
struct Refusals;
}
class QTreeWidgetItem;

class TfrmCloudDB final : public QDialog, public CloudServices {
public:
    // SendCardsDeviceId while no card send that a mobile device asked for runs.
    static constexpr int NoCardSendDevice = -1;

    explicit TfrmCloudDB(MainShell& shell, QWidget* parent = nullptr);
    ~TfrmCloudDB() override;

    // What start-up hands over: the client's settings, the database folder (photos lie in its
    // "User_photos"), the preferences dialog's setup button, the clock.
    std::function<cloud::CloudClientSettings()> ClientSettings;
    std::function<QString()> DatabaseFolder;
    std::function<void(bool)> EnableCloudSetup;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The protocol engine's door-mode and reader-status requests (port handle, bus address).
    std::function<void(int port, int node, int mode)> TxSetDoorMode;
    std::function<void(int port, int node)> TxRequestStatus;

    cloud::TWDM* WDM() const { return wdm_.get(); }

    bool CloudConnected = false;
    QString LastLockdownText; // the lockdown state text last sent to the devices
    int SendCardsDeviceId = NoCardSendDevice; // the device whose card send runs (set by the poll)
    int HeartbeatTicks = 0;

    QLabel* Label2; // "Status: ..."
    QLabel* lblDisabled; // the bold bottom line "Disabled"
    QPushButton* Button1; // "Close"
    vcl::TTimer* tmrCheckMobileCmds; // the mobile-command poll, 500 ms (longer after requests nothing answered)
    static constexpr int kMobilePollMs = 500;
    static constexpr int kMaxPollBackoffMs = 30000;
    QAction* actStartLockdown;
    QAction* actCancelLockdown;
    QAction* actRefreshLockdownStatus;

    void Button1Click();
    // The mobile-command poll's tick: asks for the devices' rows and returns; when they are in, carries
    // out at most one command of them, then the heartbeat and the lockdown-state refresh, each request's
    // reply going on with the tick. Ticks while that is under way are skipped; a tick one of whose
    // requests nothing answered makes the poll wait longer before the next.
    void tmrCheckMobileCmdsTimer();
    // True from a tick's start until what it started is done.
    bool MobilePollBusy() const { return pollBusy_; }
    // True while lockdown state texts wait to go to the devices or one is out.
    bool LockdownStateSending() const { return lockdownSending_; }
    // Sets the door mode of a reader of the connected location (command index of cloud::kDoorCommands)
    // and asks for its status; false when no location is connected or it has no such reader.
    bool MobileSetDoorMode(int command, const QString& reader);
    // The pool the photo downloads run on; the form waits for them when it goes.
    QThreadPool& PhotoTasks();
    void actStartLockdownExecute();
    void actCancelLockdownExecute();
    void actRefreshLockdownStatusExecute();

    // ---- CloudServices ----
    void CreateWebDataModule() override;
    bool CloudConnect() override;
    bool IsCloudConnected() const override;
    bool CloudConnectedState() const override { return CloudConnected; }
    void CloudSetServerOffline() override;
    bool StartFullResync(bool accountWipeConfirmed) override;
    bool CloudSyncBusy() const override;
    QString CloudSyncStatus() const override;
    // The synchronisation pass's data module.
    cloud::TDtMdlCloud& SyncModule();
    void ShowCloudForm() override;

    bool CloudAddLocation(const QString& location) override;
    void CloudUpdateLocationConnection(const QString& location, bool connected, const QString& user) override;
    void CloudUpdateLockdownStatus() override;
    void CloudRenameLocation(const QString& oldName, const QString& newName) override;
    void CloudDeleteLocation(const QString& location) override;
    void CloudFlagLockdown(const QString& state) override;

    bool CloudAddReader(ads::TAdsDataSet& readers) override;
    void CloudDeleteReader(const QString& reader, const QString& location) override;
    void CloudRenameReader(const QString& location, const QString& oldName, const QString& newName) override;
    void CloudRenameReaderGroup(const QString& location, const QString& oldName, const QString& newName) override;
    void CloudSetGroupComHandle(const QString& location, const QString& group, int portHandle) override;
    void CloudSetReadersLogin(bool allReaders, bool loggedIn, const QString& location, const QString& group) override;
    void CloudSetReaderLogin(const QString& reader, bool loggedIn, const QString& location) override;
    void CloudUpdateReaderConnection(
        const QString& reader, const QString& location, bool pcLogin, bool commOk, int rdrImg) override;
    void CloudUpdateReaderNodeId(ads::TAdsDataSet& readers) override;
    void CloudUpdateReaderFirmware() override;
    void CloudUpdateReaderStatus(ads::TAdsDataSet& readers) override;
    void CloudReplaceReader(const QString& location, const QString& oldName, const QString& newName) override;

    bool CloudAddAccessGroup(const QString& group, const QString& location, int timeZone) override;
    void CloudDeleteAccessGroup(const QString& group, const QString& location) override;
    void CloudRenameAccessGroup(const QString& location, const QString& oldName, const QString& newName) override;
    bool CloudAddUser(ads::TAdsDataSet& cardHolder) override;
    bool CloudUpdateUser(ads::TAdsDataSet& cardHolder, int cloudCard) override;
    bool CloudUpdateUserAccessGroup(int card, const QString& group, const QString& location) override;
    void CloudSetUserRangeAccessGroup(
        quint16 firstCard, quint16 lastCard, const QString& location, const QString& group) override;
    void CloudDeleteUserRange(const QString& location, quint16 firstCard, quint16 lastCard) override;
    void CloudForgiveUserRange(const QString& location, quint16 first, quint16 last) override;
    void CloudForgiveAllUsers(const QString& location) override;
    void CloudUpdateUserInOut(int card, const QString& location, const QString& inOut, const QString& date,
        const QString& time) override;

    bool CloudAddTransaction(ads::TAdsDataSet& transactions) override;
    void CloudDeleteAllTransactions() override;
    void CloudFlagTransChange() override;
    bool CloudUploadUserPhoto(ads::TAdsDataSet& cardHolder) override;
    void CloudDeletePendingUserPhotos(QStringList& resources) override;
    void CloudReportSendCardsState(const QString& state) override;

private:
    // ---- the mobile-command poll (a tick is a chain of steps, see MobilePoll.h) ----
    enum class DeviceOutcome { NextDevice, EndOfPass };
    // What one tick may still do: a bounded number of device answers and one location connect.
    struct TickBudget {
        int answers = 0;
        bool connected = false;
    };
    static constexpr int kMaxDeviceAnswersPerTick = 10;
    cloud::PollStep<void> RunPollTick();
    cloud::PollStep<void> CarryOutDeviceCommands(cloud::CloudReply list);
    cloud::PollStep<DeviceOutcome> HandleDevice(const cloud::CloudEntry& device, int id, TickBudget& budget);
    cloud::PollStep<void> ConnectRequest(const cloud::CloudEntry& device, int id, QTreeWidgetItem* node);
    // A request of the poll; with mustAnswer, one nothing answered ends the tick (raises CloudUnreachable).
    cloud::PollRequest Ask(const QByteArray& method, const QString& path, const cloud::Fields& fields, bool mustAnswer,
        qsizetype maxReplyBytes = cloud::kMaxReplyBytes);
    // Answers one device; a request nothing answered ends the tick.
    cloud::PollRequest AnswerDevice(int id, const cloud::Fields& fields);
    cloud::PollPause Pace();
    // The lockdown state text of the connected location, as the devices show it.
    QString LockdownStateText();
    // Sends the lockdown state text when it differs from the last one sent or waiting to go; done (when
    // given) is told whether the service answered, at once when nothing had to go.
    void FlagLockdown(const QString& state, std::function<void(bool answered)> done);
    void SendNextLockdownState();
    // The line in the messages pane and, with the device's id, in the activity log.
    void Audit(const QString& text, const QString& id);
    // A line given once per key (the keys remembered are bounded).
    void LineOnce(const QByteArray& key, const QString& text);
    // The one line for the refused entries of a list of the given kind ("device", "card-holder", ...), or
    // for the whole list refused (listFailure); a line is given when it differs from the kind's last.
    void ReportRefusals(const QString& kind, const cloud::Refusals& refused, const QString& listFailure = {});
    // The card-holder and location batches of a device; the device is answered after the batch.
    // mark: "Insert", "Delete" or "Update".
    cloud::PollStep<void> UserBatch(const cloud::CloudEntry& device, int id, const QString& mark);
    // One marked card holder taken into the local table: stored (or removed), failed (kept marked), not
    // stored here, or taken already on an earlier tick.
    enum class UserOutcome { Applied, Failed, Missing, AlreadyTaken };
    UserOutcome InsertUser(const cloud::CloudEntry& entry, int card);
    UserOutcome DeleteUser(const cloud::CloudEntry& entry, int card, bool photos);
    UserOutcome UpdateUser(const cloud::CloudEntry& entry, int card);
    cloud::PollStep<void> LocationBatch(const cloud::CloudEntry& device, int id);
    void StartPhotoDownload(const QString& fileName, int card, const QString& location);

    // One request of an operation with the status texts that count as success and its error prefix.
    struct Step {
        QByteArray method;
        QString path;
        cloud::Fields fields;
        QStringList accepted;
        QString prefix;
    };
    // Sends the steps in order; true when every one was accepted, then the flag (when given) is raised.
    // The first step not accepted writes its line and ends the run.
    bool Run(const QList<Step>& steps, const char* flag);
    cloud::CloudReply Send(const QByteArray& method, const QString& path, const cloud::Fields& fields = {});
    void RaiseFlag(const char* flag);
    void Report(const QString& prefix, const cloud::CloudReply& reply);
    void Line(const QString& text) const;
    // Clears INCLOUD of the rows the statement's WHERE selects, after an update the cloud did not take.
    void ClearInCloud(const QString& table, const QString& where, const QVariantList& params);
    void ClearReaderInCloud(const QString& location, const QString& reader);
    void ClearUserInCloud(const QString& location, int card);
    void ClearLocationInCloud(const QString& location);

    MainShell& shell_;
    std::unique_ptr<cloud::TWDM> wdm_;
    // The last refusal line of each kind of list, and the keys of the lines given once.
    QHash<QString, QString> lastRefusal_;
    QSet<QByteArray> linesGiven_;
    static constexpr int kMaxLinesRemembered = 1024;
    // Starts a pass of the kind the module's pending flag says; false when one runs.
    bool StartSyncPass();
    std::unique_ptr<cloud::TDtMdlCloud> sync_;
    int syncSteps_ = 0;
    std::unique_ptr<QThreadPool> photoTasks_;
    bool pollBusy_ = false;
    int pollFailures_ = 0; // ticks in a row whose requests got no answer
    std::unique_ptr<cloud::PollStep<void>> pollTick_; // the running (or last) tick
    QElapsedTimer pollPace_; // since the tick last went on
    // The lockdown state texts to send, in order; the first is out while lockdownSending_.
    struct LockdownState {
        QString text;
        QList<std::function<void(bool)>> done;
    };
    QList<LockdownState> lockdownStates_;
    bool lockdownSending_ = false;
    static constexpr int kMaxLockdownStates = 16;
};
