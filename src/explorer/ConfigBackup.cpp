// The configuration backup: each block kind in turn is asked of every marked reader of the connected
// location, and each report is stored into the reader's RDRCFG row. A block step asks the first reader;
// the report's handler stores it and asks the next, so one step walks all marked readers.
#include "comm/ConfigBlocks.h"
#include "explorer/ConfigJobs.h"
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"
#include "explorer/SiteTableAccess.h"

#include "comm/CommChannel.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>

using namespace configjobs;
using namespace sitetables;
namespace cb = configblocks;
namespace MessageType = comm::MessageType;

namespace {

// Ids handed to LoadLangString for the backup's dialog captions, status lines and messages. The
// texts shared with the restore come from configjobs.
constexpr int UpdatingText = 228;
constexpr int BackupAllCaption = 229;
constexpr int BackupSingleCaption = 231;
constexpr int JobCompleteText = 205;
constexpr int FailuresText = 211;
constexpr int LoginQuestionText = 212;
constexpr int BackupCompleteText = 4276;
constexpr int FromText = 562;
constexpr int ZoneText = 4810;
constexpr int DoorScheduleText = 4811;
constexpr int HolidayText = 4809;
constexpr int NoReaderPortText = 4830;

// The blocks of the backup, by their step's index in BackupDone.
enum Block {
    // Starting at 1 leaves index 0 of BackupDone to the init step, whose flag BackupInit sets once
    // RDRCFG has rows. Info keeps an empty entry at 0 for the same reason.
    Settings = 1,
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

// One row of the block table. reportType is the message type in which a reader's report of the
// block arrives. minType is the lowest RDR_TYPE that PositionConfigReader lets through for the
// block. textId is the language string of the block's status line.
struct BlockInfo {
    int reportType;
    int minType;
    int textId;
    bool abortWhenNone; // no marked reader at all ends the job
};

// Indexes the table directly by the Block value, so block must lie between Settings and FacCodes;
// 0 yields the empty entry. HandleBackupReply finds a block by scanning reportType here.
const BlockInfo& Info(int block)
{
    static const BlockInfo infos[] = {
        {},
        { MessageType::ConfigurationReport, 1, 4803, true },
        { MessageType::InputConfigReport, 1, 4805, true },
        { MessageType::OutputConfigReport, 3, 4806, false },
        { MessageType::WiegandReport, 3, 4807, false },
        { MessageType::AntipassbackReport, 1, 4808, true },
        { MessageType::HolidayReport, 1, HolidayText, true },
        { MessageType::TimeZoneReport, 1, DoorScheduleText, true },
        { MessageType::TransactionLogReport, 1, 4063, false },
        { MessageType::InputPolarityReport, 4, 4621, false },
        { MessageType::BatteryStatusReport, 4, 4622, false },
        { MessageType::FacReport, 1, 4812, true },
    };
    return infos[block];
}

// The order in which the retry routine looks for the running block.
constexpr int RetryOrder[] = { Settings, InputConfig, Apb, Holidays, TimeZones, FacCodes, OutputConfig, Wiegand,
    InputPolarity, Battery, TransLog };

} // namespace

// The returned reader looks up the field on whatever row apllRdrCfg is on when it is called, not
// when it was made, so callers position the cursor first.
cb::FieldReader TQVExplForm::ConfigRow()
{
    return [](const QString& field) { return DM->apllRdrCfg.FieldByName(field).Value(); };
}

// Writes every given field into the current row under a single Edit and Post. An empty map still
// edits and posts the row.
void TQVExplForm::StoreConfigFields(const QVariantMap& fields)
{
    ads::TAdsTable& configurations = DM->apllRdrCfg;
    configurations.Edit();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        configurations.FieldByName(it.key()).SetValue(it.value());
    configurations.Post();
}

// Type and software revision as PositionConfigReader last set them for the reader it stopped on.
cb::ReaderForm TQVExplForm::CurrentReaderForm() const
{
    return { CfgReaderType, CfgReaderSwRev };
}

int TQVExplForm::CurrentConfigPort() const
{
    return ConfigReaderPort;
}

// Read from the current RDRCFG row at each call, so it follows the cursor as the walk moves on.
int TQVExplForm::CurrentConfigNode() const
{
    return Int(DM->apllRdrCfg, "NODE_ID");
}

int TQVExplForm::PortGatewayType(int port) const
{
    // A link that never logged on to a gateway has none.
    const int type = engine_ ? engine_->gatwayType(static_cast<comm::PortHandle>(port)) : 0;
    return type == comm::NoGatewayLogonYet ? 0 : type;
}

// ---- Marking the readers ----

int TQVExplForm::MarkAnsweringReaderConfigurations(const char* mark)
{
    // Sets the given mark on each RDRCFG row of the connected location whose reader is found by
    // name, location and node and has COMM_OK. Rows that were already marked stay marked. Only the
    // rows set here are counted, and that count sizes the job.
    const QString location = ConnectedLocationName();
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    int count = 0;
    for (configurations.First(); !configurations.Eof(); configurations.Next()) {
        if (Text(configurations, "LOCATION").trimmed() != location.trimmed())
            continue;
        // COMM_OK is read from the ApllReaders row that is current after the lookup.
        if (!FindReaderByNode(Text(configurations, "READER_ID"), location, Int(configurations, "NODE_ID"))
            || !Bool(DM->ApllReaders, "COMM_OK"))
            continue;
        configurations.Edit();
        configurations.FieldByName(mark).SetBool(true);
        configurations.Post();
        ++count;
    }
    return count;
}

void TQVExplForm::btnGetConfigAllClick()
{
    // Each marked reader counts ReportPartsPerReader progress parts, e.g. three answering readers
    // give three times ReportPartsPerReader.
    SetJobParts(cb::ReportPartsPerReader * MarkAnsweringReaderConfigurations("NEED_CFG"));
    if (frmTagUpdateWait)
        frmTagUpdateWait->setWindowTitle(LoadLangString(BackupAllCaption));
    StartBackupJob();
}

void TQVExplForm::btnGetConfigSingleClick()
{
    int node = 0;
    int port = 0;
    bool multiple = false;
    // Only nodes 1 to 223 are accepted. A failed selection shows the select-reader message and
    // starts nothing.
    if (!GetSelectedReader(node, port, multiple) || node < 1 || node > 223) {
        vcl::ShowMessage(LoadLangString(SelectReaderText), shell_.DialogParent());
        return;
    }
    // Cleared so that EndBackupJob takes the plain ending and offers no reader login afterwards.
    LoginAfterBackup = 0;
    BackupSingleReader(SelectedReaderName, node);
}

void TQVExplForm::BackupSingleReader(const QString& readerName, int node)
{
    const QString location = ConnectedLocationName();
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    // The location filter is set before the marks are cleared, so marks on other locations' rows
    // stay as they were.
    configurations.SetFilter(kLocationFilter, { RightTrimmed(location) });
    configurations.SetFiltered(true);
    for (configurations.First(); !configurations.Eof(); configurations.Next()) {
        if (!Bool(configurations, "NEED_CFG"))
            continue;
        configurations.Edit();
        configurations.FieldByName("NEED_CFG").SetBool(false);
        configurations.Post();
    }
    bool marked = false;
    // Marks only the first row that matches node, location and trimmed reader name. The !marked
    // test ends the walk after it, so a duplicate row stays unmarked.
    for (configurations.First(); !configurations.Eof() && !marked; configurations.Next()) {
        if (Int(configurations, "NODE_ID") != node || Text(configurations, "LOCATION").trimmed() != location.trimmed()
            || Text(configurations, "READER_ID").trimmed() != readerName.trimmed())
            continue;
        configurations.Edit();
        configurations.FieldByName("NEED_CFG").SetBool(true);
        configurations.Post();
        marked = true;
    }
    // With no matching row the job is not started, but the marks cleared above stay cleared.
    if (!marked) {
        vcl::ShowMessage(LoadLangString(NoRowText), shell_.DialogParent());
        return;
    }
    if (frmTagUpdateWait)
        frmTagUpdateWait->setWindowTitle(LoadLangString(BackupSingleCaption));
    // One reader, so the job is one reader's worth of parts.
    SetJobParts(cb::ReportPartsPerReader);
    StartBackupJob();
}

void TQVExplForm::StartBackupJob()
{
    shell_.ShowJobProgress();
    // Resets the run state and the resend count. ReportedConfigRows is emptied so that each
    // unreachable reader is reported once per job. tmrGetConfig then drives the steps.
    BackupJobRun.Reset();
    HandJobDialogAbort(ReaderJob::ConfigBackup);
    BackupRetryCount = 0;
    ReportedConfigRows.clear();
    if (frmTagUpdateWait) {
        frmTagUpdateWait->MemoStatus->clear();
        Status(LoadLangString(UpdatingText));
        frmTagUpdateWait->show();
    }
    tmrGetConfig->SetEnabled(true);
    StartStepTimeout(3);
}

// ---- Finding the readers ----

bool TQVExplForm::PositionConfigReader(const char* markField, int minType, int skippedParts)
{
    // Walks on from the cursor's current row rather than the first, so callers rewind, or step
    // past the last reader, before calling. A marked row of the location returns true with the
    // cursor on it and CfgReaderSwRev, ConfigReaderPort and CfgReaderType set. A row below minType
    // counts skippedParts as done and the walk goes on. False means the table ended.
    const QString location = ConnectedLocationName();
    ads::TAdsTable& configurations = DM->apllRdrCfg;
    for (; !configurations.Eof(); configurations.Next()) {
        if (!Bool(configurations, markField) || Text(configurations, "LOCATION").trimmed() != location.trimmed())
            continue;
        // Cleared first so that a skipped row keeps no revision left over from an earlier reader.
        CfgReaderSwRev = 0;
        const QString reader = Text(configurations, "READER_ID");
        // A row without its reader, or whose reader has no open port, is never sent on another port.
        if (!FindReaderByNode(reader, location, Int(configurations, "NODE_ID"))
            || Int(DM->ApllReaders, "COM_HANDEL") == 0) {
            ReportUnreachableRow(reader.trimmed());
            continue;
        }
        // SW_REV is stored as a float and cut to an integer here, e.g. 3.7 gives 3.
        CfgReaderSwRev = static_cast<int>(DM->ApllReaders.FieldByName("SW_REV").AsFloat());
        ConfigReaderPort = Int(DM->ApllReaders, "COM_HANDEL");
        CfgReaderType = Int(configurations, "RDR_TYPE");
        if (CfgReaderType >= minType)
            return true;
        // A model without the block is done with it.
        AdvanceBackupProgress(skippedParts);
    }
    return false;
}

void TQVExplForm::ReportUnreachableRow(const QString& reader)
{
    // Keyed by trimmed reader name. Only the first report of a reader writes the status line and
    // sets ConfigJobHadErrors; later ones return at once.
    if (ReportedConfigRows.contains(reader))
        return;
    ReportedConfigRows.insert(reader);
    Status(LoadLangString(NoReaderPortText) + reader);
    ConfigJobHadErrors = true;
}

bool TQVExplForm::FindNextBackupReader(int minType)
{
    // A backup row below the block's minType counts one part as done.
    return PositionConfigReader("NEED_CFG", minType, 1);
}

bool TQVExplForm::FindBackupTarget(int block, bool* metReader)
{
    // Stops on the first marked reader that has the block. Readers that lack it have their parts
    // counted and are passed. metReader, when given, is set by any reachable marked reader of at
    // least minType, even one that lacks the block.
    const BlockInfo& info = Info(block);
    while (FindNextBackupReader(info.minType)) {
        if (metReader)
            *metReader = true;
        const cb::ReaderForm reader = CurrentReaderForm();
        const int gateway = PortGatewayType(CurrentConfigPort());
        // TransLog needs a reader form with a transaction log. InputPolarity needs any gateway
        // type other than 0, and Battery a positive one. Every other block is held by all readers
        // that passed minType.
        const bool has = (block == TransLog && cb::HasTransLog(reader))
            || (block == InputPolarity && gateway != 0) || (block == Battery && gateway > 0)
            || (block != TransLog && block != InputPolarity && block != Battery);
        if (has && block == FacCodes && !cb::HasFacMessage(reader)) {
            // A reader without facility codes has nothing more to back up.
            StoreConfigFields({ { "NEED_CFG", false } });
            AdvanceBackupProgress();
        } else if (has) {
            return true;
        } else {
            // A block the reader does not have is done for it.
            AdvanceBackupProgress(BackupBlockParts(block, 0, 0));
        }
        // Steps past the passed reader so that the next FindNextBackupReader does not return it
        // again.
        DM->apllRdrCfg.Next();
    }
    return false;
}

void TQVExplForm::AdvanceBackupProgress(int parts)
{
    // Stops at JobParts, so skipped and given-up parts never push the progress past the job's
    // size.
    for (int i = 0; i < parts && JobPartsDone < JobParts; ++i)
        AdvanceJobProgress();
}

// The progress parts of a block still to come: a report each, three holiday pages, fifteen time zones
// (zone 0 and 1 in one report, then 2 to 15).
int TQVExplForm::BackupBlockParts(int block, int holidayPage, int zone)
{
    // Worked examples: with holidayPage 1, two pages remain (3 − 1). With zone 5, zones 5 to 15
    // remain (16 − 5 = 11). Zone 0 or 1 means none of the reader's zones has arrived yet, so all
    // 15 remain.
    if (block == Holidays)
        return 3 - holidayPage;
    if (block == TimeZones)
        return zone <= 1 ? 15 : 16 - zone;
    return 1;
}

QString TQVExplForm::BackupStatusText(int block) const
{
    // Holiday pages show as page + 1 of 3, e.g. CfgHolidayPage 0 reads 1/3. Zone 0 uses the
    // block's own text because its report holds zones 0 and 1.
    const QString reader = Text(DM->apllRdrCfg, "READER_ID").trimmed();
    if (block == Holidays)
        return LoadLangString(HolidayText) + QString::number(CfgHolidayPage + 1) + "/3" + LoadLangString(FromText)
            + reader;
    if (block == TimeZones && CfgZone != 0)
        return LoadLangString(ZoneText) + QString::number(CfgZone) + LoadLangString(FromText) + reader;
    return LoadLangString(Info(block).textId) + reader;
}

void TQVExplForm::SendBackupRequest(int block)
{
    // Without a protocol engine nothing is sent, and the caller's step timeout still runs.
    if (!engine_)
        return;
    const auto port = static_cast<comm::PortHandle>(CurrentConfigPort());
    const auto node = static_cast<std::uint8_t>(CurrentConfigNode());
    switch (block) {
    case Settings:
        return engine_->TxRequestConfig(port, node);
    case InputConfig:
        return engine_->TxRequestInputConfig(port, node);
    case OutputConfig:
        // 0x80 is passed only when OutputRequestFlag holds for the current reader form; otherwise
        // 0 is passed.
        return engine_->TxRequestOutputCfg(port, node, cb::OutputRequestFlag(CurrentReaderForm()) ? 0x80 : 0);
    case Wiegand:
        return engine_->TxRequestWiegand(port, node);
    case Apb:
        return engine_->TxRequestApb(port, node);
    case Holidays:
        return engine_->TxReqHoliday(port, node, CfgHolidayPage);
    case TimeZones:
        return engine_->TxRequestTimeZone(port, node, static_cast<std::uint8_t>(CfgZone));
    case TransLog:
        return engine_->TxRequestTransLog(port, node);
    case InputPolarity:
        return engine_->TxRequestInputPolarity(port, node);
    case Battery:
        return engine_->TxRequestBatteryStatus(port, node);
    case FacCodes:
        return engine_->TxRequestFAC(port, node);
    }
}

void TQVExplForm::AskBackupBlock(int block)
{
    // The step timeout is armed after the request, so RetryBackupStep resends if no report arrives
    // in time.
    Status(BackupStatusText(block));
    SendBackupRequest(block);
    StartStepTimeout(3);
}

// ---- Steps ----

void TQVExplForm::BackupInit()
{
    // Every block starts as done except TransLog, which stays pending. BackupDone[0], the init
    // step's own flag, is set only when RDRCFG has rows; an empty table aborts the job instead.
    for (int i = 1; i < BackupStepCount; ++i)
        BackupDone[i] = i == TransLog ? 0 : 1;
    ConfigJobHadErrors = false;
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    configurations.First();
    if (configurations.Eof()) {
        BackupJobRun.abortFlag = 1;
        JobMessage(LoadLangString(NoReadersText));
        return;
    }
    BackupDone[0] = 1;
}

void TQVExplForm::BackupBlockStep(int block)
{
    // Each block walks the marked readers from the first row again, with holiday page and zone
    // back at their start.
    DM->apllRdrCfg.First();
    if (block == Holidays)
        CfgHolidayPage = 0;
    if (block == TimeZones)
        CfgZone = 0;
    bool metReader = false;
    if (FindBackupTarget(block, &metReader)) {
        AskBackupBlock(block);
        return;
    }
    // Only no marked reader at all ends the job: readers whose model lacks the block (a model without
    // facility codes) are done with it, and the job goes on to its end.
    if (Info(block).abortWhenNone && !metReader) {
        BackupJobRun.abortFlag = 1;
        if (block == TimeZones)
            vcl::ShowMessage(LoadLangString(NoRowText));
        else
            JobMessage(LoadLangString(NoRowText));
        return;
    }
    // No marked reader needs this block, yet readers were met, so the block is done at once and no
    // request goes out.
    BackupDone[block] = 1;
}

// ---- Reports ----

void TQVExplForm::BackupBlockReply(int block, const std::uint8_t* m)
{
    // Every report parser is given the receive buffer's full length.
    constexpr int length = static_cast<int>(comm::MaxReceivedMessageLength);
    if (m) {
        // m is null when RetryBackupStep gives up. A report for a finished block or for another
        // node is dropped without touching the timer, so the step timeout keeps running.
        if (BackupDone[block] || m[1] != CurrentConfigNode())
            return;
        // m[2] carries the holiday page, and a report of another page is dropped.
        if (block == Holidays && m[2] != CfgHolidayPage)
            return;
        // m[5] carries the zone. A zone of 0 or 1 is taken as the combined first report. Any later
        // zone other than CfgZone only rearms the step timeout.
        if (block == TimeZones && m[5] > 1 && m[5] != CfgZone) {
            StartStepTimeout(3);
            return;
        }
        // An accepted report stops the general timer and resets the resend count, so each block of
        // each reader gets its own resends.
        tmrGeneral->SetEnabled(false);
        BackupRetryCount = 0;
        BackupJobRun.tickCount = 1;
        const cb::ReaderForm reader = CurrentReaderForm();
        QVariantMap fields;
        switch (block) {
        case Settings: {
            const QString location = ConnectedLocationName();
            // The settings report also carries the reader's software revision. It is written to
            // the reader's ApllReaders row when that row is found by name, node and location.
            if (FindReaderByNameAndNode(Text(DM->apllRdrCfg, "READER_ID"), CurrentConfigNode(), location)) {
                DM->ApllReaders.Edit();
                DM->ApllReaders.FieldByName("SW_REV").SetFloat(cb::SettingsSwRev(m, length));
                DM->ApllReaders.Post();
                DM->ApllReaders.Refresh();
            }
            fields = cb::SettingsFields(m, length, reader.type);
            break;
        }
        case InputConfig:
            fields = cb::InputConfigFields(m, length, reader.type);
            break;
        case OutputConfig:
            fields = cb::OutputConfigFields(m, length, reader);
            break;
        case Wiegand:
            fields = cb::WiegandFields(m, length);
            break;
        case Apb:
            fields = cb::ApbFields(m, length);
            break;
        case Holidays:
            fields = cb::HolidayFields(m, length, CfgHolidayPage);
            break;
        case TimeZones:
            fields = cb::TimeZoneFields(m, length, m[5] <= 1 ? 0 : CfgZone);
            break;
        case TransLog:
            fields = cb::TransLogFields(m, length);
            break;
        case InputPolarity:
            fields = cb::InputPolarityFields(m, length);
            break;
        case Battery:
            fields = cb::BatteryFields(m, length);
            break;
        case FacCodes:
            fields = cb::FacFields(m, length, reader.type);
            // The last block of a reader ends its backup.
            fields["NEED_CFG"] = false;
            break;
        }
        StoreConfigFields(fields);
        AdvanceBackupProgress();
        // Pages go 0, 1, 2. After the third report CfgHolidayPage reaches 3 and the walk moves on
        // to the next reader.
        if (block == Holidays && ++CfgHolidayPage < 3) {
            AskBackupBlock(block);
            return;
        }
        if (block == TimeZones) {
            // After the combined report of zones 0 and 1 the next request is zone 2, then 3 up to
            // 15. CfgZone 16 ends this reader's zones, after 15 reports in all.
            CfgZone = m[5] <= 1 ? 2 : CfgZone + 1;
            if (CfgZone < 16) {
                AskBackupBlock(block);
                return;
            }
        }
    } else {
        // Given up after its resends: its parts count as done, so the progress moves on with the job.
        AdvanceBackupProgress(BackupBlockParts(block, CfgHolidayPage, CfgZone));
    }
    // Reached after a reader's last report or after a give-up. Page and zone are reset and the
    // cursor steps past the reader. The next reader with the block is then asked; with none left,
    // the block is marked done.
    CfgHolidayPage = 0;
    CfgZone = 0;
    tmrGeneral->SetEnabled(false);
    DM->apllRdrCfg.Next();
    if (FindBackupTarget(block))
        AskBackupBlock(block);
    else
        BackupDone[block] = 1;
}

void TQVExplForm::HandleBackupSettingsReply(const std::uint8_t* message)
{
    // The settings report arrives through its own handler, which is why HandleBackupReply's scan
    // starts at InputConfig.
    BackupBlockReply(Settings, message);
}

void TQVExplForm::HandleBackupReply(int type, const std::uint8_t* message)
{
    // Types that no block lists are ignored.
    for (int block = InputConfig; block <= FacCodes; ++block) {
        if (Info(block).reportType == type) {
            BackupBlockReply(block, message);
            return;
        }
    }
}

void TQVExplForm::RetryBackupStep()
{
    tmrGeneral->SetEnabled(false);
    BackupJobRun.tickCount = 1;
    int running = 0;
    // The running block is the first not-done one in RetryOrder, not in Block order. TransLog is
    // left pending by BackupInit and is last in RetryOrder, so it is found only when every other
    // listed block is done. With none pending, nothing is resent.
    for (int block : RetryOrder) {
        if (!BackupDone[block]) {
            running = block;
            break;
        }
    }
    if (!running)
        return;
    // ResendOrGiveUpConfigBlock resends while the count was below LastResendTry, so counts 0 to 3
    // give four resends. On the next timeout, with count 4, the count is reset and the block is
    // given up for the current reader through a null report, and the job is marked failed.
    ResendOrGiveUpConfigBlock(
        BackupRetryCount, [&] { SendBackupRequest(running); }, [&] { BackupBlockReply(running, nullptr); });
}

void TQVExplForm::EndBackupJob()
{
    DM->LogActivity(LoadLangString(BackupCompleteText) + ConnectedLocationName());
    // With LoginAfterBackup set, the dialog closes, failures come as an error box, and the user is
    // asked whether to log the readers in. Otherwise the result only goes to the status line and
    // the warnings.
    if (LoginAfterBackup) {
        LoginAfterBackup = 0;
        if (frmTagUpdateWait) {
            frmTagUpdateWait->lower();
            frmTagUpdateWait->close();
        }
        shell_.HideJobProgress();
        if (ConfigJobHadErrors)
            vcl::MessageDlg(LoadLangString(FailuresText), vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
        if (vcl::MessageDlg(LoadLangString(LoginQuestionText), vcl::MsgKind::Confirmation, vcl::mbYesNo,
                shell_.DialogParent())
            == vcl::mrYes)
            btnLoginRdrsClick();
        return;
    }
    if (ConfigJobHadErrors) {
        Status(LoadLangString(FailuresText));
        shell_.AddWarning(LoadLangString(FailuresText), false);
    } else {
        Status(LoadLangString(JobCompleteText));
    }
    FinishJobDialog(frmTagUpdateWait);
}

// The step routines of the table.
void BackupStepInit(TQVExplForm& e)
{
    // Step-table entry that runs BackupInit on the given form.
    e.BackupInit();
}
