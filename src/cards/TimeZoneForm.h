#pragma once
// TTimeZoneForm ("Time Zone Control"): the editor of a location's seventeen schedules in TZONE.DBF
// (database mode) or of one zone and the door schedule straight in one reader (reader mode), with the
// jobs that send zones, the door schedule and the anti-passback configuration to the readers of the
// connected location or to one reader. One instance at a time, reached through TimeZoneForm.
#include "services/DialogReplies.h"
#include "comm/ScheduleEncodings.h"

#include "platform/ads/Table.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>

class CardHolderHostServices;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QRadioButton;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

// A group box of radio buttons with an item index, -1 when none is checked.
class TRadioChoice : public QGroupBox {
    Q_OBJECT
public:
    TRadioChoice(const QString& name, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;
    std::function<void()> OnClick;

private:
    QButtonGroup* buttons_;
};

// One half-hour slot of the grid: green with a raised frame when on, red with a lowered frame when off.
class TSlotPanel : public QFrame {
    Q_OBJECT
public:
    TSlotPanel(int day, int slot, QWidget* parent);
    const int Day;
    const int Slot; // the tag: 1 to 48
    void SetOn(bool on);
    bool On() const { return on_; }
    std::function<void(TSlotPanel&, bool ctrlHeld)> OnPress;
    std::function<void(TSlotPanel&)> OnRelease;
    std::function<void(TSlotPanel&)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool on_ = false;
};

// The step table of the send jobs and its state (one time-zone job at a time).
enum TzJobRow { TzRowInit, TzRowSendApb, TzRowSendZones, TzRowComplete, TzRowEnd };
extern int TzSendStep;
extern int TzStepTicks;
extern bool TzSendAborted;
extern bool TzInitDone, TzApbDone, TzZonesDone, TzCompleteDone;

class TTimeZoneForm : public QDialog {
    Q_OBJECT
public:
    // Reader mode asks an unanswering reader this many times in all, then says so and stops asking.
    static constexpr int MaxRequestAttempts = 5;
    // A reply time-out resends this many times; the next one gives the reader up.
    static constexpr int MaxRetries = 4;

    // host: the main window; engine: the protocol engine (nothing is sent without one).
    explicit TTimeZoneForm(CardHolderHostServices* host, comm::TQVProtocolForm* engine = nullptr, QWidget* parent = nullptr);
    ~TTimeZoneForm() override;

    // ---- Set by the opener before the form is shown ----
    bool DatabaseMode = true;
    bool DoorScheduleMode = false;
    QString Location;
    int ReaderPort = 0;
    std::uint8_t ReaderNode = 0;
    int ReaderModel = 0;
    bool PreselectZone = false;
    int PreselectIndex = 0;
    bool SkipDateCheck = false;

    // ---- Editor state ----
    bool SavedNotSent = false;
    std::array<std::array<HalfHourMask, 2>, ScheduleDays> DayMasks {}; // [day][0 AM, 1 PM]
    TimeZoneBlock ReceivedBlock {};
    ApbConfigBlock ApbBlock {};
    TimeZoneBlock SendBlock {};
    int RequestedZone = 0;
    int PendingReplies = 0;
    bool WaitZoneReport = false;
    bool WaitApbReport = false;
    int RequestAttempts = 0; // requests sent for the reports now awaited
    bool RangeKey = false;
    bool RangeStarted = false;
    int RangeStart = 0;

    // ---- Send jobs ----
    int SendZone = FirstAccessZone;
    bool SingleZoneSend = false;
    bool SingleReaderSend = false;
    int SingleReaderPort = 0;
    std::uint8_t SingleReaderNode = 0;
    QString ReaderName;
    int RetryCount = 0;
    int ErrorCount = 0;
    bool DelayUnsupported = false;
    int ProgressDone = 0;
    int ProgressTotal = 0;

    // ---- Components ----
    ads::TAdsTable apllZoneData; // TZONE.DBF
    ads::TAdsTable apllReaders; // READERS.DBF, filtered to the connected location for the jobs
    vcl::TTimer* tmrRespond;
    vcl::TTimer* tmrTzoneSend; // 250 ms, the send jobs' step driver
    vcl::TTimer* tmrGeneral; // 2000 ms one-shot, the reply time-out

