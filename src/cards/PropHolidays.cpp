/*
 * Reads a reader's holiday memory and daylight-saving settings through the protocol engine, lets
 * the operator edit them, and writes them back. Showing the dialog registers for holiday reports
 * and requests page 0. HandleHolidayReport stores each page in HolidayMemory, asks for page 1
 * after the first, and fills the mode box, date edits and grid after the second. Grid edits,
 * deletes and date changes write straight into HolidayMemory, which ShowHolidayGrid redraws from,
 * and Send transmits it in two messages before reading it back. A timer ends a read whose page
 * does not come, and filling_ keeps the change handlers quiet while the code itself sets controls.
 */
#include "cards/PropHolidays.h"

#include "cards/HolEntryDlg.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "texts/LangStrings.h"
#include "widgets/PrintOut.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

// Points at the open dialog. It is set at the end of construction and cleared by the destructor
// only if it still names this dialog, so a newer dialog's pointer is not erased.
TfrmPropHolidays* frmPropHolidays = nullptr;

namespace {

// Language string identifiers for LoadLangString. kAuto, kManual and kOff fill the mode box in
// index order, and that index is stored as DaylightMode and compared with DaylightManual.
constexpr int kModeLabel = 3280, kModeHint = 4113, kClose = 1896, kGridHint = 4112, kBegin = 2293,
              kEnd = 2294;
constexpr int kModeBoxHint = 4584, kAuto = 549, kManual = 550, kOff = 551, kDate = 552;
constexpr char kNoAnswer[] = "The reader did not answer the request for its holidays.";

// Year passed to the holiday memory's date conversions; it is read from the clock on each call.
int CurrentYear()
{
    return vcl::Now().date().year();
}


} // namespace

