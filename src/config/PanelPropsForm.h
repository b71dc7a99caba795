#pragma once
// TfrmPropQVACB: the properties dialog of one panel or reader of the QV-LPX family. The frame owns what
// identifies the reader (port, node, model, names), the seven tabs, the operator lock, the pending-reply
// flags that tmrRespond re-requests every 2100 ms, the acknowledgement wait and the routing of the
// reports it registered for while open. The Door Controls tab (PanelDoorTab.cpp) and the Cards tab
// (PanelCardsTab.cpp) are parts of the same form.
#include "comm/CardStatusBlock.h"
#include "comm/FacilityCodeList.h"
#include "comm/PanelConfigRecord.h"
#include "comm/ReaderIoRecords.h"
#include "config/CardStatusLines.h"
#include "config/PanelDialogLinks.h"
#include "services/DialogReplies.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TfrmPropQVACB;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QDateEdit;
class QTabWidget;
class QWidget;
class TfrmFac;
class TfrmTcp;
struct InputFunctionEdit;
struct OutputMembers;
namespace vcl {
class TTimer;
}

// The requests whose replies the dialog waits for, in the order tmrRespond re-sends them.
enum class PendingReply {
    DoorStatus,
    ReaderId,
    Config,
    TimeDate,
    InputConfig,
    Group,
    OutputConfig,
    SelfTest,
    Fac,
    TransStats,
    CtrlId,
    Wiegand,
    TransLog,
    Battery,
    InputPolarity,
};
inline constexpr int PendingReplyCount = 15;

// What the dialog works with, handed over by whoever opens it.
struct PanelPropsLinks : PanelDialogLinks {
    // The Advanced Settings dialog (none: its button stays hidden).
    TfrmTcp* Advanced = nullptr;
    // The gateway type of a channel (0: none); the engine's by default.
    std::function<int(int port)> GatewayType;
    // Runs the dialog modally (tests drive it here); exec by default.
    std::function<int(TfrmPropQVACB&)> Exec;
    // The main window's "Turn on PIN access" preference.
    std::function<bool()> PinAccessOn;
};

class TfrmPropQVACB : public QDialog {
    Q_OBJECT
public:
    // A request is re-sent at most this often before its flag is dropped and the messages pane says so.
    static constexpr int MaxResends = 5;
    static constexpr int RespondInterval = 2100;

    explicit TfrmPropQVACB(PanelPropsLinks links, QWidget* parent = nullptr);
    ~TfrmPropQVACB() override;

    // ---- Who the dialog shows ----
    int ModelCode = 0;
    int Port = 0;
    std::uint8_t NodeAddress = 0;
    QString ReaderName;
    QString LocationName;
    int IconIndex = 0;
    QString FirmwareVersion;
    QString PanelSerialText;
    QString ControllerFirmware;
    QString SecondFirmware;
    bool FirmwareSent = false;
    bool ReaderModuleFirmwareSent = false;
    bool AckReceived = false;
    // A Send changed settings stored for this reader (the explorer then offers a backup).
    bool SettingsChanged = false;
    // A Send to All changed the settings of every reader of the open links.
    bool SettingsSentToAll = false;
    std::array<bool, PendingReplyCount> Waiting {};

    // ---- Frame controls ----
    QTabWidget* PageControl1;
    QWidget* CardsSheet;
    QWidget* DoorSheet;
    QWidget* SettingsSheet;
    QWidget* ConfigSheet;
    QWidget* TransSheet;
    QWidget* UtilSheet;
    QWidget* ServiceSheet;
    QGroupBox* gboxSettingsPanel;
    QGroupBox* GroupBox12;
    QLineEdit* IDEdit;
    QPushButton* RefreshBtn;
    QGroupBox* GroupBox1;
    QLabel* Image1;
    QPushButton* BitBtn1;
    QGroupBox* BackupRestoreBox;
    QPushButton* BackupSettingsBtn;
    QPushButton* RestoreSettingsBtn;
    QGroupBox* NetworkNodeBox;
    QLineEdit* NodeIDEdit;
    QGroupBox* LimUseRangeBox;
    QGroupBox* gBoxSecurity;
    QPushButton* btnTCP;
    QPushButton* btnTimeZones;
    QPushButton* btnPropHol;
    QPushButton* CloseButton;
    vcl::TTimer* tmrRespond;

