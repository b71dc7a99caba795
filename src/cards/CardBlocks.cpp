// The card send's SCD step: each reader of the location in turn gets its cards, one message at a time,
// the next one sent by the acknowledgement of the last. A reader with a valid stamp gets the changed
// cards of the answer table, packed with the unchanged cards between them from the archive; any other
// reader gets its full image: Program Cards clears each range without access, Set Card Status writes
// up to 200 cards, four bits of time zone each. Rows name their reader by its node and connection group.
#include "cards/TagUserForm.h"

#include "comm/CardStatusBlock.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "services/CardHolderHostServices.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Timer.h"

namespace {

constexpr int kNodeNotFound1 = 324, kNodeNotFound2 = 325;
constexpr int kDoneSendingTo = 359, kDoneSending = 360, kStartSending = 361;
constexpr int kSendingCards = 362, kThru = 363, kClearingCards = 364, kFor = 365, kTo = 366;
// Reply waits: 3 s after an answer-table block, 5 s after a download block or a clear range.
constexpr int kAnswerReplyMs = 3000, kDownloadReplyMs = 5000;

// The node must match exactly. The group is compared case-insensitively after the parameter is
// space-padded to 30 characters, the padded width this filter compares against.
const char* const kReaderFilter = "NODE_ID = ? AND UPPER(CONN_GROUP)=UPPER(Padr(?,30,' '))";

} // namespace

// Copies the last message sent; Bit7 takes the Extended flag.
KeptCardStatus TTagUserForm::LastCardStatus() const
{
    KeptCardStatus kept;
    kept.Port = LastCardMessage.Port;
    kept.Node = LastCardMessage.Node;
    kept.FirstCard = LastCardMessage.First;
    kept.LastCard = LastCardMessage.Last;
    kept.StatusBytes = LastCardMessage.Data;
    kept.Bit7 = LastCardMessage.Extended;
    return kept;
}

// Capped at the total, so a reader counted beyond ConnectedReaderCount does not push the bar past
// the end.
void TTagUserForm::AdvanceCardProgress()
{
    if (cardProgress_ < cardProgressTotal_)
        ++cardProgress_;
    if (host_)
        host_->SetJobProgress(cardProgress_, cardProgressTotal_);
}

// First() after filtering leaves the cursor on this reader's first row.
void TTagUserForm::FilterToReader(ads::TAdsTable& table)
{
    table.SetFilter(kReaderFilter, { CurrentReader.Node, CurrentReader.ConnGroup });
    table.SetFiltered(true);
    table.First();
}

// ---- Row SCD ----

void TTagUserForm::CardStepSendCards()
{
    cardProgress_ = 0;
    cardProgressTotal_ = ConnectedReaderCount;
    if (host_)
        host_->SetJobProgress(0, cardProgressTotal_);
    FinalBlockSent = false;
    ads::TAdsTable& readers = DM->ApllReaders;
    readers.First();
    // For a single-reader send, the reader table is scanned for the matching port (COM_HANDEL) and
    // node. If none matches, the step ends with an abort and sends nothing.
    if (SingleReaderSend) {
        for (; !readers.Eof(); readers.Next()) {
            if (readers.FieldByName("COM_HANDEL").AsInteger() == SinglePort
                && readers.FieldByName("NODE_ID").AsInteger() == SingleNode)
                break;
        }
        if (readers.Eof()) {
            CardStatus(LoadLangString(kNodeNotFound1) + QString::number(SingleNode) + LoadLangString(kNodeNotFound2));
            CardSendAbortFlag = true;
            ScdDone = 1;
            return;
        }
    }
    if (!FullSendMode) {
        // A lookup on the download table, keyed by node, card and group through the archive index.
        // BuildAnswerBlock uses it to fetch the zones of unchanged cards.
        archiveLookup_ = std::make_unique<ads::TAdsTable>(DM->TalvexConnection, DM->apllDownload.TableName());
        archiveLookup_->SetIndexName(download::kArchiveIndex);
        archiveLookup_->Open();
    }
    // A null message means start on the current reader row instead of answering a reply.
    SendNextCardBlock(nullptr);
}

