// The card send's time stamps: CRS asks each reader for its stamp and marks it valid (changes only) or
// not (full image); STS gives the location a new stamp and hands it, acknowledged, to each reader whose
// cards all went out in this send. A reader given up or skipped keeps its old stamp, so the next changes
// send finds it invalid and gives it the full image.
#include "cards/TagUserForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/CopyRows.h"
#include "platform/ads/Schema.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QAction>
#include <QDateTime>

namespace {

// Text numbers handed to LoadLangString.
constexpr int kNoReadersCrs = 321, kLastStamp = 322, kNoLocationStamp = 323, kNoArchiveStamp = 326;
constexpr int kStampSent = 327, kStampValid = 350, kStampInvalid = 351, kWas = 352;
constexpr int kRebuild1 = 353, kRebuild2 = 354, kRebuild3 = 355, kRebuild4 = 356;
constexpr int kCheckingReader = 357, kSendingStampTo = 358, kNoReadersSts = 4802;
constexpr int kSendingStamps = 4100, kLastCardSend = 4456;
constexpr int kCopyingArchive = 374, kArchiveFailed = 375, kArchiveDone = 376, kArchiveWarning = 4219;

// Reply waits in milliseconds for tmrGeneral. The longer one covers a stamp request in CRS; the
// shorter one covers an acknowledged stamp in STS.
constexpr int kStampReplyMs = 3000;
constexpr int kSingleStampReplyMs = 2000;

} // namespace

// Packs local time into 32 bits. From the top: years since 1980 (7 bits, 1980 to 2107), month (4),
// day (5), hour (5), minute (6) and seconds halved (5). An odd second is dropped, so 59 s is
// stored as 29.
quint32 CardSendTimeStamp(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return quint32(d.year() - 1980) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16
        | quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
}

// TIMESTAMP1 of the location's row; -1 when there is none.
static qint64 ReadLocationStamp(const QString& location)
{
    // Only the first row matching the location filter is read.
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetFilter(kLocationFilter, { location });
    locations.SetFiltered(true);
    locations.Open();
    locations.First();
    if (locations.Eof())
        return -1;
    return locations.FieldByName("TIMESTAMP1").AsInteger();
}

// Reads the reader row ApllReaders stands on; false past the end.
bool TTagUserForm::ReadCurrentReader()
{
    ads::TAdsTable& readers = DM->ApllReaders;
    if (readers.Eof())
        return false;
    // Text fields are trimmed, so comparisons and messages see no padding.
    CurrentReader.Name = readers.FieldByName("READER_ID").AsString().trimmed();
    CurrentReader.Port = int(readers.FieldByName("COM_HANDEL").AsInteger());
    CurrentReader.Node = int(readers.FieldByName("NODE_ID").AsInteger());
    CurrentReader.Model = int(readers.FieldByName("RDR_TYPE").AsInteger());
    CurrentReader.ConnGroup = readers.FieldByName("GROUP_ID").AsString().trimmed();
    return true;
}

static bool RowInLocation(const QString& location)
{
    // The comparison ignores case and surrounding spaces.
    return DM->ApllReaders.FieldByName("LOCATION").AsString().trimmed().compare(location, Qt::CaseInsensitive) == 0;
}

// ---- Row CRS ----

void TTagUserForm::CardStepCheckStamps()
{
    // Cleared each send, so the rebuild question is asked again.
    StampQuestionsOff = false;
    tmrGeneral->SetInterval(kStampReplyMs);
    ads::TAdsTable& readers = DM->ApllReaders;
    readers.First();
    if (readers.Eof()) {
        PausedMessage(kNoReadersCrs);
        CardSendAbortFlag = true;
        CrsDone = 1;
        return;
    }
    // Skipping the check applies only to a changes send the host allows. All readers are then
    // marked valid without asking, so they take changes only.
    const bool skipCheck = !FullSendMode && host_ && host_->SkipTimeStampCheck();
    // A single-reader full send marks only its target invalid, so that reader alone gets the full
    // image.
    if (FullSendMode && SingleReaderSend) {
        if (SlotValid(SinglePort, SingleNode))
            ReaderStampValid[ReaderSlot(SinglePort, SingleNode)] = 0;
        CrsDone = 1;
        return;
    }
    if (FullSendMode || skipCheck) {
        // Walks every row ApllReaders holds after CDL's location filter.
        for (readers.First(); !readers.Eof(); readers.Next()) {
            ReadCurrentReader();
            if (SlotValid(CurrentReader.Port, CurrentReader.Node))
                ReaderStampValid[ReaderSlot(CurrentReader.Port, CurrentReader.Node)] = skipCheck ? 1 : 0;
        }
        CrsDone = 1;
        return;
    }
    LocationStamp = ReadLocationStamp(SendLocation());
    CardStatus(LoadLangString(kLastStamp) + QString::number(LocationStamp));
    // With no location stamp, no reader can match. An unattended send aborts here through
    // PausedMessage.
    if (LocationStamp == -1)
        PausedMessage(kNoLocationStamp);
    StampRetries = 0;
    readers.First();
    // A null message starts the chain at the first reader of the location.
    HandleTimeStampReport(nullptr);
}