// The engine may be null; every send checks it before use.
TfrmPropHolidays::TfrmPropHolidays(comm::TQVProtocolForm* engine, QWidget* parent)
    : QDialog(parent)
    , tmrRead(new vcl::TTimer(this, ReadTimeout, false))
    , engine_(engine)
{
    setObjectName("frmPropHolidays");
    setWindowTitle("Reader Holidays");
    Label1 = new QLabel(LoadLangString(kModeLabel), this);
    Label1->setObjectName("Label1");
    Label1->setToolTip(LoadLangString(kModeHint));
    cBoxDLMode = new QComboBox(this);
    cBoxDLMode->setObjectName("cBoxDLMode");
    cBoxDLMode->setToolTip(LoadLangString(kModeBoxHint));
    cBoxDLMode->addItems({ LoadLangString(kAuto), LoadLangString(kManual), LoadLangString(kOff) });
    // Nine rows by twelve columns: row 0 holds headers and rows 1 to 8 the holidays, in four
    // groups of three columns (number, date, yearly mark), which gives the 32 cells HolidayOfCell
    // maps.
    HolidayGrid = new QTableWidget(9, 12, this);
    HolidayGrid->setObjectName("HolidayGrid");
    HolidayGrid->setToolTip(LoadLangString(kGridHint));
    HolidayGrid->horizontalHeader()->hide();
    HolidayGrid->verticalHeader()->hide();
    // Cells are never edited in place; changes go through EditHoliday so that they reach
    // HolidayMemory.
    HolidayGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HolidayGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter catch the Delete key on the grid.
    HolidayGrid->installEventFilter(this);
    // Every cell gets an item here, so the later item(row, column) calls for the grid's cells
    // never return null.
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 12; ++column)
            HolidayGrid->setItem(row, column, new QTableWidgetItem);
    lblStartDate = new QLabel(LoadLangString(kBegin), this);
    lblStartDate->setObjectName("lblStartDate");
    lblEndDate = new QLabel(LoadLangString(kEnd), this);
    lblEndDate->setObjectName("lblEndDate");
    RzDateTimeEdit1 = new QDateEdit(this);
    RzDateTimeEdit1->setObjectName("RzDateTimeEdit1");
    RzDateTimeEdit2 = new QDateEdit(this);
    RzDateTimeEdit2->setObjectName("RzDateTimeEdit2");
    // The display format is also the text RzButton1Click prints for the dates.
    for (QDateEdit* edit : { RzDateTimeEdit1, RzDateTimeEdit2 }) {
        edit->setDisplayFormat("MM/dd/yyyy");
        edit->setMinimumDate(QDate(1980, 1, 1));
        edit->setMaximumDate(QDate(2079, 12, 31));
    }
    btnSend = new QPushButton("Send", this);
    btnSend->setObjectName("btnSend");
    RzButton1 = new QPushButton("Print", this);
    RzButton1->setObjectName("RzButton1");
    BitBtn1 = new QPushButton(LoadLangString(kClose), this);
    BitBtn1->setObjectName("BitBtn1");
    GridPopup = new QMenu(this);
    GridPopup->setObjectName("GridPopup");
    QAction* add = GridPopup->addAction("Add");
    add->setObjectName("Add1");
    QAction* remove = GridPopup->addAction("Delete");
    remove->setObjectName("Delete1");
    // The daylight date controls stay hidden until a report or the mode box selects manual mode.
    ShowDateEdits(false);
    FitHolidayGrid();

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(Label1);
    modeRow->addWidget(cBoxDLMode);
    modeRow->addStretch();
    auto* dates = new QGridLayout;
    dates->addWidget(lblStartDate, 0, 0);
    dates->addWidget(RzDateTimeEdit1, 0, 1);
    dates->addWidget(lblEndDate, 1, 0);
    dates->addWidget(RzDateTimeEdit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : { btnSend, RzButton1, BitBtn1 })
        buttons->addWidget(button);
    auto* column = new QVBoxLayout(this);
    column->addLayout(modeRow);
    column->addWidget(HolidayGrid);
    column->addLayout(dates);
    column->addLayout(buttons);

    // SelRow and SelCol keep the last clicked cell for the Delete key, while the popup actions use
    // the current cell.
    connect(HolidayGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
        SelRow = row;
        SelCol = col;
    });
    connect(HolidayGrid, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int col) { EditHoliday(row, col); });
    connect(HolidayGrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { GridPopup->popup(HolidayGrid->viewport()->mapToGlobal(at)); });
    connect(add, &QAction::triggered, this,
        [this] { EditHoliday(HolidayGrid->currentRow(), HolidayGrid->currentColumn()); });
    connect(remove, &QAction::triggered, this,
        [this] { DeleteHoliday(HolidayGrid->currentRow(), HolidayGrid->currentColumn()); });
    // filling_ is true while HandleHolidayReport sets the index from the reader, so that
    // programmatic change does not run cBoxDLModeChange.
    connect(cBoxDLMode, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cBoxDLModeChange();
    });
    connect(RzDateTimeEdit1, &QDateEdit::dateChanged, this,
        [this] { DateEditChanged(RzDateTimeEdit1, DaylightStartOffset); });
    connect(RzDateTimeEdit2, &QDateEdit::dateChanged, this,
        [this] { DateEditChanged(RzDateTimeEdit2, DaylightEndOffset); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    // Fires when a page has not arrived in time. The timer is stopped first so it warns once, and
    // a read that ended meanwhile is ignored.
    tmrRead->SetOnTimer([this] {
        tmrRead->SetEnabled(false);
        if (!reading_)
            return;
        EndRead();
        vcl::MessageDlg(kNoAnswer, vcl::MsgKind::Warning, vcl::mbOK, this);
    });
    frmPropHolidays = this;
}

// EndRead restores the busy cursor if a read is still pending, so the cursor does not outlive the
// dialog.
TfrmPropHolidays::~TfrmPropHolidays()
{
    EndRead();
    if (frmPropHolidays == this)
        frmPropHolidays = nullptr;
}

// Only a programmatic show starts a read; a spontaneous show, such as restoring a minimised
// window, neither re-registers nor re-requests.
void TfrmPropHolidays::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmPropHolidays::closeEvent(QCloseEvent* event)
{
    // Stops the timer and clears the busy cursor before closing, so no timeout warning follows a
    // close.
    EndRead();
    QDialog::closeEvent(event);
}

void TfrmPropHolidays::hideEvent(QHideEvent* event)
{
    // However the dialog went (closed, accepted or cancelled), it waits for nothing any more.
    if (!event->spontaneous())
        replies_.Close();
    QDialog::hideEvent(event);
}

// Registers for HolidayReport messages from this reader's port and node, then starts the read.
// ReaderPort and ReaderNode must be set before showing, because the wait and every request use
// them.
void TfrmPropHolidays::FormShow()
{
    ReplyWait wait;
    wait.MessageTypes = { comm::MessageType::HolidayReport };
    wait.Port = ReaderPort;
    wait.Node = ReaderNode;
    wait.HoldsLine = true;
    replies_ = DialogReplies.Register(
        ReplyDialog::PanelHolidays, wait, [this](const std::uint8_t* message) { HandleHolidayReport(message); });
    // Sent is cleared for each showing and set only by btnSendClick.
    Sent = false;
    const QString date = LoadLangString(kDate);
    // Header texts for the four groups across row 0, columns 0 to 11.
    for (int group = 0; group < 4; ++group) {
        HolidayGrid->item(0, 3 * group)->setText("#");
        HolidayGrid->item(0, 3 * group + 1)->setText(date);
        HolidayGrid->item(0, 3 * group + 2)->setText("Y");
    }
    FitHolidayGrid();
    RequestPage(0);
}

void TfrmPropHolidays::FitHolidayGrid()
{
    const QFontMetrics metrics(HolidayGrid->font());
    // The widest text each column of a group can hold: the holiday number, a date, the yearly mark.
    const QString widest[3] = { "32", "12/28/2079", "Y" };
    // Each column takes the larger of its group role's sample and its widest current text, plus
    // padding. For example, column 4 (4 % 3 = 1) starts from the date sample.
    const int padding = 2 * HolidayGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, HolidayGrid) + 8;
    int width = 0;
    for (int column = 0; column < HolidayGrid->columnCount(); ++column) {
        int text = metrics.horizontalAdvance(widest[column % 3]);
        for (int row = 0; row < HolidayGrid->rowCount(); ++row)
            text = std::max(text, metrics.horizontalAdvance(HolidayGrid->item(row, column)->text()));
        HolidayGrid->setColumnWidth(column, text + padding);
        width += HolidayGrid->columnWidth(column);
    }
    int height = 0;
    for (int row = 0; row < HolidayGrid->rowCount(); ++row)
        height += HolidayGrid->rowHeight(row);
    const int frame = 2 * HolidayGrid->frameWidth();
    // With scroll bars off and the minimum size set to the column and row totals plus the frame,
    // the whole grid always stays visible.
    HolidayGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HolidayGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HolidayGrid->setMinimumSize(width + frame, height + frame);
}

