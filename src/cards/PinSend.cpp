// The card send's PIN steps: SPS clears every PIN of the panels and counts the blocks; SPI sends the
// PINs of the location's card holders, up to 25 consecutive cards a block, every block to every
// PIN-capable panel in list order, each acknowledged before the next message.
#include "cards/TagUserForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QSet>
#include <QTreeWidgetItem>

namespace {

// At most this many panels receive PINs in one send.
constexpr int kMaxPinTargets = 300;
// A block covers at most 25 consecutive user numbers, 4 bytes each in PinBlockData.
constexpr int kMaxBlockCards = 25;
// Time a panel has to acknowledge a block before tmrGeneral fires.
constexpr int kPinReplyMs = 2000;

} // namespace

// Keeps the readers that can take PINs: a port, COMM_OK set, model 4 or above on a gateway type of
// 1 or more, and model 4 only from SW_REV 314. Readers sharing a non-empty PANEL_SN count once,
// and the first in rdrlr order is kept.
void TTagUserForm::BuildPinTargetList()
{
    PinTargets.clear();
    PinTargetCount = 0;
    if (!ConnectedLocationNode)
        return;
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetIndexName("rdrlr");
    readers.SetFilter(kLocationFilter, { SendLocation() });
    readers.SetFiltered(true);
    readers.Open();
    QSet<QString> panels;
    for (readers.First(); !readers.Eof() && PinTargetCount < kMaxPinTargets; readers.Next()) {
        const int port = int(readers.FieldByName("COM_HANDEL").AsInteger());
        const int model = int(readers.FieldByName("RDR_TYPE").AsInteger());
        if (port == 0 || !readers.FieldByName("COMM_OK").AsBool() || model < 4)
            continue;
        if (!Engine || Engine->gatwayType(static_cast<comm::PortHandle>(port)) < 1)
            continue;
        if (model == 4 && readers.FieldByName("SW_REV").AsInteger() < 314)
            continue;
        const QString panel = readers.FieldByName("PANEL_SN").AsString().trimmed();
        if (!panel.isEmpty()) {
            if (panels.contains(panel))
                continue;
            panels.insert(panel);
        }
        PinTarget target;
        target.Node = int(readers.FieldByName("NODE_ID").AsInteger());
        target.Port = port;
        target.ReaderName = readers.FieldByName("READER_ID").AsString().trimmed();
        target.SerialNumber = readers.FieldByName("SERIAL_NUM").AsString().trimmed();
        target.Model = model;
        target.PanelSerial = panel;
        target.Active = true;
        PinTargets.push_back(target);
        ++PinTargetCount;
    }
}

// Fills one block from PinSource's current row, skipping rows with a null TAGNUM. It stops before
// the row whose USERNUM would widen the block past 25. Returns false when no PIN was found, which
// ends the PIN step.
bool TTagUserForm::BuildNextPinBlock()
{
    PinBlockFirst = 0;
    PinBlockLast = 0;
    CurrentPinTarget = 0;
    PinBlockData.fill(0);
    bool found = false;
    if (!PinSource)
        return false;
    ads::TAdsTable& source = *PinSource;
    while (!source.Eof()) {
        const ads::TAdsField& pin = source.FieldByName("TAGNUM");
        if (!pin.IsNull()) {
            PinBlockLast = quint16(source.FieldByName("USERNUM").AsInteger());
            if (PinBlockFirst == 0)
                PinBlockFirst = PinBlockLast;
            const quint32 value = quint32(pin.AsInteger());
            // The slot is the offset from the block's first user: users 101 to 125 fill slots
            // 0-24, which are bytes 0-99, each PIN stored low byte first. Users without a PIN
            // leave zeros.
            const int slot = PinBlockLast - PinBlockFirst;
            for (int i = 0; i < 4; ++i)
                PinBlockData[size_t(4 * slot + i)] = std::uint8_t(value >> (8 * i));
            found = true;
        }
        source.Next();
        // A break leaves the source on the row that starts the next block. With first user 101,
        // user 126 gives 126 - 101 + 1 = 26, which ends the block.
        if (PinBlockFirst != 0 && !source.Eof()
            && int(quint16(source.FieldByName("USERNUM").AsInteger())) - PinBlockFirst + 1 > kMaxBlockCards)
            break;
    }
    return found;
}

