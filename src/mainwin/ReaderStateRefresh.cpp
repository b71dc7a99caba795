// TQVMainForm: the door-state refresh (one reader of the connected location at a time), the answer to a
// reader's PC logon request outside the login job, the stored firmware revision from configuration
// reports, and the line lights, trace display and blinking buttons.
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/CloudServices.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/ExplorerReplyServices.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Timer.h"

#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// The serial number fills bytes 4 to 13 of a configuration report, so the firmware revision begins
// at byte 14.
constexpr int SerialNumberWidth = 10;

QString ConnectedLocationText()
{
    // Empty text when no location is connected.
    return ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString();
}

// Models 1-3 are never asked; a QV-LPXE (model 4) only with firmware newer than 3.10.
bool AnswersDoorState(ads::TAdsTable& readers)
{
    const qint64 model = readers.FieldByName("RDR_TYPE").AsInteger();
    if (model <= 3)
        return false;
    // For example, model 4 with SW_REV 310 is skipped and with 311 is asked; model 5 is asked at
    // any revision.
    return !(model == 4 && readers.FieldByName("SW_REV").AsInteger() <= 310);
}

void ToggleBold(QToolButton* button)
{
    // Flips bold on each call, so calling it on every other debug tick makes the text blink.
    if (!button)
        return;
    QFont font = button->font();
    font.setBold(!font.bold());
    button->setFont(font);
}

} // namespace

void TQVMainForm::StartDoorStatePass()
{
    // A call while a pass runs is ignored; otherwise the next tick reopens the reader table from
    // its first row.
    if (RdrStatePassActive)
        return;
    RdrStateRequestPending = false;
    RdrStateStartPass = true;
    tmrUpdateRdrState->SetEnabled(true);
}

void TQVMainForm::tmrUpdateRdrStateTimer()
{
    try {
        // One step per tick handles at most one reader.
        DoorStatePassStep();
    } catch (const std::exception& error) {
        // A database failure ends the pass; the next starter begins a new one.
        AddNetMessage(QString("Door state refresh stopped: %1").arg(QString::fromLocal8Bit(error.what())));
        tmrUpdateRdrState->SetEnabled(false);
        EndDoorStatePass();
    }
}

void TQVMainForm::DoorStatePassStep()
{
    // The timer stays off while a step runs and is switched back on only on the paths that
    // continue the pass, so steps never overlap.
    tmrUpdateRdrState->SetEnabled(false);
    if (!ConnectedLocationNode || !DM) {
        if (RdrStatePassActive)
            EndDoorStatePass();
        return;
    }
    if (RdrStateRequestPending) {
        // A reader that does not answer holds the pass only for a few ticks; then the pass goes on.
        if (++rdrStateWaitTicks_ < RdrStateReplyTicks) {
            tmrUpdateRdrState->SetEnabled(true);
            return;
        }
        AddNetMessage(
            QString("No door state reply from node %1 on port %2").arg(RdrStateNode).arg(RdrStatePort));
        RdrStateRequestPending = false;
    }
    if (RdrStateStartPass || !rdrStateTable_) {
        RdrStateStartPass = false;
        RdrStatePassActive = true;
        // A fresh pass opens its own copy of the readers table, in RDRLR index order and filtered
        // to the connected location.
        rdrStateTable_ = std::make_unique<ads::TAdsTable>(DM->TalvexConnection, "Readers.DBF");
        rdrStateTable_->SetIndexName("RDRLR");
        rdrStateTable_->SetFilter(kLocationFilter, { ConnectedLocationText() });
        rdrStateTable_->SetFiltered(true);
        rdrStateTable_->Open();
        rdrStateTable_->First();
    } else {
        // Skips readers that are not asked for door state, as AnswersDoorState decides.
        do
            rdrStateTable_->Next();
        while (!rdrStateTable_->Eof() && !AnswersDoorState(*rdrStateTable_));
    }
    if (rdrStateTable_->Eof()) {
        EndDoorStatePass();
        return;
    }
    RdrStatePort = static_cast<int>(rdrStateTable_->FieldByName("COM_HANDEL").AsInteger());
    const int node = static_cast<int>(rdrStateTable_->FieldByName("NODE_ID").AsInteger());
    // A request is sent only for a reader with COMM_OK set, a nonzero port and a valid bus node;
    // any other row starts no wait, and the next tick moves on.
    if (rdrStateTable_->FieldByName("COMM_OK").AsBool() && RdrStatePort != 0 && ValidBusNode(node)) {
        RdrStateRequestPending = true;
        RdrStateNode = node;
        rdrStateWaitTicks_ = 0;
        if (ProtocolEngine)
            ProtocolEngine->TxRequestRdrState(
                static_cast<comm::PortHandle>(RdrStatePort), static_cast<std::uint8_t>(node));
    }
    tmrUpdateRdrState->SetEnabled(true);
}

void TQVMainForm::EndDoorStatePass()
{
    RdrStatePassActive = false;
    RdrStateRequestPending = false;
    // Dropping the table makes the next pass reopen it.
    rdrStateTable_.reset();
    if (ExplorerReplyServices* explorer = Neighbours.ExplorerReplies) {
        // The explorer learns that the pass is done and refills the list for the selected node.
        explorer->SetDoorStatePassDone(true);
        explorer->FillListView(SelectedTreeNode);
    }
}

