// TQVMainForm: acknowledgement routing. An Ack names only the node that sends it ([1]) and the type it
// acknowledges ([2], bit 7 "refused"); the run-time state of the jobs and the dialogs registered for it
// decide which waiting party continues. Nothing is sent from here but the resend of a refused card block.
#include "mainwin/MainForm.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/CardHolderReplyServices.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/DialogReplies.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"

namespace {

namespace MessageType = comm::MessageType;

constexpr int RefusedBit = 0x80;

} // namespace

void TQVMainForm::HandleAckMessage(const std::uint8_t* m, int port)
{
    const int node = m[1];
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    CardHolderReplyServices* cards = Neighbours.CardHolderReplies;
    CardHolderServices* cardJobs = Neighbours.CardHolders;
    const bool restore = explorer && ReaderJobRuns(ReaderJob::Restore);
    const bool cardSend = cards && cardJobs && cardJobs->CardSendRunning();

    // Hubs and gateways acknowledge for the whole bus (node 0).
    if (node == 0) {
        switch (m[2]) {
        case MessageType::DownloadFirmware:
            DialogReplies.DeliverAck(ReplyDialog::FirmwareSend, m, port);
            break;
        case MessageType::ModifyWirelessReaders:
        case MessageType::RequestWirelessReaders:
        case MessageType::SetWirelessConfig:
            DialogReplies.DeliverAck(ReplyDialog::WirelessReaders, m, port);
            break;
        default:
            break;
        }
        return;
    }

    const int type = m[2] & 0x7F;
    auto panelAck = [&] { DialogReplies.DeliverAck(ReplyDialog::PanelLpx, m, port); };
    auto restoreAck = [&] {
        if (restore)
            explorer->HandleRestoreAck(type, m);
    };
    switch (type) {
    case MessageType::SetConfiguration:
    case MessageType::SetInputConfig:
    case MessageType::SetOutputConfig:
    case MessageType::SetInputPolarity:
        restoreAck();
        panelAck();
        break;
    case MessageType::DownloadReaderSw:
        DialogReplies.DeliverAck(ReplyDialog::FirmwareSend, m, port);
        break;
    case MessageType::GroupControl:
        // A refused join is no membership: the waiting sender tries again.
        if (!(m[2] & RefusedBit)) {
            AckedNode = node;
            AckedPort = port;
        }
        panelAck();
        break;
    case MessageType::ProgramCards:
        if (cardSend && !cards->CardStepDone() && !cards->CardSendAborted())
            cards->SendNextCardBlock(m);
        else
            DialogReplies.DeliverAckToAny(m, port);
        break;
    case MessageType::SetCardStatus:
        if (!cardSend)
            break;
        if (m[2] & RefusedBit)
            ResendRefusedCardBlock();
        else
            cardBlockRefusals_ = 0;
        if (!cards->CardStepDone() && !cards->CardSendAborted())
            cards->SendNextCardBlock(m);
        break;
    case MessageType::AntipassbackForgive:
        // A refused command ends no wait: the sender tries again or counts the reader as not answering.
        if (!(m[2] & RefusedBit) && AwaitsAnswer(node, port)) {
            AckedNode = node;
            AckedPort = port;
        }
        break;
    case MessageType::SetTimeZone:
    case MessageType::SetApb:
        if (restore)
            explorer->HandleRestoreAck(type, m);
        else if (cardJobs && cards && cardJobs->TimeZoneSendRunning())
            type == MessageType::SetTimeZone ? cards->SendNextTimeZone(m) : cards->SendNextApbConfig(m);
        break;
    case MessageType::SetNetworkPassword:
        if (Neighbours.Config && Neighbours.Config->PasswordSendRunning())
            DialogReplies.DeliverAck(ReplyDialog::NetworkPassword, m, port);
        break;
    case MessageType::ProgramLimitedUse:
        // The user dialog's limited-use send, or a panel dialog programming a card range.
        DialogReplies.DeliverAckToAny(m, port);
        break;
    case MessageType::SetHolidays:
        if (!(m[2] & RefusedBit)) {
            AckedNode = node;
            AckedPort = port;
        }
        if (restore)
            explorer->HandleRestoreAck(type, m);
        else if (HolidaysPageOn && cards && cardJobs && cardJobs->HolidaySendRunning())
            cards->SendNextHolidays(m);
        break;
    case MessageType::SetPinRange:
        if (cardSend && !cards->PinStepDone() && !cards->CardSendAborted())
            cards->SendNextPinBlock(m);
        break;
    case MessageType::SetFac:
    case MessageType::SetWiegand:
    case MessageType::SetTransactionLog:
    case MessageType::SetBatteryStatus:
        restoreAck();
        break;
    case MessageType::SetReaderId:
        restoreAck();
        if (explorer)
            explorer->SetReaderRenamePending(false);
        break;
    case MessageType::SetTimeStamp:
        if (cardSend && !cards->TimeStampStepDone() && !cards->CardSendAborted())
            cards->SendNextTimeStamp(m);
        break;
    case MessageType::SetLockdownMode:
        if (m[2] & RefusedBit)
            break;
        LockdownAckNode = node;
        LockdownAckPort = port;
        if (AwaitsAnswer(node, port)) {
            AckedNode = node;
            AckedPort = port;
        }
        break;
    default:
        break;
    }
}

// A refused Set Card Status: the kept block goes out again, but a panel that keeps refusing the same
// block gets it at most MaxCardBlockResends times; then the operator is told and the send moves on.
void TQVMainForm::ResendRefusedCardBlock()
{
    CardHolderReplyServices* cards = Neighbours.CardHolderReplies;
    cards->SetCardRetryCount(0);
    const KeptCardStatus kept = cards->LastCardStatus();
    if (refusedCardBlock_ && *refusedCardBlock_ == kept) {
        ++cardBlockRefusals_;
    } else {
        refusedCardBlock_ = kept;
        cardBlockRefusals_ = 1;
    }
    if (cardBlockRefusals_ <= MaxCardBlockResends) {
        cards->RestartBlockSequence();
        if (ProtocolEngine)
            ProtocolEngine->TxSetCardStatus(static_cast<comm::PortHandle>(kept.Port),
                static_cast<std::uint8_t>(kept.Node), 0, static_cast<std::uint16_t>(kept.FirstCard),
                static_cast<std::uint16_t>(kept.LastCard), kept.StatusBytes, true, kept.Bit7);
        return;
    }
    if (cardBlockRefusals_ == MaxCardBlockResends + 1)
        AddWarning(QString("Reader at node %1 refused cards %2 to %3 %4 times; they were not sent")
                       .arg(kept.Node)
                       .arg(kept.FirstCard)
                       .arg(kept.LastCard)
                       .arg(cardBlockRefusals_),
            false);
}
