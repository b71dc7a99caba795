// The configuration restore: each block kind in turn is written from RDRCFG into every reader of the
// connected location whose RESTORE is set. A block step sends the first reader its set message; the
// acknowledgement sends the next, so one step walks all selected readers (holiday pages and zones of one
// reader before the next). At the end the readers get their card holders again.
#include "comm/ConfigBlocks.h"
#include "explorer/ConfigJobs.h"
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"
#include "explorer/SiteTableAccess.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

using namespace configjobs;
using namespace sitetables;
namespace cb = configblocks;
namespace MessageType = comm::MessageType;

namespace {

// Ids handed to LoadLangString for the restore's captions, status lines, questions and failure
// texts.
constexpr int StartingText = 227;
constexpr int RestoreAllCaption = 232;
constexpr int RestoreSingleCaption = 237;
constexpr int ErrorsStatusText = 233;
constexpr int ErrorsWarningText = 234;
constexpr int CardRestoreQuestion = 235;
constexpr int BlobFailureText = 236;
constexpr int RestoreCompleteText = 4397;
constexpr int ToText = 366;
constexpr int HolidayText = 4819;
constexpr int HolidayGiveUpText = 222;
constexpr int ZoneText = 4820;

// The blocks of the restore, by their step's index in RestoreDone.
enum Block {
    // ReaderId = 1 leaves index 0 of RestoreDone to the init step, which RestoreInit sets when the
    // location has rows.
    ReaderId = 1,
    Settings,
    InputConfig,
    OutputConfig,
    Wiegand,
    Apb,
    Holidays,
    TimeZones,
    TransLog,
    InputPolarity,
    Battery,
    FacCodes
};

// ackType is the message type whose acknowledgement closes the block for a reader. minType is the
// lowest RDR_TYPE written to. textId is the status text. giveUpId is the text shown when a set is
// refused or given up.
struct BlockInfo {
    int ackType;
    int minType;
    int textId;
    int giveUpId;
    bool abortWhenNone;
};

// Indexed directly by Block, so block must lie between ReaderId and FacCodes.
const BlockInfo& Info(int block)
{
    static const BlockInfo infos[] = {
        {},
        { MessageType::SetReaderId, 1, 4813, 218, true },
        { MessageType::SetConfiguration, 1, 4814, 219, true },
        { MessageType::SetInputConfig, 1, 4815, 220, true },
        { MessageType::SetOutputConfig, 3, 4816, 225, false },
        { MessageType::SetWiegand, 3, 4817, 226, false },
        { MessageType::SetApb, 1, 4818, 221, true },
        { MessageType::SetHolidays, 1, HolidayText, HolidayGiveUpText, true },
        { MessageType::SetTimeZone, 1, 121, 223, true },
        { MessageType::SetTransactionLog, 1, 4064, 4065, false },
        { MessageType::SetInputPolarity, 4, 4619, 4623, false },
        { MessageType::SetBatteryStatus, 4, 4620, 4624, false },
        { MessageType::SetFac, 1, 122, 224, true },
    };
    return infos[block];
}

// Trimmed READER_ID of whichever RDRCFG row is current, used in the status texts.
QString ReaderName()
{
    return Text(DM->apllRdrCfg, "READER_ID").trimmed();
}

} // namespace

// ---- Selecting the readers ----

void TQVExplForm::btnRestoreRdrsClick()
{
    // As in the backup, each answering reader of the location is marked and counts
    // ReportPartsPerReader parts.
    SetJobParts(cb::ReportPartsPerReader * MarkAnsweringReaderConfigurations("RESTORE"));
    RestoreSingleMode = false;
    if (frmTagUpdateWait)
        frmTagUpdateWait->setWindowTitle(LoadLangString(RestoreAllCaption));
    StartRestoreJob();
}

void TQVExplForm::SingleReader3Click()
{
    int node = 0;
    int port = 0;
    bool multiple = false;
    if (!GetSelectedReader(node, port, multiple) || node < 1 || node > 223) {
        vcl::ShowMessage(LoadLangString(SelectReaderText), shell_.DialogParent());
        return;
    }
    SelectedNode = node;
    SelectedPort = port;
    // 240 is not below 230, so the silent transaction-log case in FindRestoreTarget never applies
    // to a restore started here.
    ReplacedReaderSwRev = 240;
    RestoreSingleReader(SelectedReaderName, node);
}