void TQVMainForm::HandlePcLoginRequest(const std::uint8_t* m, int port)
{
    // Byte 1 of the message is the node; the node and port are kept even when no location is
    // connected.
    const int node = m[1];
    PcLoginNode = node;
    PcLoginPort = port;
    if (!DM || !ConnectedLocationNode)
        return;
    const QString location = ConnectedLocationText();
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetIndexName("RDRTRNDLOC");
    readers.Open();
    // RDRTRNDLOC is searched by node and location; the loop walks the rows with that key until it
    // reaches the reader on the requesting port.
    if (readers.FindKey({ node, location })) {
        while (!readers.Eof() && readers.FieldByName("NODE_ID").AsInteger() == node
            && readers.FieldByName("LOCATION").AsString() == location) {
            if (readers.FieldByName("COM_HANDEL").AsInteger() != port) {
                readers.Next();
                continue;
            }
            // With both node and location logged in, the reader gets a server status answer
            // carrying its trimmed serial number; otherwise the reader is marked logged out in the
            // table, in NodeLoggedIn, in the explorer and, with mobile access, in the cloud.
            if (NodeLoggedIn.Get(port, node) && LocationLoggedIn) {
                // The reader empties its stored transactions next; the pump stores them.
                TransReportsExpected = true;
                ++PendingTransReports;
                if (ProtocolEngine)
                    ProtocolEngine->TxPCServerStatus(static_cast<comm::PortHandle>(port),
                        static_cast<std::uint8_t>(node), true, true,
                        readers.FieldByName("SERIAL_NUM").AsString().trimmed().toStdString());
            } else {
                const QString reader = readers.FieldByName("READER_ID").AsString();
                const QString readerLocation = readers.FieldByName("LOCATION").AsString();
                readers.Edit();
                readers.FieldByName("PC_LOGIN").SetBool(false);
                readers.Post();
                NodeLoggedIn.Set(port, node, false);
                if (ExplorerReplyServices* explorer = Neighbours.ExplorerReplies)
                    explorer->SetReaderNodeState(-1, reader, 1, node, readerLocation);
                if (MobileAccessOn && Neighbours.Cloud)
                    Neighbours.Cloud->CloudSetReaderLogin(reader, false, readerLocation);
            }
            // Only the first row on the requesting port is handled.
            break;
        }
    }
    readers.Close();
    if (DM->ApllLocations.Active())
        DM->ApllLocations.Refresh();
}

void TQVMainForm::UpdateReaderSwRev(const std::uint8_t* m)
{
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    if (!explorer || !DM)
        return;
    // The serial number is zero-terminated text from [4], never longer than its field.
    QString serial;
    // Example: serial bytes 'A','B',0 give "AB"; without a zero the loop stops after ten
    // characters.
    for (int k = 4; k < 4 + SerialNumberWidth && m[k] != 0; ++k)
        serial += QChar(m[k]);
    // The revision is big-endian: m[14] = 1 and m[15] = 55 give 311.
    const int revision = m[14] * 256 + m[15];
    if (!explorer->FindReaderBySerial(serial))
        return;
    // The record edited below is whichever row ApllReaders is on after the serial is found.
    ads::TAdsTable& readers = DM->ApllReaders;
    // An unchanged revision writes nothing and leaves the cloud untouched.
    if (readers.FieldByName("SW_REV").AsInteger() == revision)
        return;
    readers.Edit();
    readers.FieldByName("SW_REV").SetInteger(revision);
    readers.Post();
    readers.Refresh();
    if (MobileAccessOn && Neighbours.Cloud)
        Neighbours.Cloud->CloudUpdateReaderFirmware();
}

void TQVMainForm::tmrDebugTimer()
{
    // The Tx and Rx panels show red during activity and green otherwise, and every queued debug
    // line is drained on each tick.
    if (ShowNetMessages) {
        auto light = [this](const char* name, bool activity) {
            if (auto* panel = findChild<QLabel*>(name)) {
                panel->setAutoFillBackground(true);
                QPalette palette = panel->palette();
                palette.setColor(QPalette::Window, activity ? Qt::red : Qt::green);
                panel->setPalette(palette);
            }
        };
        if (ProtocolEngine) {
            light("pnlTx", ProtocolEngine->getTxLightStatus());
            light("pnlRx", ProtocolEngine->getRxLightStatus());
            while (const char* line = ProtocolEngine->getNextDebugStr())
                AddNetMessage(QString::fromLocal8Bit(line));
        }
    }
    // BlinkPhase flips on each tick, so the blinking below runs on every second tick only.
    BlinkPhase = !BlinkPhase;
    if (!BlinkPhase)
        return;
    if (DoorAlarmBlink)
        ToggleBold(findChild<QToolButton*>("btnDoorStatus"));
    auto* lockdown = findChild<QToolButton*>("btnLockdown");
    // The lockdown button blinks only while its Button colour equals its Highlight colour.
    if (lockdown
        && lockdown->palette().color(QPalette::Button) == lockdown->palette().color(QPalette::Highlight))
        ToggleBold(lockdown);
}
