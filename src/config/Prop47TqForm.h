#pragma once
// TProp47TqForm: the properties dialog of one Dorvelle 46TQ+ panel (RDR_TYPE 1). The dialog never waits
// for an acknowledgement: each change it sends is followed by the request of the matching report, each
// request raises a pending flag that its report clears, and tmrRespond re-sends the first request still
// unanswered every 1500 ms. The controls show what the panel last reported, not what was typed.
//
// The frame (Prop47TqForm.cpp) owns the identity, the eight pages, the report routing, the pending flags,
// the reply counters, the busy cursor, the stay-on-top switch around nested windows and the firmware
// version. Each page lives in a file of its own: Door Controls (Prop47TqDoorTab.cpp), Settings
// (Prop47TqSettingsTab.cpp), Configuration (Prop47TqConfigTab.cpp), Cards (Prop47TqCardsTab.cpp),
// Transactions (Prop47TqTransTab.cpp), Utilities (Prop47TqUtilTab.cpp), Service and Halls
// (Prop47TqServiceTab.cpp). Each page's own members stand in a block of their own below.
#include "comm/DorvelleSettings.h"
#include "comm/MessageTypes.h"
#include "comm/ReaderIoRecords.h"
#include "config/CardStatusLines.h"
#include "config/PanelDialogLinks.h"
#include "services/DialogReplies.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TProp47TqForm;
struct CardStatusListing;
namespace vcl {
class TTimer;
}

// What the dialog works with, handed over by whoever opens it.
struct Prop47TqLinks : PanelDialogLinks {
    // Runs the dialog modally (tests drive it here); exec by default.
    std::function<int(TProp47TqForm&)> Exec;
    // Runs a nested dialog of this one modally (tests answer it here); exec by default.
    std::function<int(QDialog&)> ExecNested;
};

