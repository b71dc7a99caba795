// The readers a discovery job found: the filter step that drops the readers the site already has and
// those without a serial number and moves clashing readers to free node addresses, and the end of both
// discovery jobs, where the operator chooses the readers to add and they become READERS, RDRCFG and
// USRGRPRDR rows.
#include "explorer/ExplForm.h"
#include "explorer/ReadersForm.h"
#include "explorer/SiteTableAccess.h"

#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <bitset>

using namespace sitetables;

namespace {

// Node addresses a found reader may be moved to: 1 and 2 are the bus's own (2 is the PC), and 224 up are
// group numbers.
constexpr int FirstAssignableNode = 3;
constexpr int LastAssignableNode = 223;
// The name field of Change Bus Address holds 9 characters: a longer serial number cannot be addressed.
constexpr int MaxBusAddressSerial = 9;
// The reader pictures new readers get: 14 for model codes 3 and up, else 10.
constexpr int NewLpxImage = 14;
constexpr int NewReaderImage = 10;
// The backup job counts this many parts per reader.
constexpr int BackupPartsPerReader = 27;

// Turns the data engine's show-deleted switch on and puts it back as it was.
class ShowDeletedScope {
public:
    ShowDeletedScope()
        : before_(ads::TAdsConnection::ShowDeleted())
    {
        ads::TAdsConnection::SetShowDeleted(true);
    }
    ~ShowDeletedScope() { ads::TAdsConnection::SetShowDeleted(before_); }
    ShowDeletedScope(const ShowDeletedScope&) = delete;
    ShowDeletedScope& operator=(const ShowDeletedScope&) = delete;

private:
    bool before_;
};

// Keeps a table's data-aware controls disabled for the scope.
class ControlsOffScope {
public:
    explicit ControlsOffScope(ads::TAdsDataSet& table)
        : table_(table)
    {
        table_.DisableControls();
    }
    ~ControlsOffScope() { table_.EnableControls(); }
    ControlsOffScope(const ControlsOffScope&) = delete;
    ControlsOffScope& operator=(const ControlsOffScope&) = delete;

private:
    ads::TAdsDataSet& table_;
};

bool UsableSerial(const QString& serial)
{
    return !serial.isEmpty() && serial != "-1" && serial != "-2";
}

} // namespace

QString TQVExplForm::ConnectedLocationName() const
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

void TQVExplForm::ShowJobMessage(const QString& text)
{
    // The job waits while the operator reads, and no other communication work starts meanwhile.
    vcl::TTimer* timers[] = { tmrFindReaders, tmrSearchRdrs };
    bool wasEnabled[] = { tmrFindReaders->Enabled(), tmrSearchRdrs->Enabled() };
    const bool wasBusy = state_.JobStepBusy;
    for (vcl::TTimer* timer : timers)
        timer->SetEnabled(false);
    state_.JobStepBusy = true;
    struct Restore {
        TQVExplForm& form;
        vcl::TTimer** timers;
        bool* enabled;
        bool busy;
        ~Restore()
        {
            form.state_.JobStepBusy = busy;
            for (int i = 0; i < 2; ++i)
                timers[i]->SetEnabled(enabled[i]);
        }
    } restore { *this, timers, wasEnabled, wasBusy };
    vcl::MessageDlg(text, vcl::MsgKind::Warning, vcl::mbOK, shell_.DialogParent());
}

void TQVExplForm::EnableReadersControls()
{
    ads::TAdsTable& readers = DM->ApllReaders;
    while (readers.ControlsDisabled())
        readers.EnableControls();
}

// ---- The filter step ----

void TQVExplForm::FindStepFilterNodes()
{
    FilterFoundReaders();
    FindStepFilterNodesDone = 1;
}

bool TQVExplForm::NodeFoundTwice(int node) const
{
    return FoundReaderList.CountOnNode(node) >= 2;
}

bool TQVExplForm::ReaderNodeExists(const QString& group, int node, const QString& location)
{
    // A table object of its own, so the walk of READERS in node order keeps its place.
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.Open();
    readers.SetIndexName("rdrtrndloc");
    if (!readers.FindKey({ node, RightTrimmed(location) }))
        return false;
    for (; !readers.Eof(); readers.Next()) {
        if (Int(readers, "NODE_ID") != node || !SameName(Text(readers, "LOCATION"), location))
            return false;
        if (!readers.Deleted() && SameName(Text(readers, "GROUP_ID"), group))
            return true;
    }
    return false;
}