void TTagUserForm::HandleTimeStampReport(const std::uint8_t* m)
{
    // Entered with null to ask the next reader, or with a reply. The timer is stopped and armed
    // again only where a reply is still awaited.
    CardSendTicks = 1;
    tmrGeneral->SetEnabled(false);
    // Once CRS is done, a late reply changes nothing.
    if (CrsDone != 0)
        return;
    ads::TAdsTable& readers = DM->ApllReaders;
    const QString location = SendLocation();
    if (m) {
        // A reply from another node, or one arriving past the last row, is ignored: the wait goes
        // on with the retry count as it was.
        if (readers.Eof() || m[1] != CurrentReader.Node) {
            tmrGeneral->SetEnabled(true);
            return;
        }
        StampRetries = 0;
        // The stamp arrives most significant byte first in bytes 4 to 7, so 0x12 0x34 0x56 0x78
        // reads as 0x12345678.
        const quint32 stamp = quint32(m[4]) << 24 | quint32(m[5]) << 16 | quint32(m[6]) << 8 | m[7];
        const int slot = SlotValid(CurrentReader.Port, CurrentReader.Node) ? ReaderSlot(CurrentReader.Port, CurrentReader.Node) : -1;
        if (LocationStamp != -1 && qint64(stamp) == LocationStamp) {
            CardStatus(LoadLangString(kStampValid) + CurrentReader.Name);
            if (slot >= 0)
                ReaderStampValid[slot] = 1;
        } else {
            CardStatus(LoadLangString(kStampInvalid) + CurrentReader.Name + ", " + LoadLangString(kWas) + " "
                + QString::number(stamp));
            if (!StampQuestionsOff) {
                // An unattended send never asks. It still marks the reader invalid.
                if (host_ && host_->RunState().Unattended) {
                    StampQuestionsOff = true;
                } else {
                    if (host_)
                        host_->RunState().JobStepBusy = true;
                    TmrCardMsgEvent->SetEnabled(false);
                    const int answer = vcl::MessageDlg(LoadLangString(kRebuild1) + CurrentReader.Name + LoadLangString(kRebuild2)
                            + "\n\r" + LoadLangString(kRebuild3) + "\n\r" + LoadLangString(kRebuild4),
                        vcl::MsgKind::Confirmation, vcl::mbYesNoAll);
                    TmrCardMsgEvent->SetEnabled(true);
                    if (host_)
                        host_->RunState().JobStepBusy = false;
                    // No aborts the send without moving the cursor. All stops the question for the
                    // rest of the send. Yes goes on with this reader marked invalid.
                    if (answer == vcl::mrNo) {
                        CardSendAbortFlag = true;
                        return;
                    }
                    if (answer == vcl::mrAll)
                        StampQuestionsOff = true;
                }
            }
            if (slot >= 0)
                ReaderStampValid[slot] = 0;
        }
        readers.Next();
    }
    // Rows of other locations are stepped over before the next request.
    while (!readers.Eof() && !RowInLocation(location))
        readers.Next();
    if (!ReadCurrentReader()) {
        CrsDone = 1;
        return;
    }
    CardStatus(LoadLangString(kCheckingReader) + CurrentReader.Name);
    if (Engine)
        Engine->TxReqTimeStamp(static_cast<comm::PortHandle>(CurrentReader.Port), std::uint8_t(CurrentReader.Node), 0);
    tmrGeneral->SetInterval(kStampReplyMs);
    tmrGeneral->SetEnabled(true);
}

// ---- Row STS ----

void TTagUserForm::SendStampTo(int port, int node)
{
    // A reader on port 0 is never sent a stamp.
    if (Engine && port != 0)
        Engine->TxSetTimeStamp(static_cast<comm::PortHandle>(port), std::uint8_t(node), 0, StampData);
}

static void PutStamp(std::array<std::uint8_t, 8>& data, quint32 stamp)
{
    // Bytes 0 to 3 carry the stamp most significant first, matching how CRS reads a reply. The
    // other four bytes are zero.
    data.fill(0);
    for (int i = 0; i < 4; ++i)
        data[i] = std::uint8_t(stamp >> (24 - 8 * i));
}

