#include "cloud/WriteQueue.h"

#include "cloud/WebDataModule.h"

namespace cloud {

TWriteQueue::TWriteQueue(std::function<TWDM*()> client, std::function<void(const QString&)> line, QObject* parent)
    : QObject(parent)
    , client_(std::move(client))
    , line_(std::move(line))
{
}

void TWriteQueue::Fail(WriteUnit& unit, NotTaken why, int step)
{
    if (unit.Failed)
        unit.Failed(why, step);
}

TWDM* TWriteQueue::Lane()
{
    TWDM* client = client_ ? client_() : nullptr;
    if (client && client != lane_) {
        lane_ = client;
        client->SetSeriesReceiver(this, [this](const SeriesReplies& replies) { Replied(replies); });
    }
    return client;
}

void TWriteQueue::Queue(WriteUnit unit)
{
    if (stopped_ || units_.size() >= kMaxUnits || (unit.Insert && holdInserts_)) {
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    if (unit.Steps.isEmpty()) {
        if (unit.Taken)
            unit.Taken();
        return;
    }
    TWDM* lane = Lane();
    if (!lane) {
        // No web data module: the unit got no answer.
        Say(unit.Steps.first(), { false, 0, {}, {}, QStringLiteral("no web data module") });
        stopped_ = true;
        leftForPass_ = true;
        Fail(unit, NotTaken::Unanswered);
        if (OnStopped)
            OnStopped();
        return;
    }
    QList<SeriesStep> steps;
    steps.reserve(unit.Steps.size());
    for (const WriteStep& step : unit.Steps)
        steps.append({ step.Request,
            [accepted = step.Accepted, codes = step.AcceptedCodes](const CloudReply& reply) {
                return Accepts(accepted, codes, reply);
            } });
    units_.push_back(std::move(unit));
    lane->QueueSeries(std::move(steps));
}

void TWriteQueue::Stop()
{
    stopped_ = true;
    leftForPass_ = true;
    // The lane sends nothing more: the units handed to it come back unsent, each told then.
    if (TWDM* lane = Lane())
        lane->StopSeries();
}

void TWriteQueue::Resume()
{
    stopped_ = false;
    if (TWDM* lane = Lane())
        lane->ResumeSeries();
}

void TWriteQueue::Done()
{
    if (units_.empty() && OnIdle)
        OnIdle();
}

bool TWriteQueue::Accepts(const QStringList& accepted, const QList<int>& codes, const CloudReply& reply)
{
    if (!accepted.isEmpty())
        return accepted.contains(reply.StatusText);
    if (!codes.isEmpty())
        return codes.contains(reply.StatusCode);
    return true;
}

void TWriteQueue::Say(const WriteStep& step, const CloudReply& reply) const
{
    if (step.Quiet || !line_)
        return;
    if (reply.Answered) {
        line_(step.Prefix + reply.StatusText);
        return;
    }
    if (!step.Unanswered.isEmpty()) {
        line_(step.Unanswered);
        return;
    }
    QString alone = step.Prefix.trimmed();
    if (alone.endsWith(':'))
        alone.chop(1);
    line_(alone.isEmpty() ? QStringLiteral("No answer from the cloud") : alone);
}

void TWriteQueue::Replied(const QList<CloudReply>& replies)
{
    if (units_.empty())
        return;
    WriteUnit unit = std::move(units_.front());
    units_.pop_front();
    if (replies.isEmpty()) {
        // The lane was stopped: the unit was not sent.
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return Done();
    }
    for (int at = 0; at < replies.size(); ++at) {
        const CloudReply& reply = replies[at];
        const WriteStep& step = unit.Steps[at];
        const bool last = at + 1 >= unit.Steps.size();
        if (!reply.Answered) {
            Say(step, reply);
            stopped_ = true;
            leftForPass_ = true;
            // A change flag nothing answered comes after what the cloud took: the unit stands.
            if (step.Quiet && last) {
                if (unit.Taken)
                    unit.Taken();
            } else {
                Fail(unit, NotTaken::Unanswered, at);
            }
            if (OnStopped)
                OnStopped();
            return Done();
        }
        if (!Accepts(step.Accepted, step.AcceptedCodes, reply)) {
            Say(step, reply);
            Fail(unit, NotTaken::Refused, at);
            return Done();
        }
        if (last && unit.Taken)
            unit.Taken();
    }
    Done();
}

} // namespace cloud
