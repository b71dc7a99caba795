#pragma once
// TfrmTimeDate, "Time and Date": shows the PC's date and time and sends a date and time to every panel
// of every open link at once (Time Synch, broadcast). The same form runs the program's one-second
// clock: each tick outside edit mode copies the PC clock into the clock fields the transaction store
// dates events from, and once a minute, when the connected location asks for it, broadcasts the PC
// time. Created once at start-up; shown modally when the operator opens it.
#include "services/ProgramClock.h"

#include <QDialog>
#include <functional>

class MainShell;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

class TfrmTimeDate : public QDialog {
    Q_OBJECT
public:
    TfrmTimeDate(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent = nullptr);
    ~TfrmTimeDate() override;

    QGroupBox* GroupBox1;
    QLabel* TimeTxtLbl;
    QLabel* DateTxtLbl;
    QLineEdit* edtDate; // the system's short date format
    QLineEdit* edtTime; // "hh:mm"
    QPushButton* TimeDateEditBtn;
    QPushButton* TimeDateSendBtn;
    QPushButton* btnClose;
    vcl::TTimer* Timer1;

    // The clock fields (ClockYear .. ClockSecond) and the minute the edits were last set at.
    TProgramClockFields Clock;
    quint16 LastMinute = 0xFFFF;

    // The connected location wants the PC time once a minute (its TIME_SYNC).
    std::function<bool()> AutoTimeSyncOn;
    // The main window's time-and-date page clock and the blink of its warning button.
    std::function<void(const QDateTime&)> ShowPageClock;
    std::function<void()> BlinkWarningButton;

    bool EditMode() const;
    void FormShow();
    void TimeDateEditBtnClick();
    void TimeDateSendBtnClick();
    void btnCloseClick();
    // Checks the date text when the field is left; false when it was refused.
    bool edtDateExit();
    bool edtTimeExit();
    void Timer1Timer();
    // Broadcasts the date and time the edits show (seconds 0) to every open link; false when they do
    // not make a date and time (nothing is sent).
    bool SendTimeSynch();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void SetEditsOpen(bool open);
    void ShowNow();

    MainShell& shell_;
    comm::TQVProtocolForm* engine_;
};

extern TfrmTimeDate* frmTimeDate;