int TQVExplForm::LowestFreeNode(const QString& location)
{
    // A deleted row that is not packed yet still holds its address.
    std::bitset<LastAssignableNode + 1> used;
    {
        ShowDeletedScope showDeleted;
        ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
        readers.Open();
        readers.SetIndexName("TEMPRDRDEL");
        readers.SetRange({ RightTrimmed(location) }, { RightTrimmed(location) });
        for (readers.First(); !readers.Eof(); readers.Next()) {
            const int node = Int(readers, "NODE_ID");
            if (node >= 0 && node <= LastAssignableNode)
                used.set(static_cast<std::size_t>(node));
        }
    }
    for (int node = FirstAssignableNode; node <= LastAssignableNode; ++node)
        if (!used.test(static_cast<std::size_t>(node)) && !FoundReaderList.UsesNode(node))
            return node;
    ShowJobMessage(LoadLangString(200));
    return 0;
}

TQVExplForm::FoundReaderMove TQVExplForm::MoveFoundReader(
    int node, const QString& serial, const QString& location)
{
    ads::TAdsTable& found = DM->apllNewRdrs;
    if (serial.size() > MaxBusAddressSerial) {
        // Change Bus Address cannot name this reader: it stays where it clashes, so it is not added.
        shell_.AddNetMessage(QString("Reader with serial # %1 on node %2 can not be moved to a free node "
                                     "(serial number longer than %3 characters); it was not added")
                                 .arg(serial)
                                 .arg(node)
                                 .arg(MaxBusAddressSerial));
        if (TFoundReader* entry = FoundReaderList.Find(node, serial))
            entry->Node = 0;
        found.Delete();
        return FoundReaderMove::Dropped;
    }
    const int free = LowestFreeNode(location);
    if (free == 0) {
        ShowJobMessage(LoadLangString(195));
        return FoundReaderMove::Kept;
    }
    found.Edit();
    found.FieldByName("NODE_ID").SetInteger(free);
    found.Post();
    if (comm::TQVProtocolForm* engine = Engine())
        engine->TxChgBusAddr(static_cast<comm::PortHandle>(DiscoveryPort), static_cast<std::uint8_t>(node),
            serial.toStdString(), static_cast<std::uint8_t>(free));
    if (TFoundReader* entry = FoundReaderList.Find(node, serial))
        entry->Node = free;
    return FoundReaderMove::Moved;
}

void TQVExplForm::FilterFoundReaders()
{
    ads::TAdsTable& found = Opened(DM->apllNewRdrs);
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    const QString location = ConnectedLocationName();
    const int parts = static_cast<int>(found.RecordCount());
    shell_.SetJobProgress(0, parts);
    shell_.ShowJobProgress();
    {
        ControlsOffScope controls(readers);
        ApplyLocationFilter(readers);
        UseIndex(readers, "Nodess");
        ShowDeletedScope showDeleted;
        int done = 0;
        for (found.First(); !found.Eof(); found.Next()) {
            if (found.Deleted())
                continue;
            shell_.SetJobProgress(++done, parts);
            const QString serial = Text(found, "SERIAL_NUM").trimmed();
            const int node = Int(found, "NODE_ID");
            ShowJobStatus(frmTagUpdateWait, LoadLangString(4156) + QString::number(node));
            vcl::ProcessMessages();
            if (!UsableSerial(serial)) {
                ShowJobMessage(LoadLangString(191));
                found.Delete();
                continue;
            }
            if (!readers.IsEmpty() && FindReaderSerialOnNode(serial, node)) {
                const int readerNumber = Int(found, "RDR_NUM");
                if (Int(readers, "RDR_NUM") != readerNumber) {
                    readers.Edit();
                    readers.FieldByName("RDR_NUM").SetInteger(readerNumber);
                    readers.Post();
                }
                found.Delete();
                continue;
            }
            FoundReaderMove move = FoundReaderMove::Kept;
            if (ReaderNodeExists(DiscoveryGroup, node, location) || node == comm::PcNode) {
                shell_.AddNetMessage(
                    LoadLangString(192).replace("%d", QString::number(node)).replace("%s", serial));
                move = MoveFoundReader(node, serial, location);
            }
            // A reader moved off the node no longer shares it with another found reader.
            if (move == FoundReaderMove::Kept && NodeFoundTwice(node)) {
                shell_.AddNetMessage(LoadLangString(4157));
                MoveFoundReader(node, serial, location);
            }
        }
    }
    PackNewReaders();
    found.First();
    shell_.HideJobProgress();
}

