// TQVMainForm: links whose bytes arrived between the pump's ticks. The tick alone would leave each reply
// waiting 20 ms on average, about a request's and its reply's own time on the line, so the messages that
// arriving bytes complete are handed out at once. The hand-out runs on the next turn of the event loop,
// never inside the port's receive event (a consumer may close that port), and never inside the tick or
// another hand-out (a consumer may keep the message loop running).
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/ExplorerReplyServices.h"
#include "services/NeighbourServices.h"
#include "platform/vcl/Timer.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

int TQVMainForm::PumpedSlotCount() const
{
    const ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    return explorer ? std::clamp(explorer->LastSlotIndex(), 0, LinkTableSize - 1) + 1 : LinkTableSize;
}

void TQVMainForm::HandOut(const std::function<void()>& work)
{
    struct Scope {
        TQVMainForm& form;
        ~Scope()
        {
            form.handingOut_ = false;
            // Bytes that arrived while a consumer kept the message loop running are handed out next.
            if (!form.arrivedPorts_.empty())
                form.PostArrivalHandOut();
        }
    } scope { *this };
    handingOut_ = true;
    work();
}

void TQVMainForm::ListenForArrivals(comm::TQVProtocolForm& engine)
{
    if (listenedEngine_ == &engine)
        return;
    listenedEngine_ = &engine;
    engine.SetArrivalListener([form = QPointer<TQVMainForm>(this)](comm::PortHandle port) {
        if (form)
            form->LinkBytesArrived(port);
    });
}

void TQVMainForm::LinkBytesArrived(int port)
{
    arrivedPorts_.insert(port);
    PostArrivalHandOut();
}

void TQVMainForm::PostArrivalHandOut()
{
    if (arrivalHandOutPosted_)
        return;
    arrivalHandOutPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { HandOutArrivedLinks(); }, Qt::QueuedConnection);
}

void TQVMainForm::HandOutArrivedLinks()
{
    arrivalHandOutPosted_ = false;
    comm::TQVProtocolForm* engine = ProtocolEngine;
    // A hand-out under way posts this again when it ends; while the pump stands still (a connect, the
    // close), the bytes wait for its next tick.
    if (handingOut_ || ShuttingDown || !engine || engine != listenedEngine_ || !Timer1->Enabled())
        return;
    HandOut([&] {
        const int slotCount = PumpedSlotCount();
        while (!arrivedPorts_.empty() && !ShuttingDown) {
            const int port = *arrivedPorts_.begin();
            arrivedPorts_.erase(arrivedPorts_.begin());
            for (int i = 0; i < slotCount; ++i) {
                if (ConnectionSlots[i].PortHandle == port) {
                    DrainLink(*engine, ConnectionSlots[i]);
                    break;
                }
            }
        }
    });
    RestoreUnattendedAfterLogin();
}
