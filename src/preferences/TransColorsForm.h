#pragma once
// The preferences dialog TTransColorsForm (TransColorsForm): made once at start-up and shown modally by
// the main window. It edits the main window's preference members in memory (the window writes them at
// its close); the dealer details, "appStyle" and the daily card send it writes itself. Its three colour
// edits and its daily-send box and time are live values that other parts read while the program runs.
// OK and Apply copy the pages to the members, Cancel (also the window's close box and Escape) puts back
// what the show found.
#include "services/Preferences.h"
#include "services/PreferencesDialogServices.h"

#include <QDialog>
#include <QTime>
#include <array>
#include <functional>

class PreferencesHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class TColourEdit;
class TLauncher;

class TTransColorsForm final : public QDialog, public PreferencesDialogServices {
    Q_OBJECT
public:
    // The door-state list's entries in list order: the member style each one edits.
    static const std::array<DoorState, DoorStateCount> DoorStateOfEntry;

    explicit TTransColorsForm(PreferencesHost& host, QWidget* parent = nullptr);
    ~TTransColorsForm() override;

    // ---- What the rest of the program reads and sets (PreferencesDialogServices) ----
    bool AutoSendEnabled() const override;
    QTime AutoSendTime() const override;
    void SetAutoSend(bool enabled, const QTime& time) override;
    void ResetVideoLinks() override;
    void SetVideoClipSettings(bool autoConnect, int secondsBefore, int secondsAfter) override;
    void SetTransactionColours(int alert, int valid, int info) override;
    std::optional<TransactionColourValues> TransactionColours() const override;
    void EnableCloudSetup(bool enabled) override;
    bool ShowPreferencesDialog() override;
    void SelectTransactionColoursPage() override;

    // The Video page's part, which the video features fill in: each hook runs at its step of the show,
    // OK, Apply, Cancel and page change.
    struct VideoPageHooks {
        std::function<void()> TakeSnapshot, Show, Ok, Apply, Cancel;
        std::function<void(bool active)> PageActive;
    };
    VideoPageHooks Video;
    // The DVR-type handler: the video part runs it; it marks the DVR type handled for OK.
    void DvrTypeHandled();
    bool DvrHandled = false;
    // The clip settings the main window's first show hands over, for the Video page.
    bool VideoAutoConnect = false;
    int VideoSecondsBefore = 10;
    int VideoSecondsAfter = 10;

    // How the dialog runs modally; tests answer it instead.
    std::function<int(QDialog&)> ExecDialog;

    // ---- Frame ----
    QTabWidget* RzPageControl1;
    QPushButton* OKButton;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;
    QWidget* TransColorsSheet;
    QWidget* UserStringsSheet;
    QWidget* SheetSettings;
    QWidget* sheetDealerInfo;
    QWidget* sheetAutomate;
    QWidget* sheetVideo;
    QWidget* tsStateSettings;
    QWidget* tsMobile;

    // ---- Transaction Colors ----
    TColourEdit* AlertMemo;
    TColourEdit* ValidMemo;
    TColourEdit* InfoMemo;
    QCheckBox* chkBxInvBold;
    QCheckBox* chkBxInvItalic;
    QCheckBox* chkBxUseBold;
    QCheckBox* chkBxUseItalic;
    QCheckBox* chkBxSysBold;
    QCheckBox* chkBxSysItalic;
    QComboBox* cmboBoxSelStyle;
    QPushButton* DefButton;

    // ---- User Field Labels, in the order of UserField ----
    std::array<QLineEdit*, UserFieldCount> LabelEdits {};
    QPushButton* Button1;

    // ---- Settings ----
    QRadioButton* btnNever;
    QRadioButton* btnEvery1Minute;
    QRadioButton* btnEvery5Minutes;
    QRadioButton* btnEvery10Minutes;
    QRadioButton* btnEvery30Minutes;
    QRadioButton* btnEvery1Hour;
    QCheckBox* CheckBoxAskBackup;
    QCheckBox* chkBxShowDebug;
    QCheckBox* chkBxLogoutOnSend;
    QCheckBox* checkBoxAskFlash;
    QCheckBox* checkBoxAskRouting;
    QCheckBox* rzChkBxSkipTimeStamp;
    QCheckBox* checkBoxShading;
    QCheckBox* chkBxShowTransView;
    QCheckBox* RzChkBxTurnOnPIN;
    QCheckBox* cBoxShowWarningsReminders;
    QPushButton* RzButton1;

