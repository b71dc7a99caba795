/*
 * Runs one worker thread that sets INCLOUD on QVTRANS rows for queued batches of marks. Write
 * queues a batch under the mutex. Run takes one batch at a time and writes it with the lock
 * released. The writing_ flag and the shared condition variable let Idle and WaitIdle tell when
 * both the queue and the current batch are done. The destructor sets ending_, and Run still writes
 * every queued batch before it disconnects.
 */
#include "cloud/MarkWriter.h"

#include "cloud/RowValues.h"

#include "platform/ads/Table.h"

namespace cloud {

TMarkWriter::TMarkWriter(DatabaseReach database, QObject* receiver, std::function<void(const QString&)> failed)
    : database_(std::move(database))
    , receiver_(receiver)
    , failed_(std::move(failed))
    , thread_([this] { Run(); })
{
}

TMarkWriter::~TMarkWriter()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TMarkWriter::Write(QList<TransactionMark> marks)
{
    if (marks.isEmpty())
        return;
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(std::move(marks));
    }
    changed_.notify_all();
}

bool TMarkWriter::Idle() const
{
    std::lock_guard lock(mutex_);
    return batches_.empty() && !writing_;
}

void TMarkWriter::WaitIdle() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return batches_.empty() && !writing_; });
}

void TMarkWriter::Run()
{
    ads::TAdsConnection db;
    database_.ApplyTo(db);
    std::unique_lock lock(mutex_);
    for (;;) {
        // This wakes for a new batch or for the end; an end with batches still queued writes them
        // all before the break below.
        changed_.wait(lock, [this] { return ending_ || !batches_.empty(); });
        if (batches_.empty())
            break; // ending, with everything written
        const QList<TransactionMark> marks = std::move(batches_.front());
        batches_.pop_front();
        // writing_ stays true while the batch is written unlocked, so WaitIdle cannot return
        // between the pop and the end of the write.
        writing_ = true;
        lock.unlock();
        WriteBatch(db, marks);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
    lock.unlock();
    try {
        if (db.IsConnected())
            db.Disconnect();
    } catch (const std::exception&) {
    }
}

void TMarkWriter::WriteBatch(ads::TAdsConnection& db, const QList<TransactionMark>& marks)
{
    try {
        if (!db.IsConnected())
            db.Connect();
        ads::TAdsTable rows(db, "QVTRANS.DBF");
        rows.Open();
        db.BeginTransaction();
        for (const TransactionMark& mark : marks) {
            // Only the row that was sent: a record number that now holds another row stays unmarked.
            if (!rows.GotoRecord(mark.RecNo) || TransactionFields(rows) != mark.Sent)
                continue;
            rows.Edit();
            rows.FieldByName("INCLOUD").SetBool(true);
            rows.Post();
        }
        db.Commit();
    } catch (const std::exception& error) {
        try {
            if (db.InTransaction())
                db.Rollback();
        } catch (const std::exception&) {
        }
        // The rows stay unmarked: the next pass sends them again rather than never.
        const QString reason = QString::fromUtf8(error.what());
        if (receiver_ && failed_)
            QMetaObject::invokeMethod(receiver_, [failed = failed_, reason] { failed(reason); }, Qt::QueuedConnection);
    }
}

} // namespace cloud
