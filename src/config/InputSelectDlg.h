#pragma once
// TInputSelectDlg: chooses the function of one panel input (Disabled to User Defined) and, for a
// user-defined input, its message text and its Remote Open and Bell options; on panels behind a gateway
// also whether the input is normally closed. The panel properties dialogs open it per Change click through
// EditInputFunction, which copies an input in and takes it back on OK. It reads and sends nothing.
#include "comm/ReaderIoRecords.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The text a panel shows for an input function: "Lockdown" for code 4 when the panel's lockdown flag is set.
QString InputTypeText(int code, bool lockdown);

class TInputSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInputSelectDlg(QWidget* parent = nullptr);

    int InputType = 0; // the chosen InputType code, set by the caller and by each radio button
    bool LockdownFlag = false;
    bool NormallyClosedChanged = false;

    QGroupBox* GroupBox1;
    QRadioButton* DisabledButton;
    QRadioButton* TamperButton;
    QRadioButton* ArmingButton;
    QRadioButton* DoorMonitorButton;
    QRadioButton* DoorBellButton;
    QRadioButton* InactiveButton;
    QRadioButton* OpenButton;
    QRadioButton* UserDefinedButton;
    QCheckBox* cBoxNormallyClosed;
    QGroupBox* UserDefinedGroupBox;
    QLabel* Label1;
    QLineEdit* MessageEdit; // at most 26 8-bit characters
    QCheckBox* RemoteOpenBox;
    QCheckBox* BellBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The radio button of a code (0-7).
    QRadioButton* TypeButton(int code) const { return typeButtons_[code & 7]; }

    // Prepares the dialog for the members the caller set: the bell caption, the chosen button, the
    // user-defined box; runs when the dialog is shown.
    void FormShow();
    // A radio button's click: code 0-7.
    void SelectType(int code);
    void cBoxNormallyClosedClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QRadioButton*, 8> typeButtons_ {};
};

// One input as the panel properties dialogs hand it to the input dialog.
struct InputFunctionEdit {
    comm::InputSetting Input;
    bool NormallyClosed = false;
    bool ShowNormallyClosed = false; // panels of model 4 and above behind a gateway
    bool ShowBell = true; // the short layout's option (models below 5)
    bool Lockdown = false;
    // Set on OK when the operator clicked the normally-closed box.
    bool NormallyClosedChanged = false;
};

// Edits the input in a new dialog shown modally (by exec when given); takes the choices back only on OK:
// the code, the two options and, for User Defined, the message text; the normally-closed box when shown.
bool EditInputFunction(InputFunctionEdit& edit, QWidget* parent, const std::function<int(QDialog&)>& exec = {});