void TTagUserForm::SendNextCardBlock(const std::uint8_t* m)
{
    CardSendTicks = 1;
    tmrGeneral->SetEnabled(false);
    // Once ScdDone is set, late replies send nothing more.
    if (ScdDone != 0)
        return;
    skipped_ = false;
    if (!m) {
        ReaderStart();
        return;
    }
    // m[1] is the replying node. A reply from another node only rearms the timer, and the wait
    // goes on.
    if (m[1] != CurrentReader.Node) {
        tmrGeneral->SetEnabled(true);
        return;
    }
    CardBlockRetries = 0;
    if (!ReaderFinished) {
        // The same stamp test as in ReaderStart, so each reply continues on the path its reader
        // started on.
        const bool valid = SlotValid(CurrentReader.Port, CurrentReader.Node)
            && ReaderStampValid[ReaderSlot(CurrentReader.Port, CurrentReader.Node)];
        tmrGeneral->SetInterval(valid ? kAnswerReplyMs : kDownloadReplyMs);
        if (valid ? NextAnswerBlock() : NextDownloadBlock()) {
            tmrGeneral->SetEnabled(true);
            return;
        }
    }
    ReaderEnd(false);
}

// Loops only to report a port-0 row as skipped. Otherwise it reports the reader that just ended,
// moves to the next connected reader of the send location and starts it, or sets ScdDone when none
// remains.
void TTagUserForm::ReaderEnd(bool skipped)
{
    ads::TAdsTable& readers = DM->ApllReaders;
    const QString location = SendLocation();
    for (;;) {
        FinalBlockSent = false;
        AdvanceCardProgress();
        if (!skipped) {
            CardStatus(LoadLangString(kDoneSendingTo) + CurrentReader.Name);
            CardStatus(QString());
            if (SlotValid(CurrentReader.Port, CurrentReader.Node))
                ReaderCardsSent[ReaderSlot(CurrentReader.Port, CurrentReader.Node)] = 1;
        } else {
            CardStatus("ERROR: '" + CurrentReader.Name + "' is not connected, reader was skipped.");
            CardStatus(" ");
            if (host_)
                host_->AddWarning("There were disconnected readers during card send.", false);
            ++SendErrors;
        }
        // A full send to one reader ends with that reader.
        if (FullSendMode && SingleReaderSend) {
            ScdDone = 1;
            return;
        }
        skipped = false;
        readers.Next();
        // A row with port 0 is read and taken round the loop as skipped, so it is counted in
        // progress and reported as an error.
        if (!readers.Eof() && readers.FieldByName("COM_HANDEL").AsInteger() == 0) {
            ReadCurrentReader();
            skipped = true;
            continue;
        }
        // The next reader of the location that answered at the start; the others are reported.
        while (!readers.Eof()) {
            ReadCurrentReader();
            const bool inLocation
                = readers.FieldByName("LOCATION").AsString().trimmed().compare(location, Qt::CaseInsensitive) == 0;
            const bool connected = SlotValid(CurrentReader.Port, CurrentReader.Node)
                && ReaderConnected[ReaderSlot(CurrentReader.Port, CurrentReader.Node)];
            // Connected readers of other locations are passed over silently. Disconnected ones are
            // reported whatever their location.
            if (connected && inLocation)
                break;
            if (!connected) {
                CardStatus("ERROR: '" + CurrentReader.Name + "' is not connected, reader was skipped.");
                CardStatus(" ");
                if (host_)
                    host_->AddWarning("There were disconnected readers during card send.", false);
                ++SendErrors;
            }
            readers.Next();
        }
        if (readers.Eof()) {
            CardStatus(LoadLangString(kDoneSending));
            CardStatus(QString());
            ScdDone = 1;
            // The step is over, and the timer goes back to the longer wait.
            tmrGeneral->SetInterval(kDownloadReplyMs);
            return;
        }
        ReaderStart();
        return;
    }
}

