/*
 * Shows one panel's transactions as coloured lines in a read-only monospace text edit. SetSource
 * must be called before the window is shown, because showEvent uses it: it clears the view and,
 * for View All, sends the request to the engine and opens a wait job. AddTransactionReport then
 * appends each report's records to RecordBuffer until the final report sets FormatPending. The
 * one-second ClockTimer refreshes the clock and, once FormatPending is set, formats the whole
 * buffer in one pass, keeping only the viewed door on multi-door panels. In As Occur mode,
 * AddRealTimeEvent formats each live message as it arrives, and lines_ counts the lines shown for
 * the Total caption.
 */
#include "eventlog/TransactionForm.h"

#include "comm/TransactionRecords.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"
#include "services/MainShell.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"
#include "widgets/PrintOut.h"

#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Returned by FindViewedDoor when no door is found. On an LpxPanel the door is read as record[0]
// >> 6, which is at most 3, so no record matches this value and only types shown on every door
// remain.
constexpr int NoDoor = 0xFFFF;
// PanelKind is compared with this value. Equal reads the door from the record's first byte,
// greater decodes the reader number, and lower keeps every record.
constexpr int LpxPanel = 3;

} // namespace

TTransactionForm::TTransactionForm(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent)
    : QDialog(parent)
    , shell_(shell)
    , engine_(engine)
{
    setObjectName("TransactionForm");
    setWindowTitle("Reader Transactions");
    setFixedWidth(470);
    setMinimumHeight(356);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto button = [this, top](const char* name, int hint, void (TTransactionForm::*handler)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setText(LoadLangString(hint));
        b->setToolTip(LoadLangString(hint));
        connect(b, &QToolButton::clicked, this, handler);
        top->addWidget(b);
        return b;
    };
    PrintButton = button("PrintButton", 2200, &TTransactionForm::PrintButtonClick);
    ClearButton = button("ClearButton", 2201, &TTransactionForm::ClearScreen1Click);
    SelectAllButton = button("SelectAllButton", 2202, &TTransactionForm::SelectAll1Click);
    top->addStretch();
    layout->addLayout(top);
    auto* headers = new QHBoxLayout;
    for (int id : { 2203, 2204, 2205 })
        headers->addWidget(new QLabel(LoadLangString(id), this));
    layout->addLayout(headers);

    TransRichEdit = new QTextEdit(this);
    TransRichEdit->setObjectName("TransRichEdit");
    TransRichEdit->setReadOnly(true);
    TransRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    TransRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TransRichEdit->setFont(QFont("Monospace"));
    TransRichEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TransRichEdit, 1);

    TransPopupMenu = new QMenu(this);
    TransPopupMenu->setObjectName("TransPopupMenu");
    TransPopupMenu->addAction("&Print", this, &TTransactionForm::PrintButtonClick)->setObjectName("Print1");
    TransPopupMenu->addAction("&Select All", this, &TTransactionForm::SelectAll1Click)
        ->setObjectName("SelectAll1");
    TransPopupMenu->addAction("&Clear Screen", this, &TTransactionForm::ClearScreen1Click)
        ->setObjectName("ClearScreen1");
    connect(TransRichEdit, &QTextEdit::customContextMenuRequested, this,
        [this](const QPoint& at) { TransPopupMenu->popup(TransRichEdit->mapToGlobal(at)); });

    auto* bottom = new QHBoxLayout;
    TotalPanel = new QLabel("Total: 0", this);
    TotalPanel->setObjectName("TotalPanel");
    BitBtn1 = new QPushButton(LoadLangString(1896), this);
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &TTransactionForm::BitBtn1Click);
    bottom->addWidget(TotalPanel, 1);
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusMode = new QLabel(LoadLangString(2206), this);
    StatusMode->setFixedWidth(300);
    StatusClock = new QLabel(this);
    StatusClock->setAlignment(Qt::AlignRight);
    StatusBar1->addWidget(StatusMode);
    StatusBar1->addPermanentWidget(StatusClock);
    layout->addWidget(StatusBar1);

    // Each tick calls ClockTimerTimer, which both refreshes the clock and runs the deferred
    // formatting of a finished View All.
    ClockTimer = new vcl::TTimer(this, 1000, true);
    ClockTimer->setObjectName("ClockTimer");
    ClockTimer->SetOnTimer([this] { ClockTimerTimer(); });

    // PrintDocument is a public field, so it can be replaced. PrintButtonClick calls it only when
    // it is set.
    PrintDocument = [this](QTextDocument& document, const QString& title) {
        PrintTextDocument(document, title, this);
    };
}

TTransactionForm::~TTransactionForm() = default;

void TTransactionForm::SetSource(int port, int viewAll, int node)
{
    port_ = port;
    // Any nonzero viewAll counts as View All.
    viewAll_ = viewAll != 0;
    node_ = node;
}

void TTransactionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTransactionForm::FormShow()
{
    // Drops any format still pending from an earlier View All before the view is emptied.
    FormatPending = false;
    TransRichEdit->clear();
    lines_ = 0;
    // As Occur sends no request; lines arrive through AddRealTimeEvent.
    if (!viewAll_) {
        StatusMode->setText(LoadLangString(398) + LoadLangString(399));
        return;
    }
    StatusMode->setText(LoadLangString(398) + LoadLangString(400));
    // A new View All starts with an empty buffer; the buffer is kept whole until then.
    RecordBuffer.clear();
    ReportsDone = false;
    // Without an engine no request goes out. The node is narrowed to one byte for the request.
    if (engine_)
        engine_->TxRequestTrans(static_cast<comm::PortHandle>(port_), static_cast<std::uint8_t>(node_), 0);
    if (frmTagUpdateWait) {
        // While PanelTransViewOn is off the callback returns false. Once it is on, the callback
        // clears the flag, closes the live transaction window and the wait dialog, and returns
        // true.
        frmTagUpdateWait->SetJob(LoadLangString(401), this, [this] {
            TMainFormState& state = shell_.RunState();
            if (!state.PanelTransViewOn)
                return false;
            state.PanelTransViewOn = false;
            if (Neighbours.Transactions)
                Neighbours.Transactions->CloseLiveTransactionWindow();
            frmTagUpdateWait->close();
            return true;
        });
        ShowJobStatus(frmTagUpdateWait, LoadLangString(402));
    }
}

void TTransactionForm::AddRealTimeEvent(const std::uint8_t* message)
{
    // Node 0 takes every live message. Otherwise only messages whose second byte equals node_ are
    // taken, and only when View All is off. The record starts 24 bytes into the message.
    if (node_ == 0 || (message[1] == node_ && !viewAll_)) {
        FormatRecordLine(message + 24);
        ShowTotal();
    }
}

void TTransactionForm::AddTransactionReport(const std::uint8_t* message)
{
    // After the final report, later reports are ignored until FormShow resets ReportsDone. Reports
    // from another node are skipped unless node_ is 0.
    if (ReportsDone || (node_ != 0 && message[1] != node_))
        return;
    const std::optional<eventlog::TransactionReportView> report
        = eventlog::ReadTransactionReport(message, comm::MaxReceivedMessageLength);
    // A message that ReadTransactionReport cannot read is dropped and leaves the buffer untouched.
    if (!report)
        return;
    shell_.StartJobDialog();
    // Appends count whole records. The status then shows the running total, which is the buffer
    // size divided by RecordSize.
    RecordBuffer.insert(
        RecordBuffer.end(), report->records, report->records + report->count * eventlog::RecordSize);
    if (frmTagUpdateWait)
        ShowJobStatus(frmTagUpdateWait,
            LoadLangString(395) + QString::number(RecordBuffer.size() / eventlog::RecordSize) + " "
                + LoadLangString(396) + ".");
    // Formatting waits for the next timer tick instead of running here.
    if (report->final) {
        ReportsDone = true;
        FormatPending = true;
    }
}

void TTransactionForm::ClockTimerTimer()
{
    StatusClock->setText(vcl::Now().toString("hh:mm:ss") + "     ");
    // Ticks with no finished View All only update the clock.
    if (!FormatPending)
        return;
    TMainFormState& state = shell_.RunState();
    // BulkOperationBusy stays true and the timer stays off for the whole pass; both are restored
    // after the buffer has been cleared.
    state.BulkOperationBusy = true;
    ClockTimer->SetEnabled(false);
    if (frmTagUpdateWait)
        ShowJobStatus(frmTagUpdateWait, LoadLangString(397));
    // Only multi-door panels look the door up; other panels use 0 but never test it.
    const int door = PanelKind >= LpxPanel ? FindViewedDoor(node_) : 0;
    // The loop takes whole records only, so a trailing partial record is skipped.
    for (std::size_t at = 0; at + eventlog::RecordSize <= RecordBuffer.size(); at += eventlog::RecordSize) {
        const std::uint8_t* record = RecordBuffer.data() + at;
        // The low seven bits of the fourth byte hold the type.
        const int type = record[3] & 0x7F;
        bool shown = true;
        // On an LpxPanel the door is the first byte's top two bits. On higher kinds it is the
        // decoded reader number. In both cases a type shown on every door passes regardless of the
        // door.
        if (PanelKind == LpxPanel)
            shown = (record[0] >> 6) == door || eventlog::TypeShownOnEveryDoor(type);
        else if (PanelKind > LpxPanel)
            shown = eventlog::DecodeTransactionRecord(record).readerNumber == door || eventlog::TypeShownOnEveryDoor(type);
        if (shown)
            FormatRecordLine(record);
    }
    state.BulkOperationBusy = false;
    // Emptying the buffer and clearing FormatPending stops the next tick from formatting the same
    // records again.
    RecordBuffer.clear();
    FormatPending = false;
    if (frmTagUpdateWait)
        FinishJobDialog(frmTagUpdateWait);
    ClockTimer->SetEnabled(true);
    ShowTotal();
}