class TProp47TqForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int RespondInterval = 1500;
    // The report readers may read this far into the received buffer.
    static constexpr int ReportLength = static_cast<int>(comm::MaxReceivedMessageLength);
    // Firmware revisions x 100 from which a feature exists.
    static constexpr int DelayGroupFirmware = 220;
    static constexpr int DoorScheduleFirmware = 223;

    explicit TProp47TqForm(Prop47TqLinks links, QWidget* parent = nullptr);
    ~TProp47TqForm() override;

    // ---- Who the dialog shows (set by the explorer before showing) ----
    int Port = 0;
    std::uint8_t NodeId = 0;
    QString ReaderName;
    QString LocationName;
    int IconImageIndex = 0; // 20 + 2 x icon number
    // Set by every send that changes the panel's settings; the explorer offers a backup after close.
    bool SettingsChanged = false;

    // ---- Outstanding requests, in the order tmrRespond re-sends them ----
    bool StatusPending = false; // 21 -> 22
    bool ReaderIdPending = false; // 53 -> 54
    bool ConfigPending = false; // 7 -> 8
    bool TimeDatePending = false; // 56 -> 57
    bool InputConfigPending = false; // 32 -> 33
    bool GroupPending = false; // 61 -> 62
    bool FacCodesPending = false; // 50 -> 51
    bool TransStatsPending = false; // 47 -> 48
    bool TransLogPending = false; // 77 -> 78
    // Cleared by the self test report; never re-sent.
    bool SelfTestPending = false;

    // ---- Reply counters: a Refresh sets its count, each expected report counts down, zero restores
    // the cursor ----
    int SettingsRepliesDue = 0;
    int ConfigRepliesDue = 0;
    int UtilRepliesDue = 0;
    int TransRepliesDue = 0;

    // ---- The panel's firmware revision x 100, from the configuration report (100 until then) ----
    int FirmwareRevision = 100;
    bool FirmwareAtLeast(int revision) const { return FirmwareRevision >= revision; }

    // ---- Frame controls ----
    QTabWidget* PageControl1;
    QWidget* CardsSheet;
    QWidget* DoorSheet;
    QWidget* SettingsSheet;
    QWidget* ConfigSheet;
    QWidget* TransSheet;
    QWidget* UtilSheet;
    QWidget* ServiceSheet;
    QWidget* SheetHalls;
    QPushButton* CloseButton;
    vcl::TTimer* tmrRespond;

    // ---- Frame operations ----
    // Opens the dialog modally with FormShow run once it is up.
    int Execute();
    void FormShow();
    void PageControl1Change();
    void tmrRespondTimer();
    void CloseButtonClick();
    // A report the message pump handed over (from this dialog's port and node).
    void HandleReport(const std::uint8_t* message);
    void HandleAck(const std::uint8_t* message);
    // The operator may change settings (full explorer rights) / may command the door (full or limited).
    bool MaySend() const;
    bool MayControlDoors() const;
    // Nested windows: the dialog steps back while one is shown and comes to the front again after it;
    // its window flags never change while it is shown.
    void SetStayOnTop(bool on);
    bool StayOnTop() const { return stayOnTop_; }
    int ExecNested(QDialog& dialog);
    // The busy cursor, held once however many requests are out; RestoreCursor gives it back.
    void SetBusyCursor();
    void RestoreCursor();
    bool BusyCursorShown() const { return busy_; }
    // One expected report arrived: the count goes down and the cursor returns when it reaches zero.
    void ReplyCounted(int& due);
    // The configuration report counts for Settings, else Configuration, else Utilities.
    void CountConfigurationReply();

    // ==== Door Controls page (Prop47TqDoorTab.cpp) ====
    QGroupBox* GroupBox4;
    QLabel* lblDoorState;
    QPushButton* OpenDoorBtn;
    QPushButton* UnlockDoorBtn;
    QPushButton* LockDoorBtn;
    QPushButton* NormalDoorBtn;
    QPushButton* RefreshDoorBtn;
    QGroupBox* grpBxDZO;
    QCheckBox* chkBxDoorZonDis;
    QPushButton* btnEditDZD;
    QPushButton* btnSendDZD;
    QPushButton* btnRefreshDZD;
    QPushButton* btnDoorSchedule;
    void OpenDoorBtnClick();
    void UnlockDoorBtnClick();
    void LockDoorBtnClick();
    void NormalDoorBtnClick();
    void RefreshDoorBtnClick();
    void btnEditDZDClick();
    void btnSendDZDClick();
    void btnDoorScheduleClick();
    void btnTimeZonesClick();
    void btnPropHolClick();
    void BitBtn1Click();
    // Image1 shows the picture of IconImageIndex.
    void ShowReaderIcon();
    void RequestStatus();
    void ShowReaderStatusReport(const std::uint8_t* message);
    // ==== end of the Door Controls page ====

    // ==== Settings page (Prop47TqSettingsTab.cpp) ====
    QGroupBox* GroupBox5;
    QLabel* pnlTime;
    QLabel* pnlDate;
    QLineEdit* LatchTimeEdit;
    QLineEdit* TapbTimeEdit;
    QComboBox* BaudComboBox;
    QLineEdit* IDEdit;
    QLabel* SoftwareVersionPanel;
    QGroupBox* GroupBox1;
    QLabel* Image1;
    QPushButton* BitBtn1;
    QPushButton* SettingsEditBtn;
    QPushButton* SettingsSendBtn;
    QPushButton* RefreshBtn;
    QPushButton* btnTimeZones;
    QPushButton* btnPropHol;
    void RefreshBtnClick();
    void SettingsEditBtnClick();
    void SettingsSendBtnClick();
    // Packs the configuration record from both pages and sends it; false, with nothing sent, after the
    // refusal of a field.
    bool SendConfiguration();
    void SendConfiguration(const comm::DorvelleSettings& settings);
    // Leaving the timed anti-passback edit: above 30 it is cleared and keeps the focus (false).
    bool TapbTimeEditExit();
    void SendReaderIdChange();
    void ShowConfigurationReport(const std::uint8_t* message);
    void ShowTimeDateReport(const std::uint8_t* message);
    void ShowReaderIdReport(const std::uint8_t* message);
    int ReportedBaudIndex = 0; // sent again while the list shows no rate for it
    // ==== end of the Settings page ====

    // ==== Configuration page (Prop47TqConfigTab.cpp) ====
    QGroupBox* InputBox;
    std::array<QLabel*, 3> InputPanels {}; // Input1Panel .. Input3Panel
    std::array<QPushButton*, 3> InputChangeBtns {}; // Input1ChangeBtn .. Input3ChangeBtn
    QGroupBox* LimUseRangeBox;
    QLineEdit* LimUseStartEdit;
    QLineEdit* LimUseEndEdit;
    QGroupBox* RAPBBox;
    QRadioButton* DailyRAPBOffButton;
    QRadioButton* DailyRAPBOnButton;
    QLineEdit* DialyRAPBHourEdit;
    QGroupBox* NetworkNodeBox;
    QLineEdit* NodeIDEdit;
    QGroupBox* PrimaryTypeBox;
    QRadioButton* PrimaryNoneButton;
    QRadioButton* PrimaryInButton;
    QRadioButton* PrimaryOutButton;
    QGroupBox* RemoteTypeBox;
    QRadioButton* RemoteNoneButton;
    QRadioButton* RemoteInButton;
    QRadioButton* RemoteOutButton;
    QPushButton* ConfigEditBtn;
    QPushButton* ConfigSendBtn;
    QPushButton* ConfigRefreshBtn;
    int RemoteReaderType = 0; // 0 none, 1 in, 2 out
    int PrimaryReaderType = 0; // 0 none, 1 in, 2 out
    bool PrimaryTypeChanged = false;
    comm::InputSettings Inputs; // inputs 1-3: type, name, Remote Open, Bell
    bool InputsChanged = false;
    QString PanelSerialNumber; // from the last configuration report; names the panel in a node change
    void ConfigRefreshBtnClick();
    void ConfigEditBtnClick();
    void ConfigSendBtnClick();
    void InputChangeBtnClick(int input); // 1-3
    void SendInputConfig();
    void SendNodeIdChange();
    void SendPrimaryReaderType();
    void ShowInputConfigReport(const std::uint8_t* message);
    void ShowGroupReport(const std::uint8_t* message);
    // ==== end of the Configuration page ====

    // ---- Controls of other pages that the reports of this frame's pages fill; each is created by its
    // page's Build...Sheet and stays null until then ----
    QGroupBox* LimUseBox = nullptr; // Cards: its title names the panel's limited-use range
    QWidget* grpBxTransExcludeTypes = nullptr; // Transactions: the "Events: Exclude Types" box
    QLineEdit* SerialNumberEdit = nullptr; // Utilities
    QLineEdit* ServiceHoursEdit = nullptr; // Utilities

    // ==== Cards page (Prop47TqCardsTab.cpp) ====
    static constexpr int TopCard = 65503; // the highest card number of a Dorvelle panel
    static constexpr int MaxDisplayCards = 5000;
    static constexpr int MaxLimitedUseSpan = 4000; // end - start of one Program Limited Use
    static constexpr int MaxLimitedUseValue = 500;
    static constexpr int CardsAckWait = 3000; // ms for the acknowledgement of a programming command
    static constexpr int CardIdleLimit = 5; // ticks of tmrCardActivity without a block end the display
    QGroupBox* ProgCardsBox;
    QLineEdit* ProgZoneEdit;
    QLineEdit* ProgStartEdit;
    QLineEdit* ProgEndEdit;
    QPushButton* SendProgCardsBtn;
    QRadioButton* DaysButton;
    QRadioButton* DaysAfterButton;
    QRadioButton* WeeksButton;
    QRadioButton* UsesButton;
    QRadioButton* CounterButton;
    QRadioButton* NoneButton;
    QLineEdit* ProgLimUseStartEdit;
    QLineEdit* ProgLimUseEndEdit;
    QLineEdit* ProgLimUseValueEdit;
    QDateEdit* RzDateTimeEdit1;
    QPushButton* ProgLimUseBtn;
    QGroupBox* DisplayCardBox;
    QLineEdit* DisplayCardStartEdit;
    QLineEdit* DisplayCardEndEdit;
    QPushButton* DisplayCardBtn;
    vcl::TTimer* tmrCardActivity;
    vcl::TTimer* tmrCardDisp;
    int LimitedUseType = 5; // 0 Days, 1 Days After Use, 2 Weeks, 3 Uses, 4 Counter, 5 None
    std::array<std::uint8_t, 32000> CardZones {}; // 4 bits a card, the lower card in the low nibble
    int CardZoneCount = 0;
    int CardZoneFirst = 0;
    std::array<std::uint8_t, 8000> LimitedUseValues {}; // 2 bytes a card
    int LimitedUseCount = 0;
    int LimitedUseFirst = 0;
    int CardBlockSequence = 0;
    int CardIdleTicks = 0;
    int SavedDisplayStart = 1;
    int SavedDisplayEnd = 100;
    // Shows the finished list; the card-holder part's card status window by default.
    std::function<void(const CardStatusListing&)> ShowCardList;
    void SendProgCardsBtnClick();
    // Leaving the edits; false after a refusal, with the focus back in the edit.
    bool ProgZoneEditExit();
    bool ProgCardEditExit(QLineEdit* edit);
    void SetLimitedUseType(int type);
    void RzDateTimeEdit1Change();
    void ProgLimUseValueEditExit();
    void ProgLimUseStartEditExit();
    void ProgLimUseEndEditClick();
    void ProgLimUseBtnClick();
    bool DisplayCardStartEditExit();
    bool DisplayCardEndEditExit();
    void DisplayCardBtnClick();
    void ReceiveCardStatusReport(const std::uint8_t* message);
    void tmrCardActivityTimer();
    void tmrCardDispTimer();
    QStringList CardStatusLines() const;
    void ShowCardStatusList();
    // The card status retrieval is not running (the main window's CardDisplayDone).
    bool CardStatusStopped() const;
    void SetCardStatusStopped(bool stopped);
    // An acknowledgement of Program Cards or Program Limited Use.
    void CardsAck(const std::uint8_t* message);
    // Waits for the acknowledgement of that type; true when the panel took the command.
    bool AwaitCardsAck(int type);
    // "Command was sent", or the reader named as not having confirmed it.
    void ReportCardsCommand(bool confirmed);
    int CardsAckAwaited = -1;
    bool CardsAckReceived = false;
    bool CardsAckRefused = false;
    bool OwnCardStatusStopped = true; // without a main window
    CardDisplayProgress displayProgress_;
    // ==== end of the Cards page ====

    // ==== Transactions page (Prop47TqTransTab.cpp) ====
    void TransStatsRefresh();
    void ExcludeTypesRefresh();
    void ShowTransStatsReport(const std::uint8_t* message);
    void ShowTransLogReport(const std::uint8_t* message);
    static constexpr int ListedEventTypes = 75; // types 0 to 74
    QGroupBox* GroupBox6;
    QPushButton* ViewAllTransBtn;
    QPushButton* TransAsOccurBtn;
    QPushButton* ClearTransBtn;
    QGroupBox* GroupBox7;
    QLabel* TotalTransPanel;
    QLabel* PercentUsedPanel;
    QPushButton* TransStatsRefreshBtn;
    QPushButton* btnEditLogTypes;
    QPushButton* btnSendLogTypes;
    QPushButton* btnRefreshLogTypes;
    QListWidget* chkLstBxTransLogTypes; // item i is event type i
    QAction* UncheckAll1;
    void ViewAllTransBtnClick();
    void TransAsOccurBtnClick();
    void ClearTransBtnClick();
    void btnEditLogTypesClick();
    void btnSendLogTypesClick();
    void UncheckAll1Click();
    void ShowPanelTransactions(bool viewAll);
    // ==== end of the Transactions page ====

    // ==== Utilities page (Prop47TqUtilTab.cpp) ====
    void ShowSelfTestReport(const std::uint8_t* message);
    QGroupBox* GroupBox8;
    // Clock RAM, Serial Eprom, RAM, Flash Eprom, System Clock, Sens/Hall Test (STLbl9 to STLblE).
    std::array<QLabel*, 6> SelfTestLabels {};
    QPushButton* RefreshSelfTestBtn;
    QGroupBox* GroupBox9;
    QPushButton* BackupSettingsBtn;
    QPushButton* RestoreSettingsBtn;
    QGroupBox* GroupBox11;
    void RefreshSelfTestBtnClick();
    void BackupSettingsBtnClick();
    void RestoreSettingsBtnClick();
    // ==== end of the Utilities page ====

    // ==== Service and Halls pages (Prop47TqServiceTab.cpp) ====
    void ServiceRefresh();
    void ShowFacReport(const std::uint8_t* message);
    void ShowHallReport(const std::uint8_t* message);
    QGroupBox* GroupBox10;
    std::array<QLineEdit*, 3> FacEdits {}; // FAC1Edit .. FAC3Edit
    QPushButton* ServiceEditBtn;
    QPushButton* ServiceSendBtn;
    QPushButton* btnServiceRefresh;
    QGroupBox* bxHalls;
    QLabel* hblHeader;
    std::array<QLabel*, 15> HallLines {}; // lblLine1 .. lblLine15
    QLabel* lblClickToStart;
    vcl::TTimer* tmrHalls;
    // The service key sequence typed so far (at most three keys).
    std::array<char, 3> ServiceKeys {};
    int ServiceKeyCount = 0;
    bool ServicePagesShown = false;
    // Every keystroke in the dialog passes here first.
    void ServiceKeyPress(char key);
    void ServiceEditBtnClick();
    void ServiceSendBtnClick();
    void bxHallsClick();
    void tmrHallsTimer();
    // The dialog closed: the hall polling and a card status retrieval end.
    void StopPageTimers();
    // ==== end of the Service and Halls pages ====

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One per page, called by the constructor in page order.
    void BuildFrame();
    void BuildCardsSheet();
    void BuildDoorSheet();
    void BuildSettingsSheet();
    void BuildConfigSheet();
    void BuildTransSheet();
    void BuildUtilSheet();
    void BuildServiceSheet();
    void RegisterReplies();
    // Runs at show after the frame: each page's own start (Cards: the date and limited-use type; Service:
    // the key count).
    void ShowCardsSheet();
    void ShowServiceSheet();
    // Disables the controls an operator below full rights may not use.
    void ApplyOperatorLock();
    // The gates of each configuration report: the exclude-types box from 2.23, the door schedule
    // override hidden below it.
    void ApplyFirmwareGates();
    void LogActivity(const QString& text);
    // "46TQ+ <reader> in location <location>", the end of every activity-log line of the dialog.
    QString ReaderInLocation() const;
    // The request of each pending flag, in re-request order.
    void SendPendingRequest(int index);
    void LockSettings();
    void LockConfig();
    void ShowLimitedUseRange();
    bool OpenReaderZones(bool doorSchedule);
    // The configuration record of both pages' fields; none after the refusal of one.
    std::optional<comm::DorvelleSettings> CheckedSettings();
    bool CheckedDeviceId();
    // Set Door Mode and the status request; a door command needs full or limited rights, a schedule
    // override full rights.
    void SendDoorMode(std::uint8_t mode, bool doorCommand);

    Prop47TqLinks links_;
    DialogReplyRegistry::Registration replies_;
    bool stayOnTop_ = false;
    bool busy_ = false;
    bool refusingExit_ = false;
    bool closing_ = false;
    bool shown_ = false;
};

// A read-only edit shows the button face, an editable one the window colour.
void SetTqEditable(QLineEdit* edit, bool editable);
// The characters a Device ID may hold: "A" to "z", digits and space.
bool DeviceIdCharacter(QChar c);

// The explorer's Properties on a Dorvelle 46TQ+ reader: the dialog for PanelPropertiesDialog::Dorvelle46Tq.
struct PanelPropertiesOpening;
bool OpenTqPanelProperties(PanelPropertiesOpening& opening, const Prop47TqLinks& links);
