#pragma once
// The cloud form TfrmCloudDB (frmCloudDB): normally hidden, shown by "Manage Remote Connections...".
// It owns the connection to the cloud service, the guard every cloud operation passes first, the
// mobile-command poll's timer and the write-through operations that mirror the site, card holders and
// events into the cloud. Each write-through queues its requests as one unit and returns: the write
// queue sends them in order from the web data module's thread and hands each reply back to this
// thread, so no operation waits for the service. A unit stops at the first request the service does
// not accept: one line in the network-messages pane (the operation's prefix and the status text, or
// the prefix alone when nothing answered), no change flag, and the local row's INCLOUD cleared so that
// the next synchronisation pass sends it again; a row the cloud took is marked INCLOUD then. While the
// service gives no answer nothing is sent: added rows stay unsent for a pass, and every other change
// is held and goes, in order and before that pass, once the service answers again. No failure of the
// service raises out of an operation.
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
class TMarkWriter;
class TWDM;
class TWriteQueue;
struct CloudClientSettings;
struct CloudEntry;
template <typename T>
class PollStep;
class PollRequest;
class PollPause;
struct Refusals;
struct WriteStep;
struct WriteUnit;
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
    // No write-through is queued or under way.
    bool CloudWritesIdle() const;
    // The service gave no answer: write-throughs are not sent (their rows wait) until it answers again.
    bool CloudWritesStopped() const;
    void actStartLockdownExecute();
    void actCancelLockdownExecute();
    void actRefreshLockdownStatusExecute();

    // ---- CloudServices ----
    void CreateWebDataModule() override;
    void CloudConnect(std::function<void(bool connected)> done) override;
    bool IsCloudConnected() const override;
    bool CloudConnectedState() const override { return CloudConnected; }
    void CloudSetServerOffline(std::function<void(bool offline)> done) override;
    bool StartFullResync(bool accountWipeConfirmed) override;
    bool CloudSyncBusy() const override;
    QString CloudSyncStatus() const override;
    // The synchronisation pass's data module.
    cloud::TDtMdlCloud& SyncModule();
    void ShowCloudForm() override;

    void CloudAddLocation(const QString& location) override;
    void CloudUpdateLocationConnection(const QString& location, bool connected, const QString& user) override;
    void CloudUpdateLockdownStatus() override;
    void CloudRenameLocation(const QString& oldName, const QString& newName) override;
    void CloudDeleteLocation(const QString& location) override;
    void CloudFlagLockdown(const QString& state) override;

    void CloudAddReader(ads::TAdsDataSet& readers) override;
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

    void CloudAddAccessGroup(const QString& group, const QString& location, int timeZone) override;
    void CloudDeleteAccessGroup(const QString& group, const QString& location) override;
    void CloudRenameAccessGroup(const QString& location, const QString& oldName, const QString& newName) override;
    void CloudAddUser(ads::TAdsDataSet& cardHolder) override;
    void CloudUpdateUser(ads::TAdsDataSet& cardHolder, int cloudCard) override;
    void CloudUpdateUserAccessGroup(int card, const QString& group, const QString& location, bool markTaken) override;
    void CloudSetUserRangeAccessGroup(
        quint16 firstCard, quint16 lastCard, const QString& location, const QString& group) override;
    void CloudDeleteUserRange(const QString& location, quint16 firstCard, quint16 lastCard) override;
    void CloudForgiveUserRange(const QString& location, quint16 first, quint16 last) override;
    void CloudForgiveAllUsers(const QString& location) override;
    void CloudUpdateUserInOut(int card, const QString& location, const QString& inOut, const QString& date,
        const QString& time) override;

    void CloudAddTransaction(ads::TAdsDataSet& transactions) override;
    void CloudDeleteAllTransactions() override;
    void CloudFlagTransChange() override;
    void CloudUploadUserPhoto(ads::TAdsDataSet& cardHolder) override;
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
    // Queues the steps as one unit, then the flag (when given). taken runs once every step was
    // accepted, failed once one was not or the unit was not sent. An insert waits for the pass while
    // one runs (the pass sends its row).
    void Queue(const QList<Step>& steps, const char* flag, std::function<void()> taken = {},
        std::function<void()> failed = {}, bool insert = false);
    cloud::TWriteQueue& Writes();
    static cloud::WriteUnit Unit(const QList<Step>& steps, const char* flag);
    static cloud::WriteStep FlagStep(const char* flag);
    // Sets INCLOUD of the rows the statement's WHERE selects: after the cloud took them, or cleared after
    // an update it did not take (the next pass sends them).
    void MarkInCloud(const QString& table, const QString& where, const QVariantList& params, bool inCloud);
    void MarkReaderInCloud(const QString& location, const QString& reader, bool inCloud);
    void MarkUserInCloud(const QString& location, int card, bool inCloud);
    void MarkLocationInCloud(const QString& location, bool inCloud);
    // Sets INCLOUD of the stored transaction at recNo if it still holds what was sent.
    void MarkTransactionInCloud(qint64 recNo, const cloud::Fields& sent);
    void FlushTransactionMarks();
    // Starts a pass when rows were left unsent, the service answers and the queue is empty.
    void MaybeStartSyncPass();
    void SyncPassEnded(bool answered);
    // Every reply of the web data module: a service that answers again takes the queue up again.
    void ServiceReplied(const cloud::CloudReply& reply);
    // Takes the queue up again and leaves the rows for a pass (after a connect, or an answer again).
    void ResumeWrites();
    std::unique_ptr<cloud::TWriteQueue> writes_;
    QList<std::pair<qint64, cloud::Fields>> pendingMarks_; // record number, what was sent
    vcl::TTimer* markTimer_ = nullptr; // hands the marks that wait to the writer
    std::shared_ptr<cloud::TMarkWriter> markWriter_; // shared with a pass that waits for it
    void Report(const QString& prefix, const cloud::CloudReply& reply);
    void Line(const QString& text) const;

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
