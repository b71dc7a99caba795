#pragma once
// Recording stand-ins for the services of the program's other parts: each records the calls it gets
// as text and answers the "is it running" questions from sets the test fills. A NeighbourScope installs
// them in Neighbours for the length of a test.
#include "data/ActivityLogService.h"
#include "data/CardHolderServices.h"
#include "data/ConfigServices.h"
#include "data/EngineServices.h"
#include "data/ExplorerServices.h"
#include "data/NeighbourServices.h"
#include "data/TransactionServices.h"

#include <QHash>
#include <QStringList>
#include <QTreeWidgetItem>
#include <set>

inline QString ReaderJobName(ReaderJob job)
{
    switch (job) {
    case ReaderJob::Find: return "Find";
    case ReaderJob::Search: return "Search";
    case ReaderJob::Login: return "Login";
    case ReaderJob::ConfigBackup: return "ConfigBackup";
    case ReaderJob::Restore: return "Restore";
    }
    return {};
}

struct RecordingExplorer : ExplorerServices {
    QStringList calls;
    std::set<ReaderJob> running;
    QHash<QString, QTreeWidgetItem*> locations;
    QString locationFilter = "UPPER(LOCATION)=UPPER(Padr('Main',30,' '))";

    bool ReaderJobRunning(ReaderJob job) const override { return running.count(job) > 0; }
    void AbortReaderJob(ReaderJob job) override { calls << "AbortReaderJob " + ReaderJobName(job); }
    void AbortConnectJob() override { calls << "AbortConnectJob"; }
    void ResetReaderCheckMinutes() override { calls << "ResetReaderCheckMinutes"; }
    void UpdateExplorerSelection() override { calls << "UpdateExplorerSelection"; }
    QTreeWidgetItem* FindLocationNode(const QString& location) override { return locations.value(location); }
    void SetLocationFilter(const QString& filter) override { locationFilter = filter; }
    void DisconnectLocation(bool keepJobDialog) override
    {
        calls << QString("DisconnectLocation %1").arg(keepJobDialog);
    }
};

struct RecordingCardHolders : CardHolderServices {
    QStringList calls;
    bool cardSend = false, inOut = false, timeZoneSend = false, holidaySend = false;
    UserListViewState view;

    bool CardSendRunning() const override { return cardSend; }
    bool InOutRefreshRunning() const override { return inOut; }
    bool TimeZoneSendRunning() const override { return timeZoneSend; }
    bool HolidaySendRunning() const override { return holidaySend; }
    void AbortCardSend() override { calls << "AbortCardSend"; }
    void AbortInOutRefresh() override { calls << "AbortInOutRefresh"; }
    void AbortTimeZoneSend() override { calls << "AbortTimeZoneSend"; }
    void AbortHolidaySend() override { calls << "AbortHolidaySend"; }
    void AbortAddUserBlock() override { calls << "AbortAddUserBlock"; }
    void AbortDeleteUserBlock() override { calls << "AbortDeleteUserBlock"; }
    UserListViewState UserListView() const override { return view; }
    void SetUserListView(const UserListViewState& state) override { view = state; }
};

struct RecordingConfig : ConfigServices {
    QStringList calls;
    bool passwordSend = false;

    bool PasswordSendRunning() const override { return passwordSend; }
    void AbortPasswordSend() override { calls << "AbortPasswordSend"; }
    void AbortConnectionWizard() override { calls << "AbortConnectionWizard"; }
    void AbortFirmwareSend() override { calls << "AbortFirmwareSend"; }
};

struct RecordingTransactions : TransactionServices {
    QStringList calls;
    void CloseLiveTransactionWindow() override { calls << "CloseLiveTransactionWindow"; }
};

struct RecordingEngine : EngineServices {
    QStringList calls;
    void CancelModem(int channel) override { calls << QString("CancelModem %1").arg(channel); }
};

struct RecordingActivityLog : ActivityLogService {
    QStringList lines;
    void LogActivity(const QString& action) override { lines << action; }
};

// Installs the recorders in Neighbours and removes them again.
struct NeighbourScope {
    RecordingExplorer explorer;
    RecordingCardHolders cards;
    RecordingConfig config;
    RecordingTransactions transactions;
    RecordingEngine engine;
    RecordingActivityLog activityLog;

    NeighbourScope()
    {
        Neighbours.Explorer = &explorer;
        Neighbours.CardHolders = &cards;
        Neighbours.Config = &config;
        Neighbours.Transactions = &transactions;
        Neighbours.Engine = &engine;
        Neighbours.ActivityLog = &activityLog;
    }
    ~NeighbourScope() { Neighbours = TNeighbourServices(); }
    NeighbourScope(const NeighbourScope&) = delete;
    NeighbourScope& operator=(const NeighbourScope&) = delete;

    // Every call any recorder got, in recorder order.
    QStringList AllCalls() const
    {
        return explorer.calls + cards.calls + config.calls + transactions.calls + engine.calls;
    }
};