    QLabel* lblTimeZone;
    QComboBox* bxZoneNumber;
    QLabel* lblZoneName;
    QLineEdit* edtZoneName;
    QPushButton* btnRefresh;
    QPushButton* btnSave;
    QPushButton* btnSend;
    QPushButton* btnSendAll;
    QPushButton* BitBtn1;
    QGroupBox* bxZoneConfig;
    std::array<QWidget*, ScheduleDays> DayPanels {};
    std::array<std::array<TSlotPanel*, 48>, ScheduleDays> Slots {};
    std::array<QPushButton*, ScheduleDays> SetButtons {};
    std::array<QPushButton*, ScheduleDays> ClearButtons {};
    TRadioChoice* grpDZUnlock;
    TRadioChoice* grpApbConfig;
    QGroupBox* grpValidDates;
    QCheckBox* chkStartUnrestricted;
    QCheckBox* chkEndUnrestricted;
    QLineEdit* edtBeginDate;
    QLineEdit* edtEndDate;
    QGroupBox* grpBxDelay;
    QLineEdit* edtDelayOn;
    QLineEdit* edtDelayOff;

    // ---- Operations ----
    int CurrentZoneNumber() const;
    bool FindZoneRow(int zone);
    void LoadZone(int zone);
    void SaveZone(int zone);
    void EncodeTimeZoneBlock(int zone, TimeZoneBlock& buffer);
    void EncodeEditorBlock(); // the editor into ReceivedBlock (reader mode)
    void BuildApbBlock(int zone);
    void SetZoneApbMode(int zone, int mode) { ::SetZoneApbMode(ApbBlock, zone, mode); }
    void HandleTimeZoneReport(const std::uint8_t* message);
    void HandleApbReport(const std::uint8_t* message);
    void SetAmMask(int day, HalfHourMask mask);
    void SetPmMask(int day, HalfHourMask mask);
    void EnableDayPanels(bool on);
    void CheckDelaySupport();

    // ---- Handlers ----
    void FormShow();
    void Refresh(); // btnRefresh, the zone combo, activation
    void btnSaveClick();
    void btnSendClick();
    void btnSendAllClick();
    void SendZonesToReader(int port, std::uint8_t node, const QString& readerName);
    void SendNextTimeZone(const std::uint8_t* message);
    void SendNextApbConfig(const std::uint8_t* message);
    void tmrTzoneSendTimer();
    void tmrGeneralTimer();
    void tmrRespondTimer();
    void btnSetDayClick(int day);
    void btnClearDayClick(int day);
    void SlotClick(TSlotPanel& slot);
    // False (after the message, with today put into the edit) when the text is no date.
    bool DateCheck(QLineEdit* edit);
    // False (after the message, focus back in the edit) when the text is no integer from 0 to 29.
    bool DelayCheck(QLineEdit* edit);
    void ZoneDropDown();
    // The close questions; false when the close is cancelled (the send runs instead).
    bool CanClose();
    // Whether the connected location is the edited one.
    bool EditedLocationConnected() const;

    bool SendRunning() const;
    void AbortSend() { TzSendAborted = true; }

    // Set by the opener: the explorer's scan for new readers (asked for when a location has no connected
    // reader, started when the send job has ended) and its Backup All Readers job (offered when a send
    // job ends). Without them neither question is asked.
    std::function<void()> ScanNewReaders;
    std::function<void()> BackupAllReaders;
    bool ScanNewReadersWanted = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void ApplyTexts();
    void SetUnrestricted(QCheckBox* box, QLineEdit* edit, bool unrestricted);
    void SetDateText(QLineEdit* edit, const QDate& date);
    QDate DateOf(const QLineEdit* edit) const;
    void SendRequests();
    void SetSendButtons();
    // Jobs.
    void StartJob(int firstZone, bool singleZone, bool singleReader);
    void TzStepInit();
    void TzStepSendApb();
    void TzStepSendZones();
    void TzStepComplete();
    void EndJob();
    void StopJob();
    void ArmReplyTimeout();
    void AdvanceProgress();
    void SendApbTo(int port, std::uint8_t node);
    void SendZoneTo(int port, std::uint8_t node);
    bool NextConnectedReader(bool fromCurrent); // the APB walk
    void WalkZoneReaders(); // the zone walk from the current row
    void ZoneReachedEveryReader();
    bool ReaderOfLocation();
    int RowPort();
    std::uint8_t RowNode();
    QString RowName();
    void Status(const QString& text);
    void ConfirmQueuedSend(int zone);

    CardHolderHostServices* host_;
    comm::TQVProtocolForm* engine_;
    bool zoneWalkSent_ = false; // the zone's walk over the readers sent to one of them
    // Held while the form is open: the reader's zone and antipassback reports come here.
    DialogReplyRegistry::Registration replies_;
};

// TtZoneEditDlg ("Edit Time Zone"): picks a zone number 0 to 15 for one reader of an access group.
class TtZoneEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TtZoneEditDlg(QWidget* parent = nullptr);
    QLabel* Label1;
    QComboBox* comboBoxTimeZone;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one time-zone form while it exists.
extern TTimeZoneForm* TimeZoneForm;
