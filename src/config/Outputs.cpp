/*
 * Builds the older dialog on the shared base with eight type buttons, coded 0 to 7 in the order
 * given. SelectType records the code in Members, hides all parameter rows, then shows only the
 * rows that type uses. For types with no rows it disables the parameter box.
 */
#include "config/Outputs.h"

#include "texts/LangStrings.h"

#include <QGroupBox>
#include <QRadioButton>

TfrmOutput::TfrmOutput(QWidget* parent)
    : TOutputDialog("Door", parent)
{
    setObjectName("frmOutput");
    // The button order fixes the codes: the eighth button is code 7, OutputType::TimeZone.
    AddTypeButtons({ { "btnDisabled", LoadLangString(2401) }, { "btnInputFollow", LoadLangString(3602) },
        { "btnDoorMonAlrm", LoadLangString(3603) }, { "btnDoorForcedAlrm", LoadLangString(3604) },
        { "btnCardRange", LoadLangString(3605) }, { "btnErrorAlrm", LoadLangString(3606) },
        { "btnSeriuosAlarm", LoadLangString(3607) }, { "btnTimeZone", LoadLangString(157) } });
    // The card mode buttons only choose the mode here; the expiration time stays shown.
    connect(btnTimed, &QRadioButton::clicked, this, [this] { Members.CardMode = 1; });
    connect(btnToggle, &QRadioButton::clicked, this, [this] { Members.CardMode = 0; });
}

void TfrmOutput::FormShow()
{
    TOutputDialog::FormShow();
    // A stored code above 7 is shown as 7, and SelectType also rewrites it to 7 in Members.
    SelectType(qMin<int>(Members.OutputTypeCode, LastTypeCode()));
}

void TfrmOutput::SelectType(int code)
{
    Members.OutputTypeCode = static_cast<std::uint8_t>(code);
    HideParameters();
    switch (code) {
    case OutputType::DoorMonitorAlarm:
        ShowExpiration(true);
        break;
    case OutputType::CardRange:
        ShowCardRange(true);
        ShowExpiration(true);
        break;
    case OutputType::ErrorAlarm:
        ShowErrors(true);
        break;
    case OutputType::TimeZone:
        ShowZones(true);
        break;
    default:
        // Codes 0, 1, 3 and 6 land here and get no visible parameters.
        grpParameters->setEnabled(false);
        break;
    }
    // SelectType is called from FormShow as well as from clicks, so the button is checked
    // explicitly.
    TypeButton(code)->setChecked(true);
}
