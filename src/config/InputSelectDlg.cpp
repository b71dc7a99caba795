/*
 * Builds a modal dialog that picks one of eight input function codes with radio buttons, plus a
 * user-defined message and two options, and carries one input setting in and out through
 * EditInputFunction. The caller sets InputType and LockdownFlag first, and FormShow turns them
 * into the checked button, the bell caption and the state of the user-defined box. FormShow runs
 * from showEvent and is also called directly by EditInputFunction. Each radio click goes through
 * SelectType, which stores the code back in InputType. On OK, EditInputFunction copies the members
 * and widgets into the edit record; on any other result it leaves the record untouched.
 */
#include "config/InputSelectDlg.h"

#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 3808;
constexpr int SelectTypeText = 2400;
constexpr int FirstButtonText = 2401; // to 2408 User Defined
constexpr int LockdownButtonText = 4768;
constexpr int UserDefinedText = 2409;
constexpr int BellText = 2410;
constexpr int MessageText = 2411;
constexpr int OkText = 1650;
constexpr int CancelText = 1651;
constexpr int FirstInputText = 1240; // to 1247
constexpr int LockdownInputText = 1248;
constexpr int RemoteOpenText = 2407;
constexpr int DoorBellCode = 4;

} // namespace

// Adds the code's low three bits to the first input text, so code 9 reads the same string as code
// 1. Only code 4 with lockdown set takes the separate lockdown string.
QString InputTypeText(int code, bool lockdown)
{
    if (code == DoorBellCode && lockdown)
        return LoadLangString(LockdownInputText);
    return LoadLangString(FirstInputText + (code & 7));
}