// Page 0 starts a new read. PageCount restarts at 0, and the busy cursor is set only if no read
// already runs, so it stays balanced with EndRead's single restore.
void TfrmPropHolidays::RequestPage(int page)
{
    if (page == 0) {
        PageCount = 0;
        if (!reading_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        reading_ = true;
    }
    // Without an engine nothing is sent, but the timer still runs, so the read ends by timeout.
    if (engine_)
        engine_->TxReqHoliday(static_cast<comm::PortHandle>(ReaderPort), ReaderNode, page);
    // Disabling then enabling restarts the timeout for this page.
    tmrRead->SetEnabled(false);
    tmrRead->SetEnabled(true);
}

// Can be called with no read running: the cursor is restored only while reading_ is set, which
// keeps one restore for each set.
void TfrmPropHolidays::EndRead()
{
    tmrRead->SetEnabled(false);
    if (reading_)
        QApplication::restoreOverrideCursor();
    reading_ = false;
}

void TfrmPropHolidays::HandleHolidayReport(const std::uint8_t* message)
{
    // Drops reports that are null, arrive outside a read, come from another node (byte 1) or carry
    // a page number (byte 2) other than the expected one; PageCount is that expected page.
    if (!message || !reading_ || message[1] != ReaderNode || message[2] != PageCount)
        return;
    // Page data starts at byte 6, and page p lands at offset HolidayPageSize * p of HolidayMemory.
    std::copy_n(message + 6, HolidayPageSize, HolidayMemory.begin() + HolidayPageSize * PageCount);
    // After page 0 the next page is requested. Only the arrival of page 1 continues below, so the
    // mode byte is taken from the second page.
    if (++PageCount == 1) {
        RequestPage(1);
        return;
    }
    // The mode is byte 5 of the report, clamped into the mode box's range; a value above
    // DaylightOff shows as off.
    DaylightMode = std::clamp<int>(message[5], DaylightAuto, DaylightOff);
    filling_ = true;
    cBoxDLMode->setCurrentIndex(DaylightMode);
    filling_ = false;
    ShowDateEdits(DaylightMode == DaylightManual);
    ShowHolidayGrid();
    EndRead();
}

// Hidden controls are also disabled, so they cannot take focus or input.
void TfrmPropHolidays::ShowDateEdits(bool manual)
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { lblStartDate, lblEndDate, RzDateTimeEdit1, RzDateTimeEdit2 }) {
        widget->setVisible(manual);
        widget->setEnabled(manual);
    }
}