void TTagUserForm::CardStepSendStamp()
{
    StampRetries = 0;
    ads::TAdsTable& readers = DM->ApllReaders;
    readers.First();
    if (readers.Eof()) {
        PausedMessage(kNoReadersSts);
        CardSendAbortFlag = true;
        StsDone = 1;
        return;
    }
    const QString location = SendLocation();
    // A single reader gets the location's current stamp rather than a new one, because it now
    // holds the archive's image. Without a stamp, or when not all of its cards went out, STS ends
    // without sending.
    if (FullSendMode && SingleReaderSend) {
        const qint64 stamp = ReadLocationStamp(location);
        if (stamp == -1) {
            PausedMessage(kNoArchiveStamp);
            StsDone = 1;
            return;
        }
        // Only a reader whose cards all went out takes the stamp of the archive it now holds.
        if (!SlotValid(SinglePort, SingleNode) || !ReaderCardsSent[ReaderSlot(SinglePort, SingleNode)]) {
            StsDone = 1;
            return;
        }
        PutStamp(StampData, quint32(stamp));
        SendStampTo(SinglePort, SingleNode);
        CardStatus(LoadLangString(kStampSent));
        StampRetries = 0;
        tmrGeneral->SetInterval(kSingleStampReplyMs);
        tmrGeneral->SetEnabled(true);
        return;
    }

    // A full send's list becomes the archive before the new stamp is written.
    if (FullSendMode)
        ArchiveDownloadList();
    const QDateTime now = vcl::Now();
    const quint32 stamp = CardSendTimeStamp(now);
    {
        ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
        locations.SetFilter(kLocationFilter, { location });
        locations.SetFiltered(true);
        locations.Open();
        locations.First();
        if (!locations.Eof()) {
            locations.Edit();
            // The new stamp is stored in the location row, so the next CRS compares readers
            // against it. The buttons then switch to offering a full send.
            locations.FieldByName("TIMESTAMP1").SetInteger(stamp);
            // A connect that left a connection group unopened marked a full send: that mark stays.
            if (!Neighbours.Explorer || !Neighbours.Explorer->ConnectIncomplete())
                locations.FieldByName("SENDCOK").SetString(QString());
            locations.Post();
            if (host_) {
                if (QAction* changes = host_->Item("btnSendChanges"))
                    changes->setVisible(false);
                host_->SetCommandEnabled("SendUsersChanges1", false);
                if (QAction* full = host_->Item("btnSendFull"))
                    full->setVisible(true);
                host_->ShowLastCardSend(LoadLangString(kLastCardSend) + now.toString("M/d/yy hh:mm:ss"));
            }
        }
    }
    PutStamp(StampData, stamp);
    CardStatus(LoadLangString(kSendingStamps));
    // Once every reader has the changes, the answer table is emptied so the next changes send
    // starts from nothing.
    DM->apllAnswer.Close();
    const QString answer = download::AnswerTableName(location);
    if (ads::TableExists(DM->TalvexConnection, answer)) {
        DM->apllAnswer.SetTableName(answer);
        DM->apllAnswer.SetFilter({});
        DM->apllAnswer.SetFiltered(false);
        EmptyAnswerTable();
        DM->apllAnswer.Close();
    }
    readers.First();
    SendNextTimeStamp(nullptr);
}

void TTagUserForm::SendNextTimeStamp(const std::uint8_t* m)
{
    // Same pattern as HandleTimeStampReport: null starts the chain, a reply acknowledges a stamp.
    CardSendTicks = 1;
    tmrGeneral->SetEnabled(false);
    if (StsDone != 0)
        return;
    ads::TAdsTable& readers = DM->ApllReaders;
    if (m) {
        // On a single send, only an acknowledgement from its node ends STS. Any other reply keeps
        // the wait going.
        if (SingleReaderSend && m[1] == SingleNode) {
            StsDone = 1;
            return;
        }
        if (SingleReaderSend || readers.Eof() || m[1] != CurrentReader.Node) {
            tmrGeneral->SetEnabled(true);
            return;
        }
        StampRetries = 0;
        readers.Next();
    }
    const QString location = SendLocation();
    // A reader qualifies only if it is in the location, has a valid slot, got all its cards and
    // has a port other than 0.
    while (!readers.Eof()) {
        ReadCurrentReader();
        if (RowInLocation(location) && SlotValid(CurrentReader.Port, CurrentReader.Node)
            && ReaderCardsSent[ReaderSlot(CurrentReader.Port, CurrentReader.Node)] && CurrentReader.Port != 0)
            break;
        readers.Next();
    }
    if (readers.Eof()) {
        StsDone = 1;
        return;
    }
    CardStatus(LoadLangString(kSendingStampTo) + CurrentReader.Name);
    SendStampTo(CurrentReader.Port, CurrentReader.Node);
    tmrGeneral->SetInterval(kSingleStampReplyMs);
    tmrGeneral->SetEnabled(true);
}

// The download list becomes the location's archive: emptied and refilled in one transaction, so a
// failure keeps the previous archive whole.
void TTagUserForm::ArchiveDownloadList()
{
    const QString location = SendLocation();
    ads::TAdsConnection& db = DM->TalvexConnection;
    const QString archive = download::ArchiveTableName(location);
    // The download table is read through its own table object, so apllDownload is closed first.
    DM->apllDownload.Close();
    CardStatus(LoadLangString(kCopyingArchive) + " " + location);
    try {
        ads::TAdsTable source(db, download::kDownloadTable);
        source.Open();
        ads::TAdsTransaction transaction(db);
        ads::EmptyTable(db, archive);
        ads::CopyRows(source, archive);
        transaction.Commit();
        CardStatus(LoadLangString(kArchiveDone));
    } catch (const std::exception& error) {
        // A failure is reported and warned about, but the send is not aborted: STS still writes
        // the new stamp.
        CardStatus(LoadLangString(kArchiveFailed));
        CardStatus(QString::fromUtf8(error.what()));
        if (host_)
            host_->AddWarning(LoadLangString(kArchiveWarning), false);
    }
}
