// The panel discovery, the panel reader scan, the reader list and the wireless reports.
#include "config/ManageCon.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/SiteTreeNodes.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

namespace MessageType = comm::MessageType;

namespace {

// Sent in place of a panel serial in each panel configuration request.
constexpr char EveryPanel[] = "0000000";
constexpr std::uint8_t ListFlags = 0x81;
constexpr std::uint8_t RefreshListFlags = 0xA1;
constexpr std::uint8_t ScanFlags = 0x40;
// tmrGetPanels sends this many configuration requests before it hands over to the reader scan.
constexpr int RequestsPerRefresh = 2;
// This is the reader scan poll period, and also the delay before the next panel once one finishes.
constexpr int ScanTickMs = 100;
// Reader serials are read from a field this many bytes long.
constexpr int SerialLength = 7;

// Report fields: a text ends at its zero byte and never runs past its field (the next field's start).
namespace PanelReport {
// These are byte offsets into a panel configuration report, so the serial, for example, covers
// bytes 24 to 36.
constexpr int Serial = 24, WirelessFlags = 37, HasHub = 41, HubSerial = 42, HubStatus = 51;
}
namespace WirelessReportField {
// These are byte offsets into a wireless report. The panel text is bounded by Reader, and the
// reader serial by Reader + SerialLength, which is bytes 18 to 24, just before Model at 25.
constexpr int Kind = 2, RowIndex = 4, RowCount = 5, Status = 6, CarriesReader = 7, Panel = 8, Reader = 18,
              Model = 25, Signal = 33, State = 35;
}

// Copies bytes as Latin-1 characters from m[from] up to m[end] or the first zero byte, whichever
// comes first. It gives an empty string when m[from] is zero, and m must hold at least end bytes.
QString TextField(const std::uint8_t* m, int from, int end)
{
    QString text;
    for (int i = from; i < end && m[i] != 0; ++i)
        text += QChar::fromLatin1(char(m[i]));
    return text;
}

// Returns the value of one ASCII hex digit in either case, or -1 for any other byte so the caller
// can reject the pair.
int HexDigit(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// A value of 190 and up is Strong, 180 to 189 is Good and anything lower is Weak. For example, 185
// gives "185 Good".
QString WirelessSignalText(int signal)
{
    return QString::number(signal) + (signal >= 190 ? " Strong" : signal >= 180 ? " Good" : " Weak");
}

// ---- Panel discovery ----

void TfrmManageCon::ActionRefreshPanelsExecute()
{
    // Panel discovery runs only for GroupNode 0; any other group leaves the tree untouched.
    if (GroupNode != 0)
        return;
    SetActivity(true);
    SetStatus("Refreshing panel list");
    SetBusy(true);
    // A scan still running belongs to the tree thrown away here.
    tmrGetPnlReaders->SetEnabled(false);
    // Clearing ScanStarted lets ShowPanelConfigReport accept reports again. Clearing the overflow
    // flag lets its status note appear once more in this refresh.
    PanelCount = 0;
    ScanStarted = false;
    PanelReadersWanted = false;
    panelsOverflowShown_ = false;
    silentPanels_.clear();
    panelTreeView->clear();
    // The group node is the only top-level item, and ShowPanelConfigReport hangs each panel under
    // topLevelItem(0).
    auto* root = new QTreeWidgetItem(panelTreeView, QStringList { GroupName });
    SetExplorerNodeKind(root, GroupImage);
    SetNodeStateImage(root, OpenGroupState);
    root->setFlags(root->flags() & ~Qt::ItemIsEditable);
    PanelRequestCount = 0;
    tmrGetPanels->SetEnabled(true);
}

// The timer is disabled on entry and re-armed only while requests remain. With RequestsPerRefresh
// at 2, two requests go out and the third firing starts the reader scan. Each incoming report
// re-arms this timer, which pushes that hand-over back until panels stop answering.
void TfrmManageCon::tmrGetPanelsTimer()
{
    tmrGetPanels->SetEnabled(false);
    if (PanelRequestCount < RequestsPerRefresh) {
        if (links_.Engine)
            links_.Engine->TxReqPanelConfig(comm::PortHandle(Port), 0, EveryPanel);
        ++PanelRequestCount;
        tmrGetPanels->SetEnabled(true);
        return;
    }
    tmrGetPnlReaders->SetInterval(ScanTickMs);
    tmrGetPnlReaders->SetEnabled(true);
}

void TfrmManageCon::ShowPanelConfigReport(const std::uint8_t* m)
{
    // Once the reader scan has started, late reports are ignored so Panels stays fixed while
    // ScanIndex walks it.
    if (ScanStarted || closing_)
        return;
    const QString serial = TextField(m, PanelReport::Serial, PanelReport::WirelessFlags);
    // A panel already listed adds no row; it only restarts the wait with a 2 s interval.
    if (PanelRow(serial)) {
        tmrGetPanels->SetInterval(2000);
        tmrGetPanels->SetEnabled(true);
        return;
    }
    // Panels holds at most MaxPanels entries. Further answers are dropped, and the status note is
    // shown only once per refresh.
    if (PanelCount >= MaxPanels) {
        if (!panelsOverflowShown_)
            SetStatus(QString("More than %1 panels answered; the others are not listed").arg(MaxPanels));
        panelsOverflowShown_ = true;
        return;
    }
    PanelEntry& row = Panels[PanelCount];
    // The slot is reset so values from an earlier refresh, such as ReaderCount, Scanned or the hub
    // fields, don't carry over.
    row = PanelEntry();
    row.PanelSerial = serial;
    // Bit 0 of the wireless flags byte chooses the panel node's state image.
    row.WirelessOn = (m[PanelReport::WirelessFlags] & 1) != 0;
    QTreeWidgetItem* root = panelTreeView->topLevelItem(0);
    QTreeWidgetItem* panel = AddTreeNode(root, serial, PanelImage, row.WirelessOn ? WirelessOnState : NoStateImage, 0);
    if (m[PanelReport::HasHub] != 0) {
        row.HasHub = true;
        row.HubSerial = TextField(m, PanelReport::HubSerial, PanelReport::HubStatus);
        // The hub status byte becomes the node's data, and its top bit picks the provisioned
        // image; for example, 0x85 shows ProvisionedState.
        const int status = m[PanelReport::HubStatus];
        AddTreeNode(panel, row.HubSerial, HubImage, status & 0x80 ? ProvisionedState : NoStateImage, status);
    }
    root->setExpanded(true);
    ++PanelCount;
    SetStatus("Refreshing panel list, number found: " + QString::number(PanelCount));
    // Each new panel restarts the wait at 1 s, so discovery goes on while panels keep answering.
    tmrGetPanels->SetInterval(1000);
    tmrGetPanels->SetEnabled(true);
}

// ---- Panel reader scan ----

void TfrmManageCon::tmrGetPnlReadersTimer()
{
    // This ticks every ScanTickMs while a panel's reader list is awaited. The first tick after
    // discovery sets up the scan from index 0.
    tmrGetPnlReaders->SetEnabled(false);
    if (!ScanStarted) {
        ScanStarted = true;
        ScanIndex = 0;
        SetBusy(true);
        SetStatus("Refreshing panel reader list...");
    }
    // A panel that stays silent is given up, so the scan goes on with the next one.
    if (PanelReadersWanted && vcl::TickCount() - scanHeardAt_ >= SilenceMs) {
        // The silent panel is recorded for the final status and skipped, and its Scanned flag is
        // not set.
        silentPanels_ << Panels[ScanIndex].PanelSerial;
        SetStatus("No reader list from the Zelt.16 " + Panels[ScanIndex].PanelSerial);
        PanelReadersWanted = false;
        ++ScanIndex;
    }
    if (!PanelReadersWanted) {
        // Once every panel has been answered or given up, the scan ends and the timer stays off.
        if (ScanIndex >= PanelCount) {
            panelTreeView->expandAll();
            SetStatus(silentPanels_.isEmpty()
                    ? QStringLiteral("Refresh complete")
                    : "Refresh complete; no reader list from the Zelt.16 " + silentPanels_.join(", "));
            SetBusy(false);
            SetActivity(false);
            return;
        }
        // Starts the next panel. The reader count begins at zero and LastReaderSerial is emptied
        // for repeat detection, and scanHeardAt_ starts the silence clock, which HandleScanRow
        // renews with each row.
        PanelReadersWanted = true;
        LastReaderSerial.clear();
        Panels[ScanIndex].ReaderCount = 0;
        SelectedPanelSerial = Panels[ScanIndex].PanelSerial;
        scanHeardAt_ = vcl::TickCount();
        if (links_.Engine)
            links_.Engine->TxReqWirelessRdrs(comm::PortHandle(Port), 0, SelectedPanelSerial.toStdString(), ScanFlags);
    }
    tmrGetPnlReaders->SetInterval(ScanTickMs);
    tmrGetPnlReaders->SetEnabled(true);
}

// ---- Reports ----

void TfrmManageCon::ShowWirelessReport(const std::uint8_t* m)
{
    if (closing_)
        return;
    namespace F = WirelessReportField;
    // Reports for any panel other than SelectedPanelSerial are ignored, but the caption is
    // refreshed either way. A nonzero status takes precedence over the kind, and list rows and
    // scan rows are used only while their request is outstanding.
    if (TextField(m, F::Panel, F::Reader) == SelectedPanelSerial) {
        const int status = m[F::Status];
        if (status != 0) {
            HandleStatusError(status);
        } else {
            switch (m[F::Kind]) {
            case 0:
                if (ReaderListWanted)
                    HandleListRow(m);
                break;
            case 1:
                HandleCommandResult();
                break;
            case 2:
                if (PanelReadersWanted)
                    HandleScanRow(m);
                break;
            default:
                break;
            }
        }
    }
    UpdateListCaption();
}

// Each row counts as a sign of life for the silence check in tmrGetPnlReadersTimer.
void TfrmManageCon::HandleScanRow(const std::uint8_t* m)
{
    namespace F = WirelessReportField;
    scanHeardAt_ = vcl::TickCount();
    // A row with no reader ends the current panel. The panel is marked scanned and the timer is
    // re-armed, so the next panel's request goes out on the next tick.
    if (m[F::CarriesReader] == 0) {
        Panels[ScanIndex].Scanned = true;
        ++ScanIndex;
        PanelReadersWanted = false;
        tmrGetPnlReaders->SetInterval(ScanTickMs);
        tmrGetPnlReaders->SetEnabled(true);
        SetActivity(false);
        return;
    }
    QTreeWidgetItem* panel = PanelNode(TextField(m, F::Panel, F::Reader));
    if (!panel)
        return;
    // Consecutive identical serials are counted once.
    const QString reader = TextField(m, F::Reader, F::Reader + SerialLength);
    if (reader == LastReaderSerial)
        return;
    const int model = m[F::Model];
    QTreeWidgetItem* parent = panel;
    // Readers of WirelessReaderModel go under the panel's first hub node. If the panel has no hub,
    // no node is added, but the reader is still counted.
    if (model == WirelessReaderModel) {
        parent = nullptr;
        for (int i = 0; i < panel->childCount() && !parent; ++i)
            if (ExplorerNodeKind(panel->child(i)) == HubImage)
                parent = panel->child(i);
    }
    if (parent)
        AddTreeNode(parent, reader, ReaderImage, NoStateImage, model);
    LastReaderSerial = reader;
    PanelEntry& row = Panels[ScanIndex];
    ++row.ReaderCount;
    // The panel node's data holds the running reader count.
    SetNodeDataValue(panel, row.ReaderCount);
}

// ---- Reader list ----

void TfrmManageCon::RequestReaderList(bool refresh)
{
    // Asks the panel selected in the tree for its reader list. Clearing PendingCommand means a
    // later status 4 names no command, and the refresh variant clears AckReceived so HandleAck can
    // record the acknowledgement.
    QTreeWidgetItem* panel = SelectedPanelNode();
    if (!panel)
        return;
    SetBusy(true);
    SetStatus(refresh ? "Refreshing reader list" : "Refreshing reader list...");
    SelectedPanelSerial = panel->text(0);
    ClearReaderList();
    PendingCommand = 0;
    if (refresh)
        AckReceived = false;
    if (links_.Engine)
        links_.Engine->TxReqWirelessRdrs(
            comm::PortHandle(Port), 0, SelectedPanelSerial.toStdString(), refresh ? RefreshListFlags : ListFlags);
    ReaderListWanted = true;
}

// Re-requests the list for the panel already in SelectedPanelSerial, using the plain list flags,
// without touching PendingCommand or AckReceived.
void TfrmManageCon::tmrStartRefreshTimer()
{
    tmrStartRefresh->SetEnabled(false);
    SetBusy(true);
    SetStatus("Refreshing wireless reader list...");
    ClearReaderList();
    if (links_.Engine)
        links_.Engine->TxReqWirelessRdrs(comm::PortHandle(Port), 0, SelectedPanelSerial.toStdString(), ListFlags);
    ReaderListWanted = true;
}

void TfrmManageCon::HandleListRow(const std::uint8_t* m)
{
    namespace F = WirelessReportField;
    // Rows carry a zero-based index and a total count; for example, index 2 of count 3 adds the
    // last row and ends the list.
    const int index = m[F::RowIndex];
    const int count = m[F::RowCount];
    if (count != 0 && index + 1 <= count) {
        // The first row clears the view, so a repeated list doesn't double the rows or the
        // counters.
        if (index == 0)
            ClearReaderList();
        const QString serial = TextField(m, F::Reader, F::Reader + SerialLength);
        // State '1' is Active, '0' is Ready and any other byte is Not Ready; only the first two
        // are counted.
        int state = NotReadyState;
        QString stateText = "Not Ready";
        if (m[F::State] == '1') {
            state = ActiveState;
            stateText = "Active";
            ++ActiveCount;
        } else if (m[F::State] == '0') {
            state = ReadyState;
            stateText = "Ready";
            ++ReadyCount;
        }
        // The signal is two hex characters, so 'B','E' gives 190; any non-hex character gives 0.
        const int high = HexDigit(m[F::Signal]), low = HexDigit(m[F::Signal + 1]);
        const int signal = high < 0 || low < 0 ? 0 : high * 16 + low;
        auto* row = new QTreeWidgetItem(readerListView, QStringList { serial, stateText, WirelessSignalText(signal) });
        SetExplorerNodeKind(row, ReaderImage);
        row->setFlags(row->flags() & ~Qt::ItemIsEditable);
        SetNodeStateImage(row, state);
        SetNodeDataValue(row, signal);
    }
    // The request ends on an empty list or on the last index, which starts tmrPostMessage. An
    // index at or past count also ends it without adding a row.
    if (count == 0 || index + 1 >= count) {
        SetStatus("Refresh complete");
        SetBusy(false);
        ReaderListWanted = false;
        tmrPostMessage->SetEnabled(true);
    }
    UpdateReaderActions();
}

void TfrmManageCon::ClearReaderList()
{
    readerListView->clear();
    ActiveCount = ReadyCount = 0;
    UpdateListCaption();
}

void TfrmManageCon::UpdateListCaption()
{
    const int rows = readerListView->topLevelItemCount();
    // The count gives the caption, so 1 reads " Reader List: 1 Item" and 0 reads " Reader List: 0
    // Items".
    lblReaderList->setText(" Reader List: " + QString::number(rows) + (rows == 1 ? " Item" : " Items"));
}

// ---- Failures ----

void TfrmManageCon::HandleStatusError(int status)
{
    // Status 4 names the failed command only when PendingCommand is 1 to 5, and status 5 also
    // closes out the job dialog. Any status, even an unknown one, ends the busy state.
    switch (status) {
    case 1:
        SetStatus("ERROR: Commanding QV-NEX to search for readers");
        break;
    case 2:
        SetStatus("ERROR: Getting reader count from QV-NEX");
        break;
    case 3:
        SetStatus("ERROR: Getting reader list from QV-NEX");
        break;
    case 4: {
        static const char* const failed[] = { nullptr, "ERROR: Provision reader command failed",
            "ERROR: Provision all readers command failed", "ERROR: Un-provision reader command failed",
            "ERROR: Un-provision all readers command failed", "ERROR: Replace panel command failed" };
        if (PendingCommand >= 1 && PendingCommand <= 5)
            SetStatus(failed[PendingCommand]);
        break;
    }
    case 5:
        ShowJobStatus(links_.JobDialog, "QV-NEX firmware load did not complete successfully");
        FinishJobDialog(links_.JobDialog);
        SetStatus("ERROR: Loading QV-NEX");
        break;
    default:
        break;
    }
    SetBusy(false);
}

// ---- Acknowledgements from node 0 ----

void TfrmManageCon::HandleAck(const std::uint8_t* m)
{
    // Node 0 names the acknowledged type in full.
    const int type = m[2];
    // Only acknowledgements of these two types set AckReceived; the rest are ignored.
    if (type == MessageType::RequestWirelessReaders || type == MessageType::SetWirelessConfig)
        AckReceived = true;
}