int TTransactionForm::FindViewedDoor(int node)
{
    // Without the data module or a connected location node there is nothing to look up.
    if (!DM || !ConnectedLocationNode)
        return NoDoor;
    const QString location = ConnectedLocationNode->text(0).trimmed();
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.Open();
    readers.SetIndexName("RDRTRNDLOC");
    // The index is keyed on node and upper-cased location, and FindKey stops at the first match.
    // The loop below then walks forward while both node and location (compared without case) still
    // match.
    if (!readers.FindKey({ node, location.toUpper() }))
        return NoDoor;
    for (; !readers.Eof(); readers.Next()) {
        if (readers.FieldByName("NODE_ID").AsInteger() != node
            || readers.FieldByName("LOCATION").AsString().trimmed().compare(location, Qt::CaseInsensitive)
                != 0)
            break;
        // The first reader on this form's port whose type is at least LpxPanel gives the door.
        if (readers.FieldByName("RDR_TYPE").AsInteger() >= LpxPanel
            && readers.FieldByName("COM_HANDEL").AsInteger() == port_)
            return int(readers.FieldByName("RDR_NUM").AsInteger());
    }
    return NoDoor;
}

void TTransactionForm::SetCategoryColour(int type)
{
    QColor colour;
    switch (eventlog::CategoryOfType(type)) {
    case eventlog::ValidUse:
        colour = Colours.Valid;
        break;
    case eventlog::Violation:
        colour = Colours.Alert;
        break;
    case eventlog::SystemEvent:
        colour = Colours.Info;
        break;
    default:
        return; // the current colour stays
    }
    TransRichEdit->setTextColor(colour);
}

void TTransactionForm::FormatRecordLine(const std::uint8_t* bytes)
{
    const QDate today = vcl::Now().date();
    const eventlog::TransactionRecord r = eventlog::DecodeTransactionRecord(bytes);
    // A day of 0, or an hour, month or minute out of range, gives no line and is not counted.
    if (r.day == 0 || r.hour > 23 || r.month > 12 || r.minute > 59)
        return;
    // Records carry no year. A month later than the current one is taken as last year, so in month
    // 3 a record from month 11 gets the previous year.
    const int year = today.year() - (r.month > today.month() ? 1 : 0);
    QString line
        = QString::asprintf("%02d/%02d/%02d %2d:%02d ", r.month, r.day, year % 100, r.hour, r.minute);
    const QString text = LoadLangString(eventlog::TransactionTypeTextId(r.type));
    // Strips trailing whitespace from the language string.
    const QString eventText = QString(text).remove(QRegularExpression("\\s+$"));
    // Card reads show the card zero-padded to five digits inside eight characters, for example "
    // 00042  ". Other types get eight spaces, so the event text starts at the same column.
    if (eventlog::TypeIsCardRead(r.type))
        line += QString::asprintf(" %05u  ", unsigned(r.card)) + eventText;
    else
        line += "        " + eventText;
    if (eventlog::TypeIsRemote(r.type))
        line += "- " + LoadLangString(403);
    // The colour is set before the append so the new line takes it. An unknown category keeps the
    // previous line's colour.
    SetCategoryColour(r.type);
    TransRichEdit->append(line);
    ++lines_;
}

int TTransactionForm::LineCount() const
{
    return lines_;
}

void TTransactionForm::ShowTotal()
{
    TotalPanel->setText(QString("Total: %1").arg(lines_));
}

void TTransactionForm::PrintButtonClick()
{
    // With no selection, everything is selected before printing and the selection is removed
    // afterwards. An existing selection is left as it was.
    const bool noSelection = !TransRichEdit->textCursor().hasSelection();
    if (noSelection)
        TransRichEdit->selectAll();
    if (PrintDocument)
        PrintDocument(*TransRichEdit->document(), LoadLangString(394));
    if (noSelection) {
        QTextCursor cursor = TransRichEdit->textCursor();
        cursor.clearSelection();
        TransRichEdit->setTextCursor(cursor);
    }
}

void TTransactionForm::ClearScreen1Click()
{
    // Clearing also resets the line count, so Total shows 0.
    TransRichEdit->clear();
    lines_ = 0;
    ShowTotal();
}

void TTransactionForm::SelectAll1Click()
{
    TransRichEdit->selectAll();
}
