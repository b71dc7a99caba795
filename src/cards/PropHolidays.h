#pragma once
// TfrmPropHolidays ("Reader Holidays"): the holidays and daylight-saving settings stored in one reader.
// It reads the reader's 132-byte holiday memory in two pages, shows the 32 holidays in a grid of four
// groups of eight, lets the operator change them and the daylight-saving mode and dates, and writes
// everything back with two Set Holidays messages, then reads the memory back.
#include "services/DialogReplies.h"
#include "comm/HolidayEncodings.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TfrmHolEntryDlg;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

class TfrmPropHolidays : public QDialog {
    Q_OBJECT
public:
    // A page that has not come this long after its request ends the read.
    static constexpr int ReadTimeout = 5000;
    static constexpr int PageGap = 500;

    explicit TfrmPropHolidays(comm::TQVProtocolForm* engine, QWidget* parent = nullptr);
    ~TfrmPropHolidays() override;

    // ---- Set by the creator before showing ----
    int ReaderPort = 0;
    std::uint8_t ReaderNode = 0;

    // ---- State ----
    ReaderHolidayMemory HolidayMemory {};
    int PageCount = 0;
    int DaylightMode = DaylightAuto;
    int SelCol = -1;
    int SelRow = -1;
    bool Sent = false;

    // ---- Controls ----
    QLabel* Label1;
    QComboBox* cBoxDLMode;
    QTableWidget* HolidayGrid;
    QLabel* lblStartDate;
    QLabel* lblEndDate;
    QDateEdit* RzDateTimeEdit1;
    QDateEdit* RzDateTimeEdit2;
    QPushButton* btnSend;
    QPushButton* RzButton1; // Print
    QPushButton* BitBtn1; // Close
    QMenu* GridPopup;
    vcl::TTimer* tmrRead;

    // Shows the entry dialog modally and returns its result; tests answer it instead.
    std::function<int(TfrmHolEntryDlg&)> ExecEntryDialog;

    // ---- Operations ----
    void FormShow();
    void HandleHolidayReport(const std::uint8_t* message);
    void ShowHolidayGrid();
    // The grid cell of holiday n (1 to 32): its number column and row.
    static int NumberColumn(int holiday) { return 3 * ((holiday - 1) / 8); }
    static int GridRow(int holiday) { return (holiday - 1) % 8 + 1; }
    // The holiday of a date cell (columns 1, 4, 7, 10, rows 1 to 8); 0 for any other cell.
    static int HolidayOfCell(int row, int column);
    void EditHoliday(int row, int column); // double click and Add
    void DeleteHoliday(int row, int column); // the Delete key and Delete
    void cBoxDLModeChange();
    void btnSendClick();
    void RzButton1Click();
    // A read in progress (busy cursor) that has not received both pages.
    bool Reading() const { return reading_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RequestPage(int page);
    // Sizes the grid's columns for their widest text and the grid to show all its cells.
    void FitHolidayGrid();
    void EndRead();
    void ShowDateEdits(bool manual);
    void SetDateEdit(QDateEdit* edit, int offset);
    void DateEditChanged(QDateEdit* edit, int offset);

    comm::TQVProtocolForm* engine_;
    bool reading_ = false;
    bool filling_ = false;
    // Held while the dialog is open: the reader's holiday reports come here.
    DialogReplyRegistry::Registration replies_;
};

// The reader holidays dialog while one is open.
extern TfrmPropHolidays* frmPropHolidays;