void TTagUserForm::ReaderStart()
{
    ReaderFinished = false;
    // A row that cannot be read, or has no port, goes the skipped way.
    if (!ReadCurrentReader() || CurrentReader.Port == 0) {
        ReaderEnd(true);
        return;
    }
    CardStatus(LoadLangString(kStartSending) + CurrentReader.Name);
    ExtraPeriods = 0;
    CardSendTicks = 1;
    // Sequence 0 marks the reader's first block as firstBlock.
    CurrentCard = 1;
    BlockSequence = 0;
    const bool valid = SlotValid(CurrentReader.Port, CurrentReader.Node)
        && ReaderStampValid[ReaderSlot(CurrentReader.Port, CurrentReader.Node)];
    bool sent;
    if (valid) {
        FilterToReader(DM->apllAnswer);
        tmrGeneral->SetInterval(kAnswerReplyMs);
        sent = NextAnswerBlock();
    } else {
        FilterToReader(DM->apllDownload);
        tmrGeneral->SetInterval(kDownloadReplyMs);
        sent = NextDownloadBlock();
    }
    // With nothing to send, the reader ends at once instead of waiting for a reply.
    if (sent)
        tmrGeneral->SetEnabled(true);
    else
        ReaderEnd(false);
}

// ---- Answer-table path ----

bool TTagUserForm::NextAnswerBlock()
{
    ads::TAdsTable& answer = DM->apllAnswer;
    // Rows with card 0 are passed over.
    while (!answer.Eof() && answer.FieldByName("USERNUM").AsInteger() == 0)
        answer.Next();
    if (answer.Eof()) {
        ReaderFinished = true;
        return false;
    }
    CurrentCard = quint16(answer.FieldByName("USERNUM").AsInteger());
    BuildAnswerBlock();
    if (ReaderFinished)
        return false;
    // The increment comes after sending, so a reader's first block goes out as sequence 0.
    ++BlockSequence;
    return true;
}

void TTagUserForm::BuildAnswerBlock()
{
    ads::TAdsTable& answer = DM->apllAnswer;
    const int top = comm::CardStatusTopCard(CurrentReader.Model);
    // A card past the model's top, or one that wrapped to 0, ends the reader.
    if (CurrentCard > top || CurrentCard == 0) {
        ReaderFinished = true;
        return;
    }
    const int start = CurrentCard;
    int card = CurrentCard; // may reach top + 1
    std::vector<std::uint8_t> block;
    bool first = true;
    // A block ends when it is full, reaches top, runs out of rows, or when the next changed row
    // lies 200 or more cards past the start (the first group is always built). With start 10 and
    // the next row at 250, the block stops and the next block begins at card 250.
    while (int(block.size()) < comm::CardStatusBlockMaxBytes && card <= top && !answer.Eof()
        && (first || answer.FieldByName("USERNUM").AsInteger() < start + 200)) {
        first = false;
        int nibble[4] = { 0, 0, 0, 0 };
        for (int p = 0; p < 4; ++p) {
            const bool changed = !answer.Eof() && answer.FieldByName("USERNUM").AsInteger() == card;
            if (changed) {
                // Even p holds odd cards and odd p holds even cards. From 5 the group holds 5, 6,
                // 7, 8; from 6, p0 stays 0 and the group holds 6, 7, 8. After the first group,
                // card is odd again, so later groups stay aligned.
                if ((p % 2 == 0) == (card % 2 == 1)) {
                    nibble[p] = int(answer.FieldByName("TIME_ZONE").AsInteger());
                    answer.Next();
                    ++card;
                }
            } else {
                if (p % 2 == 0 && card % 2 == 0) {
                    // The low nibble before an even first card stays 0.
                } else {
                    // An unchanged card takes its zone from the archive; with no lookup or no row
                    // it stays 0.
                    if (archiveLookup_
                        && archiveLookup_->FindKey({ CurrentReader.Node, card, CurrentReader.ConnGroup }))
                        nibble[p] = int(archiveLookup_->FieldByName("TIME_ZONE").AsInteger());
                    ++card;
                }
            }
            // Nibbles after top stay 0.
            if (card > top)
                break;
        }
        comm::AppendCardStatusGroup(block, nibble);
    }
    // Keeps the value within 16 bits: 65536 becomes 0, which the next block refuses.
    CurrentCard = quint16(card > 65535 ? 0 : card);
    // From 5, eight cards leave card at 13, so last is 12.
    const int last = card - 1;
    CardStatus(LoadLangString(kSendingCards) + QString::number(start) + LoadLangString(kThru) + QString::number(last)
        + LoadLangString(kTo) + CurrentReader.Name);
    SendCardStatusBlock(CurrentReader.Port, CurrentReader.Node, BlockSequence, quint16(start), quint16(last), block,
        BlockSequence == 0, false);
}