// Needs PinSource open, and walks the whole table only to count blocks, so the caller must rewind
// it afterwards.
int TTagUserForm::CountPinBlocks()
{
    int blocks = 0;
    PinSource->First();
    while (BuildNextPinBlock())
        ++blocks;
    return blocks;
}

// After the clear-all message, the card message timer stays off while blocks are counted and a 50
// x 100 ms pause runs with progress. SpsDone is set even when PIN sending is off or no panel
// qualifies.
void TTagUserForm::CardStepStartPins()
{
    if (host_ && host_->PinSendOn()) {
        BuildPinTargetList();
        if (PinTargetCount > 0) {
            CardStatus("Clearing all PIN's from panel(s)");
            if (Engine)
                Engine->TxProgPINRange(0, 0, true, 0, 0, {}, false);
            PinSource = std::make_unique<ads::TAdsTable>(DM->TalvexConnection, "CARDUS2.DBF");
            PinSource->SetIndexName("User");
            PinSource->SetFilter(kLocationFilter, { SendLocation() });
            PinSource->SetFiltered(true);
            PinSource->Open();
            TmrCardMsgEvent->SetEnabled(false);
            const int blocks = CountPinBlocks();
            PinSource->First();
            for (int i = 0; i < 50; ++i) {
                if (PauseWithMessages)
                    PauseWithMessages(100);
                else
                    vcl::WaitUntil([] { return false; }, 100);
                if (host_)
                    host_->SetJobProgress(i + 1, 50);
            }
            CardStatus("Total PIN messages required " + QString::number(blocks));
            PinProgress = 0;
            PinProgressTotal = blocks;
            if (host_)
                host_->SetJobProgress(0, blocks);
            TmrCardMsgEvent->SetEnabled(true);
        }
    }
    SpsDone = 1;
}

void TTagUserForm::CardStepSendPins()
{
    // Any reason to skip marks the SPI step as done, so the card send can move on.
    if (!host_ || !host_->PinSendOn() || PinTargetCount == 0) {
        SpiDone = 1;
        return;
    }
    PinRetries = 0;
    if (!BuildNextPinBlock()) {
        SpiDone = 1;
        return;
    }
    SendNextPinBlock(nullptr);
}

// With no message, it starts or retries the current block on the current target. A reply m is
// matched by its byte 1 against the current target's node; a reply from another node re-arms the
// timer and is ignored. After the last target, the next block goes to target 0. When no block is
// left, it sends the closing message and frees PinSource.
void TTagUserForm::SendNextPinBlock(const std::uint8_t* m)
{
    tmrGeneral->SetEnabled(false);
    if (SpiDone != 0)
        return;
    CardSendTicks = 1;
    bool advance;
    if (m) {
        if (CurrentPinTarget >= PinTargetCount || m[1] != PinTargets[size_t(CurrentPinTarget)].Node) {
            tmrGeneral->SetEnabled(true);
            return;
        }
        advance = true;
    } else {
        advance = CurrentPinTarget >= PinTargetCount || !PinTargets[size_t(CurrentPinTarget)].Active;
    }
    while (advance) {
        PinRetries = 0;
        ++CurrentPinTarget;
        if (CurrentPinTarget < PinTargetCount) {
            advance = !PinTargets[size_t(CurrentPinTarget)].Active;
            continue;
        }
        if (!BuildNextPinBlock()) {
            if (Engine)
                Engine->TxProgPINRange(0, 0, false, 0, 0, {}, true);
            SpiDone = 1;
            PinSource.reset();
            return;
        }
        if (host_)
            host_->SetJobProgress(++PinProgress, PinProgressTotal);
        // Each new block goes to target 0 first; if that target is inactive, the loop keeps
        // advancing.
        advance = !PinTargets[0].Active;
        if (advance)
            continue;
    }
    const PinTarget& target = PinTargets[size_t(CurrentPinTarget)];
    CardStatus("Sending PIN's " + QString::number(PinBlockFirst) + " to " + QString::number(PinBlockLast));
    if (Engine)
        Engine->TxProgPINRange(static_cast<comm::PortHandle>(target.Port), std::uint8_t(target.Node), false, PinBlockFirst,
            PinBlockLast, std::span<const std::uint8_t>(PinBlockData.data(), size_t(4 * (PinBlockLast - PinBlockFirst + 1))),
            false);
    tmrGeneral->SetInterval(kPinReplyMs);
    tmrGeneral->SetEnabled(true);
}
