#pragma once
// TfrmHolidays: a form created once at start-up and never shown. It owns a location's holiday list in
// HOLIDAYS.DBF (apllHolidays: numbering 1 to n within the location, at most 32 rows) and the job that
// sends the list with the connected location's daylight-saving mode to every connected reader of the
// connected location: one Set Holidays per reader, each waiting for its acknowledgement.
#include "services/HolidayServices.h"

#include "platform/ads/Table.h"

#include <QWidget>
#include <cstdint>
#include <functional>

class CardHolderHostServices;
class TfrmHolEntryDlg;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

// The send job's step table and state (one holiday job at a time).
enum HolidayJobRow { HolidayRowStart, HolidayRowComplete, HolidayRowEnd };
extern int HolidaySendStep;
extern bool HolidayStepRunning;
extern bool HolidaySendAborted;
extern int HolidayRetryCount;
extern bool HolidayStartDone, HolidayCompleteDone;

class TfrmHolidays : public QWidget, public HolidayServices {
    Q_OBJECT
public:
    // A reply time-out resends this many times; the next one gives the reader up.
    static constexpr int MaxRetries = 4;
    static constexpr int ReplyTimeout = 2000;
    static constexpr int RetryStep = 1000;

    // host: the main window; engine: the protocol engine (nothing is sent without one).
    explicit TfrmHolidays(
        CardHolderHostServices* host, comm::TQVProtocolForm* engine = nullptr, QWidget* owner = nullptr);
    ~TfrmHolidays() override;

    // ---- State ----
    QString Location;
    HolidaySendBlockBytes HolidayBlock {};
    bool SendErrors = false;
    bool Modified = false;
    int ProgressDone = 0;
    int ProgressTotal = 0;

    // ---- Components ----
    ads::TAdsTable apllHolidays; // HOLIDAYS.DBF, opened shared
    ads::TAdsTable apllReaders; // READERS.DBF, the readers of the connected location for the job
    vcl::TTimer* tmrHoliday; // 250 ms, the step driver
    vcl::TTimer* tmrGeneral; // 2000 ms one-shot, the reply time-out

    // Shows the entry dialog modally and returns its result; tests answer it instead.
    std::function<int(TfrmHolEntryDlg&)> ExecEntryDialog;

    // ---- Table rules ----
    void apllHolidaysBeforeInsert();
    void apllHolidaysAfterInsert();
    void apllHolidaysAfterDelete();
    void apllHolidaysCalcFields();
    // Numbers the location's rows 1, 2, 3 ... in table order.
    void Renumber();

    // ---- The send job ----
    bool SendHolidaysToNextReader(bool advance);
    void SendNextHolidays(const std::uint8_t* message);
    void tmrHolidayTimer();
    void tmrGeneralTimer();
    bool SendRunning() const;
    void AbortSend() { HolidaySendAborted = true; }

    // Closing: warns when the list changed and was not sent, closes the table, enables the main window.
    void FormClose();

    // ---- HolidayServices ----
    ads::TAdsTable& HolidayTable() override { return apllHolidays; }
    QString& HolidayLocation() override { return Location; }
    bool& HolidaysChanged() override { return Modified; }
    HolidaySendBlockBytes& HolidaySendBlock() override { return HolidayBlock; }
    void StartHolidaySend(int progressTotal) override;
    void CloseHolidaysTable() override { apllHolidays.Close(); }
    bool ExecHolidayEntry(HolidayEntryValues& values) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void HolidayStepStart();
    void HolidayStepComplete();
    void EndJob();
    void StopJob();
    void SendToCurrentReader();
    void Status(const QString& text);
    QString ConnectedLocationName() const;
    QString RowName();

    CardHolderHostServices* host_;
    comm::TQVProtocolForm* engine_;
};

// The one holidays form.
extern TfrmHolidays* frmHolidays;