void TQVExplForm::PackNewReaders()
{
    ads::TAdsTable& found = DM->apllNewRdrs;
    found.Close();
    try {
        found.SetExclusive(true);
        found.Open();
        found.Pack();
    } catch (const ads::EAdsDatabaseError&) {
        // Another user has it open: it stays unpacked, its deleted rows hidden.
    }
    found.Close();
    found.SetExclusive(false);
    found.Open();
}

// ---- The end of both discovery jobs ----

void TQVExplForm::AddNewReaderRows(ads::TAdsTable& found, const QString& location)
{
    const QString name = Text(found, "READER_ID").trimmed();
    const int node = Int(found, "NODE_ID");
    const int type = Int(found, "RDR_TYPE");

    ads::TAdsTable& readers = DM->ApllReaders;
    readers.Append();
    readers.FieldByName("READER_ID").SetString(name);
    readers.FieldByName("NODE_ID").SetInteger(node);
    readers.FieldByName("RDR_TYPE").SetInteger(type);
    readers.FieldByName("SERIAL_NUM").SetString(Text(found, "SERIAL_NUM").trimmed());
    readers.FieldByName("PC_LOGIN").SetBool(false);
    readers.FieldByName("SW_REV").SetFloat(found.FieldByName("SW_REV").AsFloat());
    readers.FieldByName("COMM_OK").SetBool(true);
    readers.FieldByName("RDR_NUM").SetInteger(Int(found, "RDR_NUM"));
    readers.FieldByName("LOCATION").SetString(location);
    readers.FieldByName("RDR_IMG").SetInteger(type >= 3 ? NewLpxImage : NewReaderImage);
    readers.FieldByName("GROUP_ID").SetString(Text(found, "GROUP_ID"));
    readers.FieldByName("COM_HANDEL").SetInteger(DiscoveryPort);
    readers.FieldByName("PANEL_SN").SetString(Text(found, "PANEL_SN"));
    readers.Post();
    // The mirror gets the reader as stored; it marks INCLOUD once the cloud took it.
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudAddReader(readers);

    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    configurations.Append();
    configurations.FieldByName("READER_ID").SetString(name);
    configurations.FieldByName("NODE_ID").SetInteger(node);
    configurations.FieldByName("RDR_TYPE").SetInteger(type);
    configurations.FieldByName("LOCATION").SetString(location);
    configurations.FieldByName("NEED_CFG").SetBool(true);
    configurations.Post();

    ads::TAdsTable& memberships = Opened(DM->apllUsrGrpRdr);
    for (const auto& [group, zone] : { std::pair { 128, 0 }, std::pair { 132, 1 } }) {
        memberships.Append();
        memberships.FieldByName("READER_ID").SetString(name);
        memberships.FieldByName("NODE_ID").SetInteger(node);
        memberships.FieldByName("LOCATION").SetString(location);
        memberships.FieldByName("GROUP_ID").SetString(LoadLangString(group));
        memberships.FieldByName("TIME_ZONE").SetInteger(zone);
        memberships.Post();
    }
}