    // ---- Door Controls tab ----
    QGroupBox* GroupBox4;
    QPushButton* OpenDoorBtn;
    QPushButton* UnlockDoorBtn;
    QPushButton* LockDoorBtn;
    QPushButton* NormalDoorBtn;
    QPushButton* RefreshDoorBtn;
    QLabel* lblDoorState;
    QGroupBox* grpBxDZO;
    QCheckBox* chkBxDoorZonDis;
    QPushButton* btnEditDZD;
    QPushButton* btnSendDZD;
    QPushButton* btnRefreshDZD;
    QPushButton* btnDoorSchedule;

    // ---- Cards tab ----
    QGroupBox* ProgCardsBox;
    QLineEdit* ProgZoneEdit;
    QLineEdit* ProgStartEdit;
    QLineEdit* ProgEndEdit;
    QPushButton* SendProgCardsBtn;
    QGroupBox* LimUseBox;
    QLineEdit* ProgLimUseStartEdit;
    QLineEdit* ProgLimUseEndEdit;
    QLineEdit* ProgLimUseValueEdit;
    QDateEdit* RzDateTimeEdit1;
    QRadioButton* DaysButton;
    QRadioButton* DaysAfterButton;
    QRadioButton* WeeksButton;
    QRadioButton* UsesButton;
    QRadioButton* CounterButton;
    QRadioButton* NoneButton;
    QPushButton* ProgLimUseBtn;
    QGroupBox* DisplayCardBox;
    QLineEdit* DisplayCardStartEdit;
    QLineEdit* DisplayCardEndEdit;
    QPushButton* DisplayCardBtn;
    vcl::TTimer* tmrCardActivity;
    vcl::TTimer* tmrCardDisp;

    // ---- Utilities tab, and the panel's clock on the Settings tab ----
    QGroupBox* GroupBox8;
    // Clock RAM, Serial Eprom, RAM, Flash Eprom, System Clock (STLbl9 to STLblD).
    std::array<QLabel*, 5> SelfTestLabels {};
    QPushButton* RefreshSelfTestBtn;
    QGroupBox* gBoxUtilPanel;
    QLineEdit* CtrlIDEdit;
    QLineEdit* SerialNumberEdit;
    QLineEdit* ServiceHoursEdit;
    QLabel* rzLblGW;
    QCheckBox* cBoxBatteryMonitoring;
    QLabel* lblBatteryStatus;
    QCheckBox* cBoxWirelessRdrs;
    QPushButton* btnUtilEdit;
    QPushButton* btnUtilSend;
    QPushButton* btnUtilRefresh;
    vcl::TTimer* batTestTimer;
    QLabel* pnlTime;
    QLabel* pnlDate;
    int UtilRepliesDue = 0;
    int SelfTestRepliesDue = 0;
    // The panel-ID report says firmware updates are available.
    bool FirmwareUpdatesAvailable = false;
    // Compares the panel's firmware with the firmware definitions after each panel-ID report.
    std::function<void()> LoadFirmwareDefinitions;

    // ---- Transactions tab ----
    QGroupBox* GroupBox6;
    QPushButton* ViewAllTransBtn;
    QPushButton* TransAsOccurBtn;
    QPushButton* ClearTransBtn;
    QGroupBox* GroupBox7;
    QLabel* TotalTransPanel;
    QLabel* PercentUsedPanel;
    QPushButton* TransStatsRefreshBtn;
    QGroupBox* grpBxTransExcludeTypes;
    QListWidget* chkLstBxTransLogTypes; // an item's data is its event type
    QAction* UncheckAll1;
    QPushButton* btnEditLogTypes;
    QPushButton* btnSendLogTypes;
    QPushButton* btnRefreshLogTypes;
    int TransRepliesDue = 0;

    // ---- Service tab ----
    QGroupBox* GroupBox2; // the Wiegand format
    QLineEdit* edtWgnBits;
    QSlider* SliderIdPos;
    QLabel* LblFacBits;
    QLabel* lblIdBits;
    QLabel* Label37;
    QCheckBox* chkBxUseDef;
    QCheckBox* chkBxParityOff;
    QCheckBox* chkBxIgnoreParity;
    QPushButton* btnEditWiegand;
    QPushButton* btnSendWiegand;
    QPushButton* btnRefreshWeigand;
    QPushButton* btnWgnSend2All;
    QGroupBox* GroupBox10; // the facility codes
    QListWidget* FacListBox;
    QPushButton* ServiceEditBtn;
    QPushButton* ServiceSendBtn;
    QPushButton* btnServiceRefresh;
    QPushButton* btnFacSend2All;
    comm::FacilityCodeList FacCodes;
    int ServiceRepliesDue = 0;
    // Shows the facility-code editor modally (tests drive it here); exec by default.
    std::function<void(TfrmFac&)> ShowFacEntry;