void TfrmPropHolidays::SetDateEdit(QDateEdit* edit, int offset)
{
    // Decodes the bytes at offset in HolidayMemory; an invalid result shows today's date instead.
    const QDate date = DateOfBytes(HolidayMemory.data() + offset, CurrentYear());
    edit->setDate(date.isValid() ? date : vcl::Now().date());
}

// Redraws all 32 holidays from HolidayMemory, three bytes each at 3 * (n - 1). A first byte of 0
// marks an empty slot, shown with a blank date and no yearly mark.
void TfrmPropHolidays::ShowHolidayGrid()
{
    filling_ = true;
    const int year = CurrentYear();
    for (int n = 1; n <= MaxHolidays; ++n) {
        const std::uint8_t* entry = HolidayMemory.data() + 3 * (n - 1);
        // For example, holiday 19 goes to row 18 % 8 + 1 = 3 and number column 3 * (18 / 8) = 6,
        // with its date in column 7 and its mark in column 8.
        const int row = GridRow(n), column = NumberColumn(n);
        HolidayGrid->item(row, column)->setText(QString::number(n));
        HolidayGrid->item(row, column + 1)->setText(entry[0] == 0 ? QString() : HolidayDateText(entry, year));
        HolidayGrid->item(row, column + 2)
            ->setText(entry[0] != 0 && entry[2] == EveryYearByte ? "y" : QString());
    }
    FitHolidayGrid();
    if (DaylightMode == DaylightManual) {
        // Blocks dateChanged while the edits load, so loading does not write the same dates back
        // through DateEditChanged.
        const QSignalBlocker startQuiet(RzDateTimeEdit1), endQuiet(RzDateTimeEdit2);
        SetDateEdit(RzDateTimeEdit1, DaylightStartOffset);
        SetDateEdit(RzDateTimeEdit2, DaylightEndOffset);
    }
    filling_ = false;
}

// Only date cells map to a holiday. For example, row 3, column 7 gives 7 % 3 = 1 and (7 / 3) * 8 +
// 3 = 19, while header row 0, the number and mark columns, and -1 (no selection) give 0.
int TfrmPropHolidays::HolidayOfCell(int row, int column)
{
    if (row < 1 || row > 8 || column < 0 || column > 11 || column % 3 != 1)
        return 0;
    return (column / 3) * 8 + row;
}

// An empty cell starts a new holiday with today's date and yearly checked; otherwise the cell's
// text and its "y" mark seed the dialog. Nothing changes unless the dialog is accepted with a
// valid date.
void TfrmPropHolidays::EditHoliday(int row, int column)
{
    const int n = HolidayOfCell(row, column);
    if (n == 0)
        return;
    // Only the date and the yearly mark are edited here, so the description controls are hidden.
    TfrmHolEntryDlg dialog(this);
    dialog.lblDescription->hide();
    dialog.edtBxDescription->hide();
    const QString text = HolidayGrid->item(row, column)->text();
    if (text.isEmpty()) {
        dialog.SetDate(vcl::Now().date());
        dialog.ChkBxYearly->setChecked(true);
    } else {
        dialog.OvcDateEdit1->setText(text);
        dialog.ChkBxYearly->setChecked(HolidayGrid->item(row, column + 1)->text() == "y");
    }
    // ExecEntryDialog, when set, replaces the modal run.
    const int result = ExecEntryDialog ? ExecEntryDialog(dialog) : dialog.exec();
    const QDate date = dialog.Date();
    if (result != QDialog::Accepted || !date.isValid())
        return;
    PutHolidayEntry(HolidayMemory.data() + 3 * (n - 1), date, dialog.ChkBxYearly->isChecked());
    ShowHolidayGrid();
}