    // ---- Dealer Info ----
    QLineEdit* edtDealerName;
    QLineEdit* edtDlrAddress;
    QLineEdit* edtDlrPhone;
    QLineEdit* edtDlrFAX;
    QLineEdit* edtDlrEmail;
    QLineEdit* edtDlrWeb;

    // ---- Automate ----
    QGroupBox* rzGrpBoxCardSend;
    QCheckBox* cBoxAutoTS;
    QTimeEdit* RzDateTimeEdit1;
    QGroupBox* rzGrpBxNotify;
    QCheckBox* rzChkBxTurnOnEmail;
    QLineEdit* rzEdtSubject;
    QLineEdit* rzEdtEmailRecipient;
    QLineEdit* rzEdtEmailCC;
    QPushButton* btnTestEmail;

    // ---- Door Status ----
    QComboBox* cBoxDoorState;
    TColourEdit* colEdtDoorState;
    QCheckBox* cBoxDoorStateBold;
    QCheckBox* cBoxDoorStateItalic;
    QCheckBox* cBoxDoorStateOn;
    QPushButton* RzButton2;
    // The styles the page edits, indexed like the members (DoorState).
    std::array<DoorStateStyle, DoorStateCount> DoorStateWorkingCopy = TPreferences::DefaultDoorStateStyles();

    // ---- Mobile ----
    QGroupBox* bboxCloudStatus;
    QCheckBox* cBoxEnableMobileAccess;
    QLineEdit* edtMobileeMail;
    QLineEdit* edtMobileAccessPassword;
    QPushButton* btnConnectToQVCloud;
    QPushButton* btnCloudSetup;
    QLabel* RzURLLabel1;
    QPushButton* Button3;
    QProgressBar* ActivityIndicator1;
    TLauncher* RzLauncher1;

    // ---- Handlers ----
    void FormShow();
    void OKButtonClick();
    void ApplyButtonClick();
    void CancelButtonClick();
    void DefButtonClick();
    void Button1Click();
    void RzButton1Click();
    // A Check Readers button was selected: its interval goes to "Check Interval" at once.
    void CheckIntervalClick(int minutes);
    void RzPageControl1Change();
    void cmboBoxSelStyleChange();

    void cBoxAutoTSClick();
    void RzDateTimeEdit1Change();
    void btnTestEmailClick();

    void cBoxDoorStateChange();
    void colEdtDoorStateChange();
    void cBoxDoorStateBoldClick();
    void cBoxDoorStateItalicClick();
    void RzButton2Click();
    void cBoxDoorStateOnMouseUp();

    void cBoxEnableMobileAccessClick();
    void btnConnectToQVCloudClick();
    void btnCloudSetupClick();
    void Button3Click();
    void RzURLLabel1Click();

    // Cancel; also the close box and Escape end the dialog this way.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What Cancel puts back: the show-time values of the members the dialog changes before OK.
    struct Snapshot {
        TransactionColourValues Colours;
        std::array<QString, UserFieldCount> UserFieldCaptions;
        QString DvrType;
        int CheckInterval = 30;
        bool DontAskBackup = false, DontFlashTaskBar = false, ShowNetMessages = false, LogoutOnCardSend = true;
        bool EmailNotifyOn = false, SkipTimeStampCheck = false, TurnOffShading = false;
        bool TransInvBold = false, TransInvItalic = false, TransUseBold = false, TransUseItalic = false;
        bool TransSysBold = false, TransSysItalic = false;
    };

    void BuildTransactionColoursPage();
    void BuildUserLabelsPage();
    void BuildSettingsPage();
    void BuildDealerPage();
    void BuildAutomatePage();
    void BuildDoorStatusPage();
    void BuildMobilePage();
    void FillStyleList();

    TPreferences& Prefs();
    void TakeSnapshot();
    void SelectCheckInterval(int minutes);
    // OK and Apply steps.
    void CopyLabelsAndSwitches();
    void CopyMembers();
    void WriteDealerValues();
    void WriteDailySend();
    void CopyDoorStyles();
    void ShowDoorStatusButton();
    void ShowDoorStateStyle();
    void ShowMobileValues();
    void SetCloudStatus(const QString& text);
    bool RunCloudSetup();

    PreferencesHost& host_;
    Snapshot snapshot_;
    QRadioButton* IntervalButton(int minutes) const;
    bool showing_ = false;
    bool styleListFilled_ = false;
};