    // ---- Settings tab ----
    QComboBox* BaudComboBox;
    QLineEdit* TapbTimeEdit;
    QLineEdit* LatchTimeEdit;
    QLabel* lblLatchPol;
    QCheckBox* cBoxLatchPol;
    QLabel* LblMode;
    QComboBox* cBoxReaderMode;
    QPushButton* SettingsEditBtn;
    QPushButton* SettingsSendBtn;
    // From the last configuration report.
    bool LockdownFlag = false;
    bool ReportedMenuDisabled = false;
    std::uint8_t ReportedBaudCode = 2;

    // ---- Configuration tab ----
    QPushButton* ConfigEditBtn;
    QPushButton* ConfigSendBtn;
    QPushButton* ConfigRefreshBtn;
    QLineEdit* LimUseStartEdit;
    QLineEdit* LimUseEndEdit;
    QGroupBox* RAPBBox;
    QRadioButton* DailyRAPBOffButton;
    QRadioButton* DailyRAPBOnButton;
    QLineEdit* DialyRAPBHourEdit;
    QGroupBox* PrimaryTypeBox;
    QRadioButton* PrimaryNoneButton;
    QRadioButton* PrimaryInButton;
    QRadioButton* PrimaryOutButton;
    QGroupBox* InputBox;
    std::array<QLabel*, 4> InputLabels {}; // Label24, Label25, lblInput3, lblInput4
    std::array<QLabel*, 4> InputPanels {}; // Input1Panel .. Input4Panel
    std::array<QPushButton*, 4> InputChangeBtns {}; // Input1ChangeBtn .. Input4ChangeBtn
    QLabel* Label15;
    QLabel* OutputPanel;
    QPushButton* btnOutput1Change;
    QLabel* lblOutput2;
    QLabel* Output2Panel;
    QPushButton* btnOutput2Change;
    QCheckBox* cBoxUserSecureRelay;
    int PrimaryType = 0; // 0 none, 1 in, 2 out
    bool PrimaryTypeChanged = false;
    comm::InputSettings Inputs;
    bool InputConfigChanged = false;
    std::uint8_t InputPolarityBits = 0;
    int SecureRelayOption = 0;
    bool PolarityChanged = false;
    comm::OutputSettings Outputs;
    bool OutputConfigChanged = false;
    int ConfigRepliesDue = 0;
    // Runs the input and output editors modally (tests drive them here); exec by default.
    std::function<int(QDialog&)> ExecEditor;

    // ---- Card display state ----
    int LimitedUseType = 5;
    int StatusCardCount = 0;
    int LimitedUseCount = 0;
    int FirstStatusCard = 0;
    int FirstLimitedUseCard = 0;
    std::vector<std::uint8_t> CardStatusNibbles;
    std::vector<std::uint8_t> LimitedUseValues;
    int BlockSequence = 0;
    int ActivityTicks = 0;
    QString DisplayStartSaved;
    QString DisplayEndSaved;
    // The range the running display asked for.
    int DisplayFirst = 0;
    int DisplayLast = 0;
    // Shows the finished list (the card-holder part's list form by default; tests read the lines).
    std::function<void(const QString& caption, const QStringList& lines)> ShowCardList;

    // ---- Frame ----
    void FormShow();
    // Opens the dialog modally with FormShow run once it is up; the registration ends when it closes.
    int Execute();
    void PageControl1Change();
    void tmrRespondTimer();
    void CloseButtonClick();
    void RefreshBtnClick();
    bool WaitForAck(int ackType);
    void SendNodeIdChange();
    void btnTimeZonesClick();
    void btnPropHolClick();
    void BitBtn1Click();
    // Image1 shows the picture of IconIndex.
    void ShowReaderIcon();
    // The explorer's single-reader backup or restore job for this reader.
    void BackupSettingsBtnClick();
    // The Advanced Settings dialog for this panel, and its two reports.
    void btnTCPClick();
    void ShowTcpReport(const std::uint8_t* message);
    void ShowConfiguration2Report(const std::uint8_t* message);
    void RestoreSettingsBtnClick();
    // The operator may change settings and send commands (explorer rights full or limited).
    bool MaySend() const;
    bool MayControlDoors() const;
    // A report the message pump handed over (already from this dialog's port and node).
    void HandleReport(const std::uint8_t* message);
    void HandleAck(const std::uint8_t* message);