// ---- Download-table path ----

bool TTagUserForm::NextDownloadBlock()
{
    // The previous block reached card 65535, so nothing is left.
    if (FinalBlockSent) {
        ReaderFinished = true;
        return false;
    }
    ads::TAdsTable& download = DM->apllDownload;
    // Models 4 and up get the extended form of both message kinds.
    const bool extended = CurrentReader.Model >= 4;
    // Rows with zone 0 (no access) or card 0 are skipped, so those cards fall into clear ranges.
    while (!download.Eof()
        && (download.FieldByName("TIME_ZONE").AsInteger() == 0 || download.FieldByName("USERNUM").AsInteger() == 0))
        download.Next();
    const int top = comm::CardStatusTopCard(CurrentReader.Model);
    if (!download.Eof()) {
        const int next = int(download.FieldByName("USERNUM").AsInteger());
        // A gap is cleared in one Program Cards message. With CurrentCard 1 and the next row 40,
        // cards 1..39 are cleared, CurrentCard becomes 40, and the sequence restarts so the
        // following status block is first.
        if (next > CurrentCard && next <= top + 1) {
            CardStatus(LoadLangString(kClearingCards) + QString::number(CurrentCard) + LoadLangString(kThru)
                + QString::number(next - 1) + LoadLangString(kFor) + CurrentReader.Name);
            SendClearRange(CurrentReader.Port, CurrentReader.Node, CurrentCard, quint16(next - 1), 0, extended);
            BlockSequence = 0;
            CurrentCard = quint16(next);
            return true;
        }
        // A row at CurrentCard starts a status block there.
        if (next <= top) {
            CurrentCard = quint16(next);
            BuildDownloadBlock(extended);
            if (ReaderFinished)
                return false;
            ++BlockSequence;
            return true;
        }
    }
    // No rows remain up to top. The reader is marked finished, and one last clear covers
    // CurrentCard..top; returning true still waits for its reply.
    ReaderFinished = true;
    if (CurrentCard == 0 || CurrentCard > top)
        return false;
    CardStatus(LoadLangString(kClearingCards) + QString::number(CurrentCard) + LoadLangString(kThru)
        + QString::number(top) + LoadLangString(kFor) + CurrentReader.Name);
    SendClearRange(CurrentReader.Port, CurrentReader.Node, CurrentCard, quint16(top), 0, extended);
    BlockSequence = 0;
    CurrentCard = quint16(top);
    return true;
}