bool TQVExplForm::FindReaderConfigRow(const QString& readerName)
{
    // Leaves the cursor on the first row of the location, in READER index order, whose READER_ID
    // matches by SameName, or at the end when none does.
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    configurations.SetFilter(kLocationFilter, { RightTrimmed(ConnectedLocationName()) });
    configurations.SetFiltered(true);
    UseIndex(configurations, "READER");
    for (configurations.First(); !configurations.Eof(); configurations.Next())
        if (SameName(Text(configurations, "READER_ID"), readerName))
            return true;
    return false;
}

void TQVExplForm::RestoreSingleReader(const QString& readerName, int node)
{
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    configurations.SetFilter(kLocationFilter, { RightTrimmed(ConnectedLocationName()) });
    configurations.SetFiltered(true);
    // Clears RESTORE on every row of the location before the one reader is marked.
    for (configurations.First(); !configurations.Eof(); configurations.Next()) {
        if (!Bool(configurations, "RESTORE"))
            continue;
        configurations.Edit();
        configurations.FieldByName("RESTORE").SetBool(false);
        configurations.Post();
    }
    bool found = FindReaderConfigRow(readerName);
    // From the first name match, the walk goes on in READER order until a row has both the node
    // and the trimmed name. Reaching the end means no such row.
    while (found && !(Int(configurations, "NODE_ID") == node
               && Text(configurations, "READER_ID").trimmed() == readerName.trimmed())) {
        configurations.Next();
        found = !configurations.Eof();
    }
    if (!found) {
        vcl::ShowMessage(LoadLangString(NoRowText), shell_.DialogParent());
        return;
    }
    SelectedNode = node;
    // SelectedPort is taken from the reader's COM_HANDEL when the reader is found; otherwise the
    // port from the selection stays.
    if (FindReaderByNode(Text(configurations, "READER_ID"), Text(configurations, "LOCATION"), node))
        SelectedPort = Int(DM->ApllReaders, "COM_HANDEL");
    configurations.Edit();
    configurations.FieldByName("RESTORE").SetBool(true);
    configurations.Post();
    if (frmTagUpdateWait)
        frmTagUpdateWait->setWindowTitle(LoadLangString(RestoreSingleCaption));
    SetJobParts(cb::ReportPartsPerReader);
    // Single mode makes EndRestoreJob send card holders to SelectedPort and SelectedNode only.
    RestoreSingleMode = true;
    StartRestoreJob();
}

void TQVExplForm::StartRestoreJob()
{
    shell_.ShowJobProgress();
    // Resets the run and empties ReportedConfigRows so that each unreachable reader is reported
    // once. tmrRestore then drives the steps.
    RestoreJobRun.Reset();
    HandJobDialogAbort(ReaderJob::Restore);
    ReportedConfigRows.clear();
    if (frmTagUpdateWait) {
        frmTagUpdateWait->MemoStatus->clear();
        Status(LoadLangString(StartingText));
    }
    shell_.StartJobDialog();
    tmrRestore->SetEnabled(true);
    StartStepTimeout(3);
}

// ---- Finding the readers ----

bool TQVExplForm::FindNextRestoreReader(int minType)
{
    // Rows below minType are passed with PositionConfigReader's default count of skipped parts.
    return PositionConfigReader("RESTORE", minType);
}