    // ---- Door Controls tab ----
    bool DoorStateReportInUse() const;
    void OpenDoorBtnClick();
    void UnlockDoorBtnClick();
    void LockDoorBtnClick();
    void NormalDoorBtnClick();
    void RefreshDoorBtnClick();
    void btnEditDZDClick();
    void btnSendDZDClick();
    void btnDoorScheduleClick();
    void ShowReaderStatusReport(const std::uint8_t* message);
    void ShowDoorStateReport(const std::uint8_t* message);

    // ---- Cards tab ----
    void DisplayCardBtnClick();
    bool CheckDisplayStart();
    bool CheckDisplayEnd();
    void ReceiveCardStatusReport(const std::uint8_t* message);
    void tmrCardActivityTimer();
    void tmrCardDispTimer();
    QStringList CardStatusLines() const;
    void ShowCardStatusList();
    void SendProgCardsBtnClick();
    void ProgZoneEditExit();
    void ProgLimUseBtnClick();
    void SetLimitedUseType(int type);
    void ProgLimUseStartEditExit();
    // A click into the end edit selects its whole text, so that typing replaces it.
    void ProgLimUseEndEditClick();
    void ProgLimUseValueEditExit();
    void RzDateTimeEdit1Change();

    // ---- Utilities tab ----
    void RefreshSelfTestBtnClick();
    void ShowSelfTestReport(const std::uint8_t* message);
    void btnUtilEditClick();
    void btnUtilSendClick();
    void SendPanelData();
    void btnUtilRefreshClick();
    void batTestTimerTimer();
    void ShowBatteryStatusReport(const std::uint8_t* message);
    void ShowCtrlIdReport(const std::uint8_t* message);
    void ShowTimeDateReport(const std::uint8_t* message);
    void ShowReaderIdReport(const std::uint8_t* message);
    // The reader's new name; the caption, the model's prefix followed by the name, follows it.
    void SetReaderName(const QString& name);

    // ---- Settings tab ----
    void SettingsEditBtnClick();
    void SettingsSendBtnClick();
    // Leaving the edits: false after the refusal, with the field cleared and the focus back in it.
    bool TapbTimeEditExit();
    bool LatchTimeEditExit();
    // Sends the configuration record and waits for its acknowledgement; asks for the report again.
    bool SendPanelConfig(const comm::PanelConfigRecord& record);
    // Renames the reader when the Device ID differs from its name; false when the rename failed.
    bool SendReaderIdChange();
    void ShowConfigurationReport(const std::uint8_t* message);
    void ShowGroupReport(const std::uint8_t* message);

    // ---- Configuration tab ----
    void ConfigEditBtnClick();
    void ConfigSendBtnClick();
    void ConfigRefreshBtnClick();
    void DailyRAPBOffButtonClick();
    void DailyRAPBOnButtonClick();
    void PrimaryTypeButtonClick(int type);
    void InputChangeBtnClick(int input); // 1-4
    void OutputChangeBtnClick(int output); // 1-2
    void cBoxUserSecureRelayClick();
    bool SendInputConfig();
    bool SendInputPolarity();
    bool SendOutputConfig();
    bool SendReaderTypeChange();
    void ShowInputConfigReport(const std::uint8_t* message);
    void ShowInputPolarityReport(const std::uint8_t* message);
    void ShowOutputConfigReport(const std::uint8_t* message);
    // The layouts of this reader by its model and the firmware reported so far.
    comm::ReaderLayouts Layouts() const;

    // ---- Transactions tab ----
    void ViewAllTransBtnClick();
    void TransAsOccurBtnClick();
    void ClearTransBtnClick();
    void TransStatsRefreshBtnClick();
    void ShowTransStatsReport(const std::uint8_t* message);
    void btnEditLogTypesClick();
    void UncheckAll1Click();
    void btnSendLogTypesClick();
    void btnRefreshLogTypesClick();
    void ShowTransLogReport(const std::uint8_t* message);

