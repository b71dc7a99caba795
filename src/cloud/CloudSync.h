#pragma once
// The synchronisation pass: on a thread of its own, with its own database connection and its own
// client, it uploads every location, transaction, card holder (with its photo), access group and
// reader that is not yet in the cloud and marks exactly the rows the cloud took; a full
// re-synchronisation first empties the account's data in the cloud and clears every mark. What it
// reports (status lines, progress steps, activity-log lines) reaches the user-interface thread in order
// through the receiver's event queue. One pass runs at a time; the data module ends and joins a running
// pass when it goes.
#include "cloud/DatabaseReach.h"
#include "cloud/WebDataModule.h"

#include "platform/ads/Connection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace cloud {

// Everything a pass takes along when it starts.
struct SyncSetup {
    CloudClientSettings Client;
    QString User;
    QString Password;
    QString PhotoFolder; // the database folder's "User_photos"
    DatabaseReach Database;
    bool FullResync = false;
    // Run on the pass's thread before it reads anything.
    std::function<void()> BeforeUpload;
};

// What a pass reports; called on the user-interface thread.
struct SyncReports {
    std::function<void(const QString&)> Status;
    std::function<void()> Step;
    std::function<void(const QString&)> LogLine;
    // The pass's thread is done; answered is false when it ended because the service did not answer.
    std::function<void(bool answered)> Ended;
};

// Rows a pass sends of the transactions of one location at most (newest first); the rest go on
// later passes.
inline constexpr int kTransactionsPerLocationAndPass = 500;

class ThreadCloud;

class TDtMdlCloud : public QObject {
public:
    explicit TDtMdlCloud(QObject* parent = nullptr);
    ~TDtMdlCloud() override;

    // The next pass empties the cloud first. A full re-synchronisation whose clear did not complete
    // stays pending (kept in the settings) until a clear succeeds.
    bool FullResync() const;
    void SetFullResync(bool full);

    // True from a pass's start until its very last step.
    std::atomic<bool> CloudSyncBusy { false };
    // The last status line.
    QString CloudSyncStatus;
    // Whether the service answered the last pass to its end (or to a refusal).
    bool LastPassAnswered = true;

    SyncReports Reports;

    // Starts a pass unless one runs; FullResync decides its kind.
    bool Start(SyncSetup setup);
    bool Running() const;
    // Asks a running pass to end after its current request and waits for it.
    void Stop();
    // Waits for a running pass to end by itself; false when it still runs after ms.
    bool Wait(int ms);

private:
    std::unique_ptr<ThreadCloud> thread_;
    std::atomic<bool> stop_ { false };
};

class ThreadCloud : public QThread {
public:
    ThreadCloud(SyncSetup setup, TDtMdlCloud& module, std::atomic<bool>& stop);

protected:
    void run() override;

private:
    class Pass;
    SyncSetup setup_;
    QPointer<TDtMdlCloud> module_;
    std::atomic<bool>& stop_;
    std::atomic<bool>& busy_;
};

} // namespace cloud