bool TQVExplForm::FindRestoreTarget(int block, bool* metReader)
{
    // A reader passed here for lacking the block has no progress counted, except in the FacCodes
    // case. InputPolarity and Battery need any gateway type other than 0.
    const BlockInfo& info = Info(block);
    while (FindNextRestoreReader(info.minType)) {
        if (metReader)
            *metReader = true;
        const cb::ReaderForm reader = CurrentReaderForm();
        bool has = true;
        if (block == InputPolarity || block == Battery)
            has = PortGatewayType(CurrentConfigPort()) != 0;
        if (block == TransLog) {
            has = false;
            if (cb::HasTransLog(reader)) {
                Status(LoadLangString(info.textId) + ReaderName());
                // The transaction-log blob is built here only to test it; SendRestoreBlock builds
                // it again to send it. A reader without a usable blob is passed, and a failure is
                // reported unless the silent case holds.
                has = cb::BuildTransLog(ConfigRow()).has_value();
                // A single restore into the replacement of a reader too old to keep the setting is silent.
                const bool silent = RestoreSingleMode && CfgReaderType < 4 && ReplacedReaderSwRev < 230;
                if (!has && !silent)
                    BlobFailure();
            }
        }
        if (block == FacCodes && !cb::HasFacMessage(reader)) {
            // A reader without facility codes has nothing more to restore.
            StoreConfigFields({ { "RESTORE", false } });
            AdvanceRestoreProgress();
            has = false;
        }
        if (has)
            return true;
        DM->apllRdrCfg.Next();
    }
    return false;
}

void TQVExplForm::BlobFailure()
{
    Status(LoadLangString(BlobFailureText));
    ConfigJobHadErrors = true;
}

// Counts one part per call, capped at JobParts.
void TQVExplForm::AdvanceRestoreProgress()
{
    if (JobPartsDone < JobParts)
        AdvanceJobProgress();
}

QString TQVExplForm::RestoreStatusText(int block) const
{
    if (block == Holidays)
        return LoadLangString(HolidayText) + QString::number(CfgHolidayPage + 1) + "/3" + LoadLangString(ToText)
            + ReaderName();
    if (block == TimeZones && CfgZone != 0)
        return LoadLangString(ZoneText) + QString::number(CfgZone) + LoadLangString(ToText) + ReaderName();
    return LoadLangString(Info(block).textId) + ReaderName();
}

QString TQVExplForm::RestoreGiveUpText(int block) const
{
    // For holidays the text's %d becomes the page number counted from 1, e.g. CfgHolidayPage 2
    // gives 3.
    QString text = LoadLangString(Info(block).giveUpId);
    if (block == Holidays)
        text.replace("%d", QString::number(CfgHolidayPage + 1));
    return text + ReaderName();
}

// Builds the block for the current reader, page or zone and sends it; false, after saying so, when its
// stored block is unusable.
bool TQVExplForm::SendRestoreBlock(int block)
{
    // With no engine each block counts as sent and true is returned, so the step waits on its
    // timeout.
    const cb::FieldReader row = ConfigRow();
    const cb::ReaderForm reader = CurrentReaderForm();
    const auto port = static_cast<comm::PortHandle>(CurrentConfigPort());
    const auto node = static_cast<std::uint8_t>(CurrentConfigNode());
    comm::TQVProtocolForm* e = engine_;
    switch (block) {
    case ReaderId:
        if (e)
            e->TxSetRdrId(port, node, cb::ReaderIdBlock(row));
        return true;
    case Settings:
        if (e)
            e->TxSetConfig(port, node, 0, cb::SettingsBlock(row));
        return true;
    case InputConfig: {
        const cb::InputConfigBlock b = cb::BuildInputConfig(row, reader);
        if (e)
            e->TxSetInputConfig(port, node, b.data, b.extended);
        return true;
    }
    case OutputConfig: {
        const cb::OutputConfigBlock b = cb::BuildOutputConfig(row, reader);
        if (!e)
            return true;
        // Short outputs go as the plain output message. Other forms go as the second message, with
        // 2 for two outputs and 1 otherwise.
        if (b.form == cb::OutputForm::Short)
            e->TxSetOutputCfg(port, node, 0, b.data);
        else
            e->TxSetOutput2Cfg(port, node, b.form == cb::OutputForm::TwoOutputs ? 2 : 1, b.data);
        return true;
    }
    case Wiegand: {
        const cb::WiegandBlock b = cb::BuildWiegand(row);
        if (e)
            e->TxSetWiegand(port, node, b.size, b.position);
        return true;
    }
    case Apb: {
        const cb::ApbBlock b = cb::BuildApb(row, reader);
        if (e)
            e->TxSetApb(port, node, b.data, b.flags);
        return true;
    }
    case Holidays: {
        const std::optional<cb::HolidayBlock> b = cb::BuildHolidayPage(row, CfgHolidayPage);
        // An unusable stored page or zone is reported and returns false, so SendRestoreFromHere
        // passes on to the next position.
        if (!b) {
            BlobFailure();
            return false;
        }
        if (e)
            e->TxSetHolidayMem(port, node, CfgHolidayPage, b->count, b->data);
        return true;
    }
    case TimeZones: {
        const std::optional<cb::Bytes> b = cb::BuildTimeZone(row, CfgZone);
        if (!b) {
            BlobFailure();
            return false;
        }
        if (e)
            e->TxSetTimeZone(port, node, static_cast<std::uint8_t>(CfgZone), *b);
        return true;
    }
    case TransLog: {
        const std::optional<cb::Bytes> b = cb::BuildTransLog(row);
        if (b && e)
            e->TxSetTransLog(port, node, *b);
        // Returns false here with no second failure report, since FindRestoreTarget already judged
        // the blob.
        return b.has_value();
    }
    case InputPolarity:
        if (e)
            e->TxSetInputPolarity(port, node, cb::BuildInputPolarity(row));
        return true;
    case Battery:
        if (e)
            e->TxSetBatteryStatus(port, node, cb::BatteryOn(row));
        return true;
    case FacCodes: {
        const std::optional<cb::FacBlock> b = cb::BuildFac(row, reader);
        // When no facility-code block can be built, nothing is sent, yet true is returned and the
        // step waits for its timeout.
        if (b && e) {
            if (b->sixteen)
                e->TxSetFAC16(port, node, b->count, b->data);
            else
                e->TxSetFAC(port, node, b->data);
        }
        return true;
    }
    }
    // Reached only with a block value outside the table.
    return false;
}

