#pragma once
// Writes the INCLOUD marks of the transactions the cloud took, on a thread of its own with its own
// database connection: the event intake on the interface thread never waits for them, and a mark is
// never part of the intake's open transaction (which could still be given up). Marks come in batches;
// each batch is one database transaction, and a record marks only while it still holds what was sent.
#include "cloud/CloudProtocol.h"
#include "cloud/DatabaseReach.h"

#include <QList>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cloud {

struct TransactionMark {
    qint64 RecNo = 0;
    Fields Sent;
};

class TMarkWriter {
public:
    // failed is told why a batch was not stored, on the receiver's thread; the receiver outlives the writer.
    TMarkWriter(DatabaseReach database, QObject* receiver, std::function<void(const QString&)> failed);
    // Writes what was handed over, then ends its thread.
    ~TMarkWriter();
    TMarkWriter(const TMarkWriter&) = delete;
    TMarkWriter& operator=(const TMarkWriter&) = delete;

    const DatabaseReach& Database() const { return database_; }
    // Hands a batch to the thread and returns.
    void Write(QList<TransactionMark> marks);
    // Whether every batch handed over is written (or given up).
    bool Idle() const;
    // Waits until it is; for a thread of its own (a pass that must see every mark).
    void WaitIdle() const;

private:
    void Run();
    void WriteBatch(ads::TAdsConnection& db, const QList<TransactionMark>& marks);

    const DatabaseReach database_;
    QObject* const receiver_;
    std::function<void(const QString&)> failed_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<QList<TransactionMark>> batches_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace cloud
