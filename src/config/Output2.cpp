/*
 * Builds the door schedule output dialog on top of TOutputDialog, adding a card mode group and an
 * "activate until" group of four radio buttons to the shared parameter grid. Click handlers write
 * straight into Members, and FormShow loads every control back from Members. SelectType decides
 * which groups and buttons each output type shows, and it moves ActivateUntil onto a choice that
 * type offers. The elapsed time field is read into Members.ElapseSeconds by an exit rule when it
 * is left.
 */
#include "config/Output2.h"

#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// These are language string identifiers passed to LoadLangString.
constexpr int DoorBellText = 2405;
constexpr int LockdownText = 4768;
constexpr int MainRelayActivateText = 4005;
constexpr int InputRestoreText = 4006;
constexpr int UserDefinedInputText = 4007;
constexpr int CardModeOptionsText = 4008;
constexpr int ActivateUntilText = 4009;
constexpr int MainRelayOffText = 4010;
constexpr int MinutesSecondsText = 3610;
// Their values 0 to 3 are stored in Members.ActivateUntil and index the button array in
// SelectActivateUntil.
enum Until { ValidCard, UserDefinedInput, ElapsedTime, InputRestore };
}

TfrmOutput2::TfrmOutput2(QWidget* parent)
    : TOutputDialog("Door Schedule", parent)
{
    setObjectName("frmOutput2");
    // The Door Bell caption is plain text here; FormShow replaces it with a language string.
    AddTypeButtons({ { "btnDisabled", LoadLangString(2401) }, { "btnInput2Follow", LoadLangString(3602) },
        { "btnDoorMonAlrm", LoadLangString(3603) }, { "btnDoorForcedAlrm", LoadLangString(3604) },
        { "btnCardRange", LoadLangString(3605) }, { "btnErrorAlrm", LoadLangString(3606) },
        { "btnSeriuosAlarm", LoadLangString(3607) }, { "btnTimeZone", LoadLangString(157) },
        { "btnInput1Follow", LoadLangString(4000) }, { "btnDoorHeld", LoadLangString(4001) },
        { "btnEmergencyExit", LoadLangString(4002) }, { "btnTamper", LoadLangString(4003) },
        { "btnDoorBell", "Door Bell" }, { "btnAlarmShunt", LoadLangString(4004) } });

    // The card mode and the card range sit in their own group with Main Relay Activate.
    grpCardModeOptions = new QGroupBox(LoadLangString(CardModeOptionsText), grpParameters);
    grpCardModeOptions->setObjectName("grpCardModeOptions");
    auto* cardGrid = new QGridLayout(grpCardModeOptions);
    chkBxMainRelayActivate = new QCheckBox(LoadLangString(MainRelayActivateText), grpCardModeOptions);
    chkBxMainRelayActivate->setObjectName("chkBxMainRelayActivate");
    cardGrid->addWidget(chkBxMainRelayActivate, 0, 0, 1, 2);
    // btnTimed, btnToggle and the card range fields come from TOutputDialog and are placed in this
    // group's grid.
    cardGrid->addWidget(btnTimed, 1, 0);
    cardGrid->addWidget(btnToggle, 1, 1);
    cardGrid->addWidget(lblCardStart, 2, 0);
    cardGrid->addWidget(CardStartEdit, 2, 1);
    cardGrid->addWidget(lblCardEnd, 3, 0);
    cardGrid->addWidget(CardEndEdit, 3, 1);
    parameters_->addWidget(grpCardModeOptions, 1, 0, 3, 3);

    grpActivateUntil = new QGroupBox(LoadLangString(ActivateUntilText), grpParameters);
    grpActivateUntil->setObjectName("grpActivateUntil");
    auto* untilGrid = new QGridLayout(grpActivateUntil);
    auto radio = [this](const QString& caption, const char* name) {
        auto* button = new QRadioButton(caption, grpActivateUntil);
        button->setObjectName(name);
        return button;
    };
    btnValidCard = radio("Valid Card", "btnValidCard");
    btnUserDefinedInput = radio(LoadLangString(UserDefinedInputText), "btnUserDefinedInput");
    btnElapsedTime = radio("Elapsed Time", "btnElapsedTime");
    btnInputRestore = radio(LoadLangString(InputRestoreText), "btnInputRestore");
    edtElapseTime = new QLineEdit("00:00", grpActivateUntil);
    edtElapseTime->setObjectName("edtElapseTime");
    edtElapseTime->setInputMask("09:99;_");
    edtElapseTime->setAccessibleName("Elapsed Time");
    lblElapseUnit = new QLabel(LoadLangString(MinutesSecondsText), grpActivateUntil);
    untilGrid->addWidget(btnValidCard, 0, 0);
    untilGrid->addWidget(btnUserDefinedInput, 1, 0);
    untilGrid->addWidget(btnElapsedTime, 2, 0);
    untilGrid->addWidget(edtElapseTime, 2, 1);
    untilGrid->addWidget(lblElapseUnit, 2, 2);
    untilGrid->addWidget(btnInputRestore, 3, 0);
    parameters_->addWidget(grpActivateUntil, 7, 0, 1, 3);

    const std::pair<QRadioButton*, int> untilButtons[] = { { btnValidCard, ValidCard },
        { btnUserDefinedInput, UserDefinedInput }, { btnElapsedTime, ElapsedTime }, { btnInputRestore, InputRestore } };
    for (const auto& [button, choice] : untilButtons)
        connect(button, &QRadioButton::clicked, this, [this, choice = choice] { SelectActivateUntil(choice); });
    connect(chkBxMainRelayActivate, &QCheckBox::clicked, this,
        [this](bool checked) { Members.MainRelayActivate = checked ? 1 : 0; });
    connect(btnTimed, &QRadioButton::clicked, this, [this] {
        Members.CardMode = 1;
        ShowExpiration(true);
    });
    connect(btnToggle, &QRadioButton::clicked, this, [this] {
        Members.CardMode = 0;
        ShowExpiration(false);
    });
    // Leaving the elapsed time field runs edtElapseTimeExit, whose result goes back to the exit
    // rule.
    AddExitRule(edtElapseTime, [this] { return edtElapseTimeExit(); });
}