// The next page, zone or reader of the block; false when no reader is left.
bool TQVExplForm::NextRestorePosition(int block)
{
    // Pages go 0, 1, 2. Zones go 0, then 2 up to 15, which is fifteen sends per reader. At page 3
    // or zone 16 the next reader with the block is sought.
    if (block == Holidays && ++CfgHolidayPage < 3)
        return true;
    if (block == TimeZones) {
        CfgZone = CfgZone == 0 ? 2 : CfgZone + 1;
        if (CfgZone < 16)
            return true;
    }
    CfgHolidayPage = 0;
    CfgZone = 0;
    DM->apllRdrCfg.Next();
    return FindRestoreTarget(block);
}

// Sends the block from the current position on, passing unusable pages and zones by.
void TQVExplForm::SendRestoreFromHere(int block)
{
    // TransLog writes no status here because FindRestoreTarget already wrote it.
    for (;;) {
        if (block != TransLog)
            Status(RestoreStatusText(block));
        if (SendRestoreBlock(block)) {
            StartStepTimeout(3);
            return;
        }
        // A skipped page or zone still counts one part, so the progress keeps pace with the walk.
        AdvanceRestoreProgress();
        if (!NextRestorePosition(block)) {
            RestoreDone[block] = 1;
            return;
        }
    }
}

// ---- Steps ----

void TQVExplForm::RestoreInit()
{
    // Every block starts as done here, and the reader-finding, login and backup timers are
    // stopped.
    for (int i = 1; i < RestoreStepCount; ++i)
        RestoreDone[i] = 1;
    tmrFindReaders->SetEnabled(false);
    tmrLoginRdrs->SetEnabled(false);
    tmrGetConfig->SetEnabled(false);
    ConfigJobHadErrors = false;
    RestoreRetryCount = 0;
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    configurations.SetFilter(kLocationFilter, { RightTrimmed(ConnectedLocationName()) });
    configurations.SetFiltered(true);
    configurations.First();
    // An empty location aborts the job before any block is sent.
    if (configurations.Eof()) {
        RestoreJobRun.abortFlag = 1;
        JobMessage(LoadLangString(NoReadersText));
        return;
    }
    RestoreDone[0] = 1;
}

