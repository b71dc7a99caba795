// TQVMainForm: acknowledgement routing. An Ack names only the node that sends it ([1]) and the type it
// acknowledges ([2], bit 7 "refused"); the run-time state of the jobs and dialogs decides which waiting
// party continues. Nothing is sent from here but the resend of a refused card block.
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/CardHolderReplyServices.h"
#include "services/CardHolderServices.h"
#include "services/ConfigReplyServices.h"
#include "services/ConfigServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"

namespace {

enum : int {
    SetConfiguration = 9,
    DownloadReaderSw = 10,
    GroupControl = 14,
    ProgramCards = 16,
    SetCardStatus = 19,
    AntipassbackForgive = 26,
    SetTimeZone = 29,
    SetNetworkPassword = 30,
    ProgramLimitedUse = 31,
    SetInputConfig = 34,
    SetHolidays = 37,
    SetApb = 40,
    SetPinRange = 46,
    SetFac = 52,
    SetReaderId = 55,
    SetTimeStamp = 60,
    SetOutputConfig = 70,
    SetWiegand = 75,
    SetTransactionLog = 79,
    SetBatteryStatus = 82,
    SetInputPolarity = 85,
    SetLockdownMode = 102,
    // Acknowledged for the whole bus (node 0).
    DownloadFirmwareNoNode = 191,
    ModifyWirelessReaders = 192,
    RequestWirelessReaders = 193,
    SetWirelessConfig = 197,
};

constexpr int RefusedBit = 0x80;

} // namespace

void TQVMainForm::HandleAckMessage(const std::uint8_t* m, int)
{
    const int node = m[1];
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    CardHolderReplyServices* cards = Neighbours.CardHolderReplies;
    CardHolderServices* cardJobs = Neighbours.CardHolders;
    ConfigReplyServices* config = Neighbours.ConfigReplies;
    const bool restore = explorer && ReaderJobRuns(ReaderJob::Restore);
    const bool cardSend = cards && cardJobs && cardJobs->CardSendRunning();

    if (node == 0) {
        switch (m[2]) {
        case DownloadFirmwareNoNode:
            if (FirmwareSendActive && config)
                config->SetFirmwareAckReceived();
            break;
        case ModifyWirelessReaders:
            if (WirelessDialogOpen && config)
                config->ClearWirelessModifyPending();
            break;
        case RequestWirelessReaders:
        case SetWirelessConfig:
            if (WirelessDialogOpen && config)
                config->SetWirelessCommandAcked();
            break;
        default:
            break;
        }
        return;
    }

    const int type = m[2] & 0x7F;
    auto panelAck = [&] {
        if (LpxPropsOpen && config)
            config->SetPanelAckReceived();
    };
    auto restoreAck = [&] {
        if (restore)
            explorer->HandleRestoreAck(type, m);
    };
    switch (type) {
    case SetConfiguration:
    case SetInputConfig:
    case SetOutputConfig:
    case SetInputPolarity:
        restoreAck();
        panelAck();
        break;
    case DownloadReaderSw:
        if (FirmwareSendActive && config)
            config->SetFirmwareAckReceived();
        break;
    case GroupControl:
        AckedNode = node;
        panelAck();
        break;
    case ProgramCards:
        if (cardSend && !cards->CardStepDone() && !cards->CardSendAborted())
            cards->SendNextCardBlock(m);
        break;
    case SetCardStatus:
        if (!cardSend)
            break;
        if (m[2] & RefusedBit)
            ResendRefusedCardBlock();
        else
            cardBlockRefusals_ = 0;
        if (!cards->CardStepDone() && !cards->CardSendAborted())
            cards->SendNextCardBlock(m);
        break;
    case AntipassbackForgive:
        if (CurrentReaderIs(node))
            AckedNode = node;
        break;
    case SetTimeZone:
    case SetApb:
        if (restore)
            explorer->HandleRestoreAck(type, m);
        else if (cardJobs && cards && cardJobs->TimeZoneSendRunning())
            type == SetTimeZone ? cards->SendNextTimeZone(m) : cards->SendNextApbConfig(m);
        break;
    case SetNetworkPassword:
        if (PasswordDialogOpen && config && Neighbours.Config && Neighbours.Config->PasswordSendRunning())
            config->SendNextPassword(m);
        break;
    case ProgramLimitedUse:
        LimitedUseAckPending = false;
        break;
    case SetHolidays:
        AckedNode = node;
        if (restore)
            explorer->HandleRestoreAck(type, m);
        else if (HolidaysPageOn && cards && cardJobs && cardJobs->HolidaySendRunning())
            cards->SendNextHolidays(m);
        break;
    case SetPinRange:
        if (cardSend && !cards->PinStepDone() && !cards->CardSendAborted())
            cards->SendNextPinBlock(m);
        break;
    case SetFac:
    case SetWiegand:
    case SetTransactionLog:
    case SetBatteryStatus:
        restoreAck();
        break;
    case SetReaderId:
        restoreAck();
        if (explorer)
            explorer->SetReaderRenamePending(false);
        break;
    case SetTimeStamp:
        if (cardSend && !cards->TimeStampStepDone() && !cards->CardSendAborted())
            cards->SendNextTimeStamp(m);
        break;
    case SetLockdownMode:
        LockdownAckNode = node;
        if (CurrentReaderIs(node))
            AckedNode = node;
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