int TQVExplForm::AddChosenReaders(const QString& location)
{
    ads::TAdsTable& found = Opened(DM->apllNewRdrs);
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    // Only the new readers are to be backed up: the rows the configuration table's filter lets through
    // are marked done first.
    ads::TAdsTable& configurations = Opened(DM->apllRdrCfg);
    for (configurations.First(); !configurations.Eof(); configurations.Next()) {
        if (!Bool(configurations, "NEED_CFG"))
            continue;
        configurations.Edit();
        configurations.FieldByName("NEED_CFG").SetBool(false);
        configurations.Post();
    }
    found.Refresh();
    const int parts = static_cast<int>(found.RecordCount());
    shell_.SetJobProgress(0, parts);
    shell_.ShowJobProgress();
    ControlsOffScope controls(readers);
    ApplyLocationFilter(readers);
    UseIndex(readers, "Nodess");
    int added = 0;
    int done = 0;
    for (found.First(); !found.Eof(); found.Next()) {
        shell_.SetJobProgress(++done, parts);
        vcl::ProcessMessages();
        const QString serial = Text(found, "SERIAL_NUM").trimmed();
        const QString name = Text(found, "READER_ID").trimmed();
        const int node = Int(found, "NODE_ID");
        if (FindReaderSerialOnNode(serial, node)) {
            const int readerNumber = Int(found, "RDR_NUM");
            if (Int(readers, "RDR_NUM") != readerNumber) {
                readers.Edit();
                readers.FieldByName("RDR_NUM").SetInteger(readerNumber);
                readers.Post();
            }
            ShowJobStatus(frmTagUpdateWait, LoadLangString(3403) + " " + name + LoadLangString(4158));
            continue;
        }
        ++added;
        ShowJobStatus(frmTagUpdateWait, LoadLangString(4104) + name);
        AddNewReaderRows(found, location);
    }
    return added;
}

void TQVExplForm::RebuildSiteTreeAt(const QString& location)
{
    ShowJobStatus(frmTagUpdateWait, LoadLangString(4103));
    try {
        shell_.BuildExplorerTree();
    } catch (...) {
        // The readers are added; the tree shows them at its next build.
    }
    ConnectedLocationNode = FindLocationNode(location);
    SelectedLocationNode = ConnectedLocationNode;
    if (!ConnectedLocationNode)
        return;
    if (QTreeWidget* tree = shell_.SiteTree())
        tree->setCurrentItem(ConnectedLocationNode);
    SetNodeStateImage(ConnectedLocationNode, ConnectedLocationStateImage);
    if (!ConnectedLocationNode->isExpanded())
        ConnectedLocationNode->setExpanded(true);
}

void TQVExplForm::btnTableViewClick()
{
    ads::TAdsTable& found = Opened(DM->apllNewRdrs);
    const QString location = ConnectedLocationName();
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    // However the end goes, the READERS controls the job's first step disabled are enabled again, the
    // hourglass goes, and the table of found readers is closed for the next job.
    struct EndOfJob {
        TQVExplForm& form;
        bool waitCursor = false;
        ~EndOfJob()
        {
            form.EnableReadersControls();
            if (waitCursor)
                QApplication::restoreOverrideCursor();
            DM->apllNewRdrs.Close();
        }
    } end { *this };

    found.Refresh();
    found.First();
    if (found.IsEmpty()) {
        if (job)
            job->close();
        vcl::ShowMessage(LoadLangString(196), shell_.DialogParent());
        return;
    }
    const int count = static_cast<int>(found.RecordCount());
    comm::TQVProtocolForm* engine = Engine();
    int result = QDialog::Rejected;
    if (engine) {
        TfrmReaders readersDialog(*engine, *this, shell_.DialogParent());
        readersDialog.setWindowTitle(LoadLangString(4102) + QString::number(count));
        readersDialog.setWindowModality(Qt::ApplicationModal);
        result = ExecReadersDialog ? ExecReadersDialog(readersDialog) : readersDialog.exec();
    }
    if (result != QDialog::Accepted) {
        if (job)
            job->close();
        return;
    }
    if (job) {
        job->raise();
        job->SetJob(LoadLangString(197), nullptr, {});
        job->MemoStatus->clear();
    }
    ShowJobStatus(job, LoadLangString(198));
    const int added = AddChosenReaders(location);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    end.waitCursor = true;
    RebuildSiteTreeAt(location);
    if (added == 0) {
        ShowJobStatus(job, LoadLangString(4594));
        FinishJobDialog(job);
        return;
    }
    shell_.HideJobProgress();
    SetJobParts(added * BackupPartsPerReader);
    for (ads::TAdsTable* table : { &DM->ApllReaders, &DM->apllRdrCfg, &DM->ApllUsers })
        ApplyLocationFilter(Opened(*table));
    EnableReadersControls();
    QApplication::restoreOverrideCursor();
    end.waitCursor = false;
    StartBackupJob();
    LoginAfterBackup = 1;
    if (job)
        job->raise();
    FillListView(SelectedTreeNode);
}