void TQVExplForm::RestoreBlockStep(int block)
{
    // Each block starts again at the first row, with page and zone at 0.
    DM->apllRdrCfg.First();
    CfgHolidayPage = 0;
    CfgZone = 0;
    bool metReader = false;
    if (FindRestoreTarget(block, &metReader)) {
        SendRestoreFromHere(block);
        return;
    }
    // As in the backup: readers whose model lacks the block are done with it; only none at all ends the job.
    if (Info(block).abortWhenNone && !metReader) {
        RestoreJobRun.abortFlag = 1;
        JobMessage(LoadLangString(NoRowText));
        return;
    }
    RestoreDone[block] = 1;
}

void TQVExplForm::RestoreBlockAck(int block, const std::uint8_t* m)
{
    // Late acknowledgements for a finished block are dropped. A null m comes from
    // RetryRestoreStep's give-up.
    if (RestoreDone[block])
        return;
    if (m) {
        // An acknowledgement for another node is dropped, and the step timeout keeps running.
        if (m[1] != CurrentConfigNode())
            return;
        tmrGeneral->SetEnabled(false);
        RestoreRetryCount = 0;
        RestoreJobRun.tickCount = 1;
        // A refused set fails its block for this reader.
        if (m[2] & 0x80) {
            Status(RestoreGiveUpText(block));
            ConfigJobHadErrors = true;
        }
    }
    AdvanceRestoreProgress();
    // FacCodes is the last block, so its end clears the reader's RESTORE even when the set was
    // refused or given up.
    if (block == FacCodes)
        StoreConfigFields({ { "RESTORE", false } });
    if (NextRestorePosition(block))
        SendRestoreFromHere(block);
    else
        RestoreDone[block] = 1;
}

void TQVExplForm::HandleRestoreAck(int acknowledgedType, const std::uint8_t* message)
{
    // The first block whose ackType matches takes the acknowledgement; other types are ignored.
    for (int block = ReaderId; block <= FacCodes; ++block) {
        if (Info(block).ackType == acknowledgedType) {
            RestoreBlockAck(block, message);
            return;
        }
    }
}

void TQVExplForm::RetryRestoreStep()
{
    tmrGeneral->SetEnabled(false);
    RestoreJobRun.tickCount = 1;
    int running = 0;
    // The running block is the first not-done one in Block order.
    for (int block = ReaderId; block <= FacCodes && !running; ++block)
        if (!RestoreDone[block])
            running = block;
    if (!running)
        return;
    // Four resends follow, as in the backup. After that the give-up text is shown, a null
    // acknowledgement moves the walk on, and ConfigJobHadErrors is set.
    ResendOrGiveUpConfigBlock(
        RestoreRetryCount, [&] { SendRestoreBlock(running); },
        [&] {
            Status(RestoreGiveUpText(running));
            RestoreBlockAck(running, nullptr);
        });
}

void TQVExplForm::EndRestoreJob()
{
    // Pops every override cursor, however many are stacked.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    DM->LogActivity(LoadLangString(RestoreCompleteText) + ConnectedLocationName());
    // With errors, the user chooses whether card holders are still sent. Answering No finishes the
    // dialog and sends nothing.
    if (ConfigJobHadErrors) {
        Status(LoadLangString(ErrorsStatusText));
        shell_.AddWarning(LoadLangString(ErrorsWarningText), false);
        if (vcl::MessageDlg(LoadLangString(CardRestoreQuestion), vcl::MsgKind::Confirmation, vcl::mbYesNo,
                shell_.DialogParent())
            != vcl::mrYes) {
            FinishJobDialog(frmTagUpdateWait);
            return;
        }
    }
    CardHolderServices* cards = Neighbours.CardHolders;
    // Single mode sends card holders only to the restored reader's port and node; otherwise they
    // go to all readers. In both cases they are sent only when the card-holder service exists.
    if (RestoreSingleMode) {
        shell_.HideJobProgress();
        if (cards)
            cards->SendUsersToReader(SelectedPort, SelectedNode);
    } else if (cards) {
        cards->SendUsersToAllReaders();
    }
}

void RestoreStepInit(TQVExplForm& e)
{
    // Step-table entry that runs RestoreInit on the given form.
    e.RestoreInit();
}