void TfrmOutput2::FormShow()
{
    // LockdownLabel switches the Door Bell button between the lockdown and door bell captions
    // before the base FormShow runs.
    TypeButton(OutputType::DoorBell)->setText(LoadLangString(Members.LockdownLabel ? LockdownText : DoorBellText));
    TOutputDialog::FormShow();
    (Members.CardMode & 1 ? btnTimed : btnToggle)->setChecked(true);
    edtElapseTime->setText(TimeText(Members.ElapseSeconds));
    chkBxMainRelayActivate->setChecked(Members.MainRelayActivate != 0);
    // Stored values past ElapsedTime show as InputRestore; for example, 7 selects InputRestore and
    // stores 3.
    SelectActivateUntil(Members.ActivateUntil <= ElapsedTime ? int(Members.ActivateUntil) : int(InputRestore));
    // Codes above LastTypeCode() are clamped. SelectType runs last so it can move ActivateUntil to
    // a choice the type allows.
    SelectType(qMin<int>(Members.OutputTypeCode, LastTypeCode()));
}

void TfrmOutput2::SelectActivateUntil(int choice)
{
    // choice must be 0 to 3 because it indexes buttons directly, and only ElapsedTime enables the
    // time field.
    Members.ActivateUntil = static_cast<std::uint8_t>(choice);
    QRadioButton* const buttons[] = { btnValidCard, btnUserDefinedInput, btnElapsedTime, btnInputRestore };
    buttons[choice]->setChecked(true);
    edtElapseTime->setEnabled(choice == ElapsedTime);
}

bool TfrmOutput2::edtElapseTimeExit()
{
    return ReadTimeField(edtElapseTime, Members.ElapseSeconds);
}

void TfrmOutput2::ShowCardRange(bool shown)
{
    grpCardModeOptions->setVisible(shown);
}

void TfrmOutput2::ShowActivateUntil(bool validCard, bool userInput, bool inputRestore)
{
    // The Elapsed Time button is never hidden here; only the other three are switched.
    grpActivateUntil->setVisible(true);
    btnValidCard->setVisible(validCard);
    btnUserDefinedInput->setVisible(userInput);
    btnInputRestore->setVisible(inputRestore);
}

void TfrmOutput2::SelectType(int code)
{
    Members.OutputTypeCode = static_cast<std::uint8_t>(code);
    // Each call starts with everything hidden and the default captions, so nothing from the
    // previous type lingers.
    HideParameters();
    grpActivateUntil->setVisible(false);
    btnInputRestore->setVisible(false);
    btnInputRestore->setText(LoadLangString(InputRestoreText));
    btnUserDefinedInput->setText(LoadLangString(UserDefinedInputText));
    switch (code) {
    case OutputType::Disabled:
        grpParameters->setEnabled(false);
        break;
    case OutputType::Input2Follow:
    case OutputType::Input1Follow:
        // The other input is the user defined one.
        ShowActivateUntil(true, true, true);
        // Input 2 Follow names the other input as 1, and Input 1 Follow names it as 2.
        btnUserDefinedInput->setText(
            LoadLangString(UserDefinedInputText) + (code == OutputType::Input2Follow ? " 1" : " 2"));
        break;
    // Door monitor and door held also show expiration, then share the alarm layout below. That
    // layout offers no InputRestore, so a stored InputRestore falls back to ValidCard.
    case OutputType::DoorMonitorAlarm:
    case OutputType::DoorHeldOpen:
        ShowExpiration(true);
        [[fallthrough]];
    case OutputType::DoorForcedAlarm:
    case OutputType::EmergencyExitAlarm:
    case OutputType::TamperAlarm:
        ShowActivateUntil(true, true, false);
        if (Members.ActivateUntil == InputRestore)
            SelectActivateUntil(ValidCard);
        break;
    case OutputType::CardRange:
        SelectActivateUntil(ValidCard);
        ShowCardRange(true);
        // Expiration is shown only in timed mode, which is bit 0 of CardMode.
        ShowExpiration(Members.CardMode & 1);
        break;
    case OutputType::ErrorAlarm:
        SelectActivateUntil(ValidCard);
        ShowErrors(true);
        break;
    case OutputType::SeriousAlarm:
        SelectActivateUntil(ValidCard);
        grpParameters->setEnabled(false);
        break;
    case OutputType::TimeZone:
        SelectActivateUntil(ValidCard);
        ShowZones(true);
        break;
    default: // Door Bell (or Lockdown) and Alarm Shunt
        ShowActivateUntil(false, false, true);
        // Only Input Restore and Elapsed Time are offered here, so ValidCard or UserDefinedInput
        // becomes InputRestore.
        if (Members.ActivateUntil == ValidCard || Members.ActivateUntil == UserDefinedInput)
            SelectActivateUntil(InputRestore);
        // For Alarm Shunt the restore button carries the main relay off caption.
        if (code == OutputType::AlarmShunt)
            btnInputRestore->setText(LoadLangString(MainRelayOffText));
        break;
    }
    TypeButton(code)->setChecked(true);
}