TInputSelectDlg::TInputSelectDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("InputSelectDlg");
    setWindowTitle(LoadLangString(CaptionText));
    auto* column = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(LoadLangString(SelectTypeText) + ":", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* types = new QVBoxLayout(GroupBox1);
    const char* names[] = { "DisabledButton", "TamperButton", "ArmingButton", "DoorMonitorButton", "DoorBellButton",
        "InactiveButton", "OpenButton", "UserDefinedButton" };
    // The loop index is at once the code, the index into names and the slot in typeButtons_, so
    // names must stay in code order. Each lambda captures its own code for SelectType.
    for (int code = 0; code < 8; ++code) {
        auto* button = new QRadioButton(LoadLangString(FirstButtonText + code), GroupBox1);
        button->setObjectName(names[code]);
        types->addWidget(button);
        typeButtons_[code] = button;
        connect(button, &QRadioButton::clicked, this, [this, code] { SelectType(code); });
    }
    // The named members point to the same buttons as the array, so either can be used to reach a
    // code's button.
    DisabledButton = typeButtons_[0];
    TamperButton = typeButtons_[1];
    ArmingButton = typeButtons_[2];
    DoorMonitorButton = typeButtons_[3];
    DoorBellButton = typeButtons_[4];
    InactiveButton = typeButtons_[5];
    OpenButton = typeButtons_[6];
    UserDefinedButton = typeButtons_[7];
    // This default holds only until FormShow checks the button for the caller's InputType.
    DisabledButton->setChecked(true);
    column->addWidget(GroupBox1);

    // The box stays hidden until EditInputFunction shows it. A click only sets
    // NormallyClosedChanged; the checked state itself is read after OK.
    cBoxNormallyClosed = new QCheckBox(QStringLiteral("Change Input State (Normally Closed)"), this);
    cBoxNormallyClosed->setObjectName("cBoxNormallyClosed");
    cBoxNormallyClosed->setVisible(false);
    connect(cBoxNormallyClosed, &QCheckBox::clicked, this, [this] { cBoxNormallyClosedClick(); });
    column->addWidget(cBoxNormallyClosed);

    UserDefinedGroupBox = new QGroupBox(LoadLangString(UserDefinedText) + ":", this);
    UserDefinedGroupBox->setObjectName("UserDefinedGroupBox");
    UserDefinedGroupBox->setEnabled(false);
    auto* user = new QVBoxLayout(UserDefinedGroupBox);
    auto* message = new QHBoxLayout;
    Label1 = new QLabel(LoadLangString(MessageText) + ": ", UserDefinedGroupBox);
    Label1->setObjectName("Label1");
    message->addWidget(Label1);
    MessageEdit = new QLineEdit(UserDefinedGroupBox);
    MessageEdit->setObjectName("MessageEdit");
    MessageEdit->setMaxLength(comm::InputMessageChars);
    // The panel keeps 8-bit text: printable characters of Latin-1 only.
    MessageEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*")), MessageEdit));
    message->addWidget(MessageEdit);
    user->addLayout(message);
    RemoteOpenBox = new QCheckBox(LoadLangString(RemoteOpenText), UserDefinedGroupBox);
    RemoteOpenBox->setObjectName("RemoteOpenBox");
    user->addWidget(RemoteOpenBox);
    BellBox = new QCheckBox(LoadLangString(BellText), UserDefinedGroupBox);
    BellBox->setObjectName("BellBox");
    user->addWidget(BellBox);
    column->addWidget(UserDefinedGroupBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(LoadLangString(OkText), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(LoadLangString(CancelText), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A fixed size constraint makes the dialog shrink or grow to fit its content whenever
    // SelectType hides or shows the user-defined box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    LockdownFlag = false;
}

void TInputSelectDlg::showEvent(QShowEvent* event)
{
    // FormShow runs again here after EditInputFunction's own call; clearing NormallyClosedChanged
    // then is harmless because no click can have happened yet.
    QDialog::showEvent(event);
    FormShow();
}

void TInputSelectDlg::FormShow()
{
    DoorBellButton->setText(LoadLangString(LockdownFlag ? LockdownButtonText : FirstButtonText + DoorBellCode));
    // Codes outside 0-6 fall to comm::InputType::UserDefined, which must be one of the eight
    // button indexes. For example, InputType 12 checks that button, and SelectType then stores
    // UserDefined back into InputType.
    const int code = InputType >= 0 && InputType <= 6 ? InputType : comm::InputType::UserDefined;
    typeButtons_[code]->setChecked(true);
    SelectType(code);
    // Cleared so that only a click made while this showing is open counts as a change.
    NormallyClosedChanged = false;
}

void TInputSelectDlg::SelectType(int code)
{
    InputType = code;
    const bool user = code == comm::InputType::UserDefined;
    // For other types the box and its children are hidden and disabled, but their values are kept,
    // so switching back to User Defined restores the message and options.
    UserDefinedGroupBox->setVisible(user);
    UserDefinedGroupBox->setEnabled(user);
    RemoteOpenBox->setEnabled(user);
    BellBox->setEnabled(user);
    MessageEdit->setEnabled(user);
    if (user)
        RemoteOpenBox->setText(LoadLangString(RemoteOpenText));
}

void TInputSelectDlg::cBoxNormallyClosedClick()
{
    NormallyClosedChanged = true;
}

bool EditInputFunction(InputFunctionEdit& edit, QWidget* parent, const std::function<int(QDialog&)>& exec)
{
    TInputSelectDlg dialog(parent);
    dialog.RemoteOpenBox->setChecked(edit.Input.remoteOpen);
    dialog.BellBox->setChecked(edit.Input.bell);
    // The stored bytes are decoded as Latin-1, which matches the validator's character range and
    // the toLatin1 used on the way back.
    dialog.MessageEdit->setText(QString::fromLatin1(edit.Input.text.data(), qsizetype(edit.Input.text.size())));
    dialog.InputType = edit.Input.code;
    dialog.LockdownFlag = edit.Lockdown;
    dialog.cBoxNormallyClosed->setVisible(edit.ShowNormallyClosed);
    // The box is checked only when it is shown, so a hidden box never carries a state back.
    dialog.cBoxNormallyClosed->setChecked(edit.ShowNormallyClosed && edit.NormallyClosed);
    dialog.BellBox->setVisible(edit.ShowBell);
    // Called before exec, so the widgets reflect the input whether or not exec actually shows the
    // dialog.
    dialog.FormShow();
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    edit.Input.code = static_cast<std::uint8_t>(dialog.InputType);
    // The message is taken only for User Defined; for other types the record keeps its previous
    // text.
    if (dialog.InputType == comm::InputType::UserDefined)
        edit.Input.text = dialog.MessageEdit->text().toLatin1().toStdString();
    // The options are read for every type. For other types the boxes are disabled and still hold
    // the values loaded above, so they come back unchanged.
    edit.Input.remoteOpen = dialog.RemoteOpenBox->isChecked();
    edit.Input.bell = dialog.BellBox->isChecked();
    edit.NormallyClosedChanged = dialog.NormallyClosedChanged;
    // NormallyClosed is written only when the box was shown; otherwise the caller's value stays.
    if (edit.ShowNormallyClosed)
        edit.NormallyClosed = dialog.cBoxNormallyClosed->isChecked();
    return true;
}