void TTagUserForm::BuildDownloadBlock(bool extended)
{
    ads::TAdsTable& download = DM->apllDownload;
    const int top = comm::CardStatusTopCard(CurrentReader.Model);
    if (CurrentCard > top) {
        ReaderFinished = true;
        return;
    }
    const int start = CurrentCard;
    int card = CurrentCard;
    std::vector<std::uint8_t> block;
    // Unlike the answer path there is no 200-card limit: cards without a row go into the block as
    // zero nibbles. The block also stops when rows run out, leaving the rest for the final clear.
    while (int(block.size()) < comm::CardStatusBlockMaxBytes && card <= top && !download.Eof()) {
        int nibble[4] = { 0, 0, 0, 0 };
        for (int p = 0; p < 4; ++p) {
            const bool row = !download.Eof() && download.FieldByName("USERNUM").AsInteger() == card;
            if (row) {
                if ((p % 2 == 0) == (card % 2 == 1)) {
                    nibble[p] = int(download.FieldByName("TIME_ZONE").AsInteger());
                    download.Next();
                    ++card;
                }
            } else if (!(p == 0 && card % 2 == 0)) {
                ++card;
            }
            if (card > top)
                break;
        }
        comm::AppendCardStatusGroup(block, nibble);
    }
    // Reaching past 65535 sets FinalBlockSent, so the next call finishes the reader without a
    // final clear.
    const int last = std::min(card - 1, 65535);
    if (card > 65535)
        FinalBlockSent = true;
    CurrentCard = quint16(card > 65535 ? 0 : card);
    CardStatus(LoadLangString(kSendingCards) + QString::number(start) + LoadLangString(kThru) + QString::number(last)
        + LoadLangString(kTo) + CurrentReader.Name);
    SendCardStatusBlock(CurrentReader.Port, CurrentReader.Node, BlockSequence, quint16(start), quint16(last), block,
        BlockSequence == 0, extended);
}

// ---- Sending and keeping ----

void TTagUserForm::SendCardStatusBlock(int port, int node, quint16 sequence, quint16 first, quint16 last,
    const std::vector<std::uint8_t>& data, bool firstBlock, bool extended)
{
    // For port 0, card 0 or no data, nothing is sent or kept.
    if (port == 0 || first == 0 || last == 0 || data.empty())
        return;
    if (Engine)
        Engine->TxSetCardStatus(static_cast<comm::PortHandle>(port), std::uint8_t(node), sequence, first, last, data,
            firstBlock, extended);
    // Kept for ResendLastCardMessage and LastCardStatus.
    LastCardMessage = { port, node, first, last, 0, extended, false, data };
    ExtraPeriods = 0;
}

void TTagUserForm::SendClearRange(int port, int node, quint16 first, quint16 last, std::uint8_t code, bool extended)
{
    CardSendTicks = 1;
    if (port != 0 && Engine)
        Engine->TxProgCards(static_cast<comm::PortHandle>(port), std::uint8_t(node), first, last, code, extended);
    // Kept with WasClear set and no data even when nothing was sent, so a resend repeats the
    // Program Cards message.
    LastCardMessage = { port, node, first, last, code, extended, true, {} };
    ExtraPeriods = 2;
}

void TTagUserForm::ResendLastCardMessage()
{
    const TLastCardMessage& kept = LastCardMessage;
    // A clear range is repeated exactly.
    if (kept.WasClear) {
        if (kept.Port != 0 && Engine)
            Engine->TxProgCards(static_cast<comm::PortHandle>(kept.Port), std::uint8_t(kept.Node), kept.First, kept.Last,
                kept.Code, kept.Extended);
        ExtraPeriods = 2;
        return;
    }
    // A status block is resent as sequence 0 with firstBlock set. Because BlockSequence is reset,
    // the following block also goes out as sequence 0.
    BlockSequence = 0;
    if (kept.Port != 0 && Engine)
        Engine->TxSetCardStatus(static_cast<comm::PortHandle>(kept.Port), std::uint8_t(kept.Node), 0, kept.First,
            kept.Last, kept.Data, true, kept.Extended);
    ExtraPeriods = 0;
}
