#pragma once
// TfrmUserDetail: the user properties dialog. It edits the current row of the data module's shared
// card-holder table AplCrdUsr in place (or the row its caller inserted): names, card number, PIN, access
// group, department, user and vehicle fields, photo and badge template; New, Next >> and << Previous
// save and move on without closing. Every save is a post of that row, so the data module's triggers keep
// the location's answer table current. It also reads and sets the card's limited-use counter in the
// connected extended panels.
#include "services/DialogReplies.h"
#include "platform/ads/Table.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>

class CardHolderHostServices;
class TNextFldButton;
class TTagUserForm;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmUserDetail : public QDialog {
    Q_OBJECT
public:
    TfrmUserDetail(TTagUserForm& engine, CardHolderHostServices& host, QWidget* parent = nullptr);
    ~TfrmUserDetail() override;

    // ---- Controls ----
    QLabel* lblHeading;
    QGroupBox* grpUserInfo;
    QGroupBox* grpUserFields;
    QGroupBox* grpVehicle;
    QLabel *lblFirstName, *lblMI, *lblLastName, *lblCardNum, *lblAccessGroup, *lblPin;
    QLineEdit *edtFirstName, *edtMI, *edtLastName, *edtCardNum, *edtPin;
    QComboBox* cmbAccessGroup;
    QLabel *lblTitle, *lblEmployee, *lblDept, *lblExt, *lblUser1, *lblUser2, *lblUser3, *lblParking,
        *lblVehicle1, *lblVehicle2;
    QLineEdit *edtTitle, *edtEmployee, *edtDept, *edtExt, *edtUser1, *edtUser2, *edtUser3, *edtParking,
        *edtVehicle1, *edtVehicle2;
    QLabel* imgPhoto;
    QLabel* lblBadgeTemplate;
    QComboBox* cmbBadgeTemplate;
    QPushButton *btnOK, *btnCancel, *btnNew, *btnNext, *btnLast, *btnClear, *btnPrint, *btnLoad, *btnBadge;
    TNextFldButton* NextFldButton1;
    QGroupBox* grpLimitedUse;
    QComboBox* cmbLimUseType;
    QLineEdit* edtLimUseValue;
    QDateEdit* dtLimUseDate;
    QPushButton *btnRefresh, *btnSend;
    // The dialog's own component on CARDUS2.DBF for the number and name checks.
    ads::TAdsTable CardCheck;

    // ---- State ----
    QString Location;
    qint64 LoadedCardNumber = 0;
    QString LoadedFirstName, LoadedLastName, LoadedMI;
    bool ChangesMade = false;
    qint64 AddedCardNumber = 0;
    bool KeepRecord = false;
    bool CancelFocused = false;
    bool NumberTyped = false;
    bool NumberOrGroupChanged = false;
    bool PinChanged = false;
    bool PhotoLoaded = false;

    // ---- Handlers ----
    void FormShow();
    // The card-number check on leaving its edit; false when refused.
    bool edtCardNumExit();
    bool NameCheck();
    void btnOKClick();
    void btnCancelClick();
    void btnNewClick();
    void btnNextClick();
    void btnLastClick();
    void btnLoadClick();
    void btnClearClick();
    void btnBadgeClick();
    // Print: the user-properties sheet of the holder shown.
    void BitBtn1Click();
    void ShowPhoto();
    void FillBadgeTemplates(const QString& wanted);
    // Asks the first connected extended panel for the card's limited-use state; silent: no messages.
    void RequestLimitedUse(bool silent);
    void btnRefreshClick() { RequestLimitedUse(false); }
    void btnSendClick();
    // Card Status report (type 18) while the request is pending.
    void HandleCardStatusReport(const std::uint8_t* message);
    void cmbLimUseTypeChange();
    void dtLimUseDateChange();
    // The picture shown; null while hidden.
    const QImage& ShownPhoto() const { return photo_; }

    // How long a panel may take to acknowledge a limited-use send.
    static constexpr int kLimitedUseAckMs = 3000;
    // The picture box: a larger photo is shrunk to fit, a smaller one is not enlarged.
    static constexpr int kPhotoWidth = 160;
    static constexpr int kPhotoHeight = 200;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void LoadRow();
    void StoreField(QLineEdit* edit);
    void RememberLoaded();
    void ClearFlags();
    void SetCaption();
    bool NamesModified() const;
    void ClearNameModified();
    void FillAccessGroups();
    bool Save(bool asNew);
    bool PostRow();
    void MoveBy(int direction);
    void QueueReminder();
    void SetPhoto(const QImage& image);
    quint16 CardNumberText() const;
    bool EditingRow() const;
    void CancelRow();
    // Edit of the card holder's row; when another workstation is editing it, says so and closes.
    bool EditRow();
    // Shows a refusal, puts the focus back into the edit and clears KeepRecord; always false.
    bool Refuse(QWidget* edit, const QString& text);

    TTagUserForm& engine_;
    CardHolderHostServices& host_;
    bool loading_ = false;
    bool shown_ = false;
    bool namesModified_ = false;
    // A control changed the row since it was loaded (a new row's defaults are no change).
    bool rowEdited_ = false;
    // The record number of the card holder being edited; -1 for a new one not yet stored.
    qint64 ownRecNo_ = -1;
    // The channel of the panel asked for the card's limited-use state.
    int limitedUsePort_ = 0;
    void WaitForCardStatus();
    // Held while a card status request waits for its report.
    DialogReplyRegistry::Registration cardStatusWait_;
    QImage photo_;
};
