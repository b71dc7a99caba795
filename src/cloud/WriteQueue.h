#pragma once
// The write-throughs on their way to the cloud service. Each unit of work is one or more requests in
// order (an event's transaction and its change flag, the five renames of a location, ...). The queue
// hands each unit to the web data module's series lane as it comes and returns at once: the module's
// thread sends one request at a time, in the order the units were queued, and the interface thread
// never waits for the service nor takes part between two requests. The replies come back to the
// interface thread, which ends each unit at the first request not accepted (with its line) and tells
// the unit whether the cloud took it.
//
// A service that gives no answer (nothing within the time-out, a redirect loop, a refused redirect)
// stops the queue: the unit under way and every unit queued behind it or later are not sent and told
// so, until Resume. Units beyond the bound, and inserts while a synchronisation pass runs (the pass
// sends the same rows), are not sent either. Whatever was not sent for these reasons is left for the
// next pass (LeftForPass).
#include "cloud/CloudProtocol.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

namespace cloud {

class TWDM;

// One request of a unit, what counts as its acceptance, and its lines.
struct WriteStep {
    CloudRequest Request;
    // The status texts, or else the status codes, taken as success; with neither, any answer is.
    QStringList Accepted;
    QList<int> AcceptedCodes;
    // A refusal's line is the prefix and the status text; when nothing answered it is Unanswered, or
    // else the prefix alone.
    QString Prefix;
    QString Unanswered;
    bool Quiet = false; // no line at all (a change flag: its reply does not matter)
};

// Why a unit was not taken.
enum class NotTaken {
    Refused, // a request was answered with a status not accepted
    Unanswered, // the service gave no answer to a request of the unit
    NotSent, // the queue was stopped or full, or held the unit for the pass
};

struct WriteUnit {
    QList<WriteStep> Steps;
    // An insert of a row the synchronisation pass also sends while it is unmarked.
    bool Insert = false;
    std::function<void()> Taken; // every request accepted
    std::function<void(NotTaken, int step)> Failed; // step: the request (0 first) that was not taken
};

class TWriteQueue : public QObject {
public:
    // The most units queued at once.
    static constexpr std::size_t kMaxUnits = 1000;

    // client may give none (no web data module): a unit then counts as unanswered.
    TWriteQueue(std::function<TWDM*()> client, std::function<void(const QString&)> line, QObject* parent = nullptr);

    // Queues the unit and returns; or tells it at once that it was not sent.
    void Queue(WriteUnit unit);

    // Nothing queued and no request under way.
    bool Idle() const { return units_.empty(); }
    std::size_t Queued() const { return units_.size(); }
    // The service gave no answer; nothing is sent until Resume.
    bool Stopped() const { return stopped_; }
    void Resume();
    // Stops the queue as a service that does not answer does.
    void Stop();
    // Inserts are not sent while held (a synchronisation pass runs).
    void HoldInserts(bool hold) { holdInserts_ = hold; }
    // Units were left unsent since the last ClearLeftForPass.
    bool LeftForPass() const { return leftForPass_; }
    void ClearLeftForPass() { leftForPass_ = false; }
    void LeaveForPass() { leftForPass_ = true; }

    // Told when the queue stops (the service gave no answer) and when its last unit is done.
    std::function<void()> OnStopped;
    std::function<void()> OnIdle;

private:
    TWDM* Lane();
    void Replied(const QList<CloudReply>& replies);
    void Done(); // the last unit is told
    void Say(const WriteStep& step, const CloudReply& reply) const;
    static bool Accepts(const QStringList& accepted, const QList<int>& codes, const CloudReply& reply);
    static void Fail(WriteUnit& unit, NotTaken why, int step = 0);

    std::function<TWDM*()> client_;
    std::function<void(const QString&)> line_;
    std::deque<WriteUnit> units_; // handed to the lane, in order; the first is under way
    TWDM* lane_ = nullptr; // the module whose lane replies to this queue
    bool stopped_ = false;
    bool holdInserts_ = false;
    bool leftForPass_ = false;
};

} // namespace cloud