    // ---- Service tab ----
    void btnEditWiegandClick();
    void btnSendWiegandClick();
    void btnRefreshWeigandClick();
    void btnWgnSend2AllClick();
    void edtWgnBitsChange();
    void SliderIdPosChange();
    void chkBxUseDefClick();
    void chkBxParityOffClick();
    void chkBxIgnoreParityClick();
    void ShowWiegandReport(const std::uint8_t* message);
    void ServiceEditBtnClick();
    void ServiceSendBtnClick();
    void btnServiceRefreshClick();
    void btnFacSend2AllClick();
    void ShowFacReport(const std::uint8_t* message);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFrame();
    void BuildDoorTab();
    void BuildCardsTab();
    void BuildServiceTab();
    void BuildTransTab();
    void BuildUtilTab();
    void BuildSettingsTab();
    void BuildConfigTab();
    void LockSettings();
    void LockConfig();
    // The record of the two tabs' fields; none after the refusal of a field, with the focus in it.
    std::optional<comm::PanelConfigRecord> BuildPanelConfig();
    // Waits for a step's acknowledgement, notes it when refused or missing, and asks for its report again.
    bool ConfirmStep(int ackType, int stepText, PendingReply reply);
    // Notes a step whose acknowledgement was refused or missing, for the message after the Send.
    void NoteUnconfirmed(int stepText);
    // Shows the message naming the unconfirmed steps; true when every step was confirmed.
    bool ReportUnconfirmed();
    void ShowInputRows();
    void ShowOutputRows();
    void LockPanelData();
    // The event types the model records, one checkable item each.
    void FillEventTypeList();
    void ShowPanelTransactions(bool viewAll);
    // The busy cursor, once however many requests a tab sends; a reply that ends its tab's count
    // restores it.
    void SetBusyCursor();
    void ReplyCounted(int& due);
    // A group's Refresh: the busy cursor, the timer restarted, the request with its flag, one reply due.
    void RefreshGroup(PendingReply reply, int& due);
    // Asks before a Send to All, naming how many readers of the location it reaches.
    bool ConfirmSendToAll();
    void LockWiegandFields();
    std::array<std::uint8_t, 2> WiegandBytes() const;
    void SendWiegand(bool toAll);
    void ListFacilityCodes();
    void SendFacilityCodes(bool toAll);
    void ApplyOperatorLock();
    void ApplyVisibility();
    void RegisterReplies();
    // The Advanced Settings dialog works on this dialog while it is shown.
    void AttachAdvanced();
    void DetachAdvanced();
    bool GatewayPanel() const;
    int Gateway() const;
    // Sends the request of a flag and sets the flag.
    void Request(PendingReply reply);
    void SendRequest(PendingReply reply);
    // Sends a request, sets its flag and waits with the message loop running until the reply cleared it,
    // its re-sends ran out or the dialog closed; true when the reply came.
    bool RequestAndWait(PendingReply reply);
    void ClearWaiting(PendingReply reply);
    void RestartRespondTimer();
    void SendDoorMode(std::uint8_t mode);
    // The time-zone form in reader mode for this reader; false when none could open.
    bool OpenReaderZones(const QString& caption, bool doorSchedule, const QString& delayFirmware);
    void LogActivity(const QString& text);
    void EndCardDisplayJob();
    void SetDisplayAborted(bool aborted);
    bool DisplayAborted() const;

    PanelPropsLinks links_;
    DialogReplyRegistry::Registration replies_;
    std::array<int, PendingReplyCount> resends_ {};
    std::array<bool, PendingReplyCount> answered_ {};
    std::optional<comm::CardStatusBlock> lastBlock_; // the block stored last in the running display
    CardDisplayProgress displayProgress_;
    int ackAwaited_ = -1;
    QStringList unconfirmed_;
    bool exitRefusing_ = false;
    bool ackRefused_ = false;
    bool closing_ = false;
    bool shown_ = false;
    bool displayAborted_ = true;
};

// The explorer's Properties on a QV-LPX family reader: the dialog for PanelPropertiesDialog::Lpx.
struct PanelPropertiesOpening;
bool OpenLpxPanelProperties(PanelPropertiesOpening& opening, const PanelPropsLinks& links);
