// The cloud form's side of the write queue: units queued from the operations, the INCLOUD marks their
// outcomes leave, and the synchronisation pass that sends what the queue left: after the service
// answers again, after a full queue has emptied, and after a pass that ran while inserts waited.
#include "cloud/CloudDB.h"
#include "cloud/CloudSync.h"
#include "cloud/MarkWriter.h"
#include "cloud/RowValues.h"
#include "cloud/WebDataModule.h"
#include "cloud/WriteQueue.h"

#include "data/DataModule.h"

#include "platform/vcl/Timer.h"

#include <utility>

using cloud::ResourcePath;

namespace {

// Marks of taken transactions are written together, in one database transaction: when this many
// wait, this long after the first, before a pass and when the form goes. A commit for each event
// would cost the database as much again as storing it.
constexpr qsizetype kMarksPerWrite = 64;
constexpr int kMarkDelayMs = 1000;

} // namespace

cloud::TWriteQueue& TfrmCloudDB::Writes()
{
    if (!writes_) {
        writes_ = std::make_unique<cloud::TWriteQueue>(
            [this] { return wdm_.get(); }, [this](const QString& text) { Line(text); }, this);
        writes_->OnIdle = [this] { MaybeStartSyncPass(); };
    }
    return *writes_;
}

bool TfrmCloudDB::CloudWritesIdle() const
{
    return (!writes_ || writes_->Idle()) && (!markWriter_ || markWriter_->Idle());
}

bool TfrmCloudDB::CloudWritesStopped() const { return writes_ && writes_->Stopped(); }

cloud::WriteUnit TfrmCloudDB::Unit(const QList<Step>& steps, const char* flag)
{
    cloud::WriteUnit unit;
    for (const Step& step : steps) {
        cloud::WriteStep request;
        request.Request = { step.method, step.path, step.fields, {} };
        request.Accepted = step.accepted;
        request.Prefix = step.prefix;
        unit.Steps << request;
    }
    if (flag)
        unit.Steps << FlagStep(flag);
    return unit;
}

void TfrmCloudDB::Queue(const QList<Step>& steps, const char* flag, std::function<void()> taken,
    std::function<void()> failed, bool insert)
{
    cloud::WriteUnit unit = Unit(steps, flag);
    unit.Insert = insert;
    unit.Taken = std::move(taken);
    if (failed)
        unit.Failed = [failed = std::move(failed)](cloud::NotTaken, int) { failed(); };
    Writes().Queue(std::move(unit));
}

cloud::WriteStep TfrmCloudDB::FlagStep(const char* flag)
{
    cloud::WriteStep step;
    step.Request = { "PUT", cloud::MobileDevicesBulkPath(), { { flag, "1" } }, {} };
    step.Quiet = true;
    return step;
}

void TfrmCloudDB::MarkTransactionInCloud(qint64 recNo, const cloud::Fields& sent)
{
    pendingMarks_.append({ recNo, sent });
    if (pendingMarks_.size() >= kMarksPerWrite) {
        FlushTransactionMarks();
        return;
    }
    if (!markTimer_) {
        markTimer_ = new vcl::TTimer(this, kMarkDelayMs, false);
        markTimer_->SetOnTimer([this] { FlushTransactionMarks(); });
    }
    if (!markTimer_->Enabled())
        markTimer_->SetEnabled(true);
}

void TfrmCloudDB::FlushTransactionMarks()
{
    if (markTimer_)
        markTimer_->SetEnabled(false);
    if (pendingMarks_.isEmpty() || !DM)
        return;
    const cloud::DatabaseReach database = cloud::DatabaseReach::Of(DM->AdsConnectProc);
    // Another database open now: the old one's writer ends once it has written what it holds.
    if (!markWriter_ || markWriter_->Database() != database)
        markWriter_ = std::make_shared<cloud::TMarkWriter>(
            database, this, [this](const QString& reason) { Line("Cloud mark not stored: " + reason); });
    QList<cloud::TransactionMark> marks;
    marks.reserve(pendingMarks_.size());
    for (auto& [recNo, sent] : std::exchange(pendingMarks_, {}))
        marks.append({ recNo, std::move(sent) });
    markWriter_->Write(std::move(marks));
}

void TfrmCloudDB::MaybeStartSyncPass()
{
    if (!CloudConnected || !writes_ || !writes_->LeftForPass() || writes_->Stopped() || !writes_->Idle())
        return;
    if (SyncModule().Running())
        return; // its end looks again
    writes_->ClearLeftForPass();
    StartSyncPass();
}

void TfrmCloudDB::SyncPassEnded(bool answered)
{
    if (writes_)
        writes_->HoldInserts(false);
    if (!answered) {
        Writes().Stop();
        return;
    }
    MaybeStartSyncPass();
}

void TfrmCloudDB::ResumeWrites()
{
    cloud::TWriteQueue& writes = Writes();
    // The held units go before the pass (which starts once the queue is empty). A delete thus reaches
    // the cloud before the pass sends a row made again under the same name, which the other order would
    // delete again. An update of a row the pass has still to send is refused "Not Found" instead, which
    // is harmless: the pass sends that row with its current values.
    writes.Resume();
    writes.LeaveForPass();
    MaybeStartSyncPass();
}

void TfrmCloudDB::ServiceReplied(const cloud::CloudReply& reply)
{
    // The service answers again: what waited goes with a pass.
    if (reply.Answered && writes_ && writes_->Stopped() && CloudConnected)
        ResumeWrites();
}