void TfrmPropHolidays::DeleteHoliday(int row, int column)
{
    const int n = HolidayOfCell(row, column);
    if (n == 0)
        return;
    // All three bytes are cleared; the zero first byte is what ShowHolidayGrid takes as an empty
    // slot.
    std::fill_n(HolidayMemory.begin() + 3 * (n - 1), 3, 0);
    ShowHolidayGrid();
}

// Delete acts on SelRow and SelCol, the last clicked cell, and is consumed whether or not that
// cell is a holiday; other events pass on.
bool TfrmPropHolidays::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == HolidayGrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteHoliday(SelRow, SelCol);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The box index becomes DaylightMode directly; in manual mode ShowHolidayGrid then loads the date
// edits from their offsets.
void TfrmPropHolidays::cBoxDLModeChange()
{
    DaylightMode = cBoxDLMode->currentIndex();
    ShowDateEdits(DaylightMode == DaylightManual);
    ShowHolidayGrid();
}

// Keeps HolidayMemory in step with the operator's date changes, but not with the code's own
// loading.
void TfrmPropHolidays::DateEditChanged(QDateEdit* edit, int offset)
{
    if (!filling_)
        PutMonthDayYear(HolidayMemory.data() + offset, edit->date());
}

// Both messages carry the mode in byte 1. The first holds the first 100 bytes of HolidayMemory
// with MaxHolidays as count; the second holds 36 bytes from offset HolidayPageSize as page 1 with
// a count of 12.
void TfrmPropHolidays::btnSendClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto port = static_cast<comm::PortHandle>(ReaderPort);
    // Byte 0 of each buffer is replaced by the entry count, byte 1 is the mode.
    std::array<std::uint8_t, 2 + 100> whole {};
    whole[1] = static_cast<std::uint8_t>(DaylightMode);
    std::copy_n(HolidayMemory.begin(), 100, whole.begin() + 2);
    if (engine_)
        engine_->TxSetHolidayMem(port, ReaderNode, 0, MaxHolidays, whole);
    // Waits PageGap between the two messages.
    vcl::Delay(PageGap);
    std::array<std::uint8_t, 2 + 36> second {};
    second[1] = static_cast<std::uint8_t>(DaylightMode);
    std::copy_n(HolidayMemory.begin() + HolidayPageSize, 36, second.begin() + 2);
    if (engine_)
        engine_->TxSetHolidayMem(port, ReaderNode, 1, 12, second);
    QApplication::restoreOverrideCursor();
    // Reading back starts a new read with the busy cursor and timeout, so the grid ends up showing
    // what the reader returns.
    RequestPage(0);
    Sent = true;
}

void TfrmPropHolidays::RzButton1Click()
{
    // The printout is the dialog's contents as text: the title, the daylight-saving mode with its dates
    // when shown, and every cell of the grid.
    QString html = "<h3>" + windowTitle().toHtmlEscaped() + "</h3><p>" + Label1->text().toHtmlEscaped() + " "
        + cBoxDLMode->currentText().toHtmlEscaped();
    // isHidden rather than isVisible, so the check follows ShowDateEdits even when the dialog
    // itself is not on screen.
    if (!RzDateTimeEdit1->isHidden())
        html += "<br>" + lblStartDate->text().toHtmlEscaped() + " " + RzDateTimeEdit1->text() + "<br>"
            + lblEndDate->text().toHtmlEscaped() + " " + RzDateTimeEdit2->text();
    html += "</p><table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">";
    for (int row = 0; row < HolidayGrid->rowCount(); ++row) {
        html += "<tr>";
        for (int column = 0; column < HolidayGrid->columnCount(); ++column) {
            const QTableWidgetItem* cell = HolidayGrid->item(row, column);
            // A cell without an item prints as an empty cell.
            html += "<td>" + (cell ? cell->text().toHtmlEscaped() : QString()) + "</td>";
        }
        html += "</tr>";
    }
    html += "</table>";
    QTextDocument document;
    document.setHtml(html);
    PrintTextDocument(document, windowTitle(), this);
}
