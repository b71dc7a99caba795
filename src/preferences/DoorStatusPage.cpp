// The preferences dialog's Door Status page: the door-state styles of the site list, edited on a
// working copy that OK and Apply hand to the main window, and the door-status feature switch.
#include "preferences/DoorStatusButtonRule.h"
#include "preferences/ColourEdit.h"
#include "preferences/TransColorsForm.h"

#include "data/DataModule.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/PreferencesHost.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/Named.h"
#include "platform/ads/Query.h"
#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {
// The list's texts in list order.
constexpr int DoorStateEntryTexts[DoorStateCount]
    = { 4751, 4750, 1206, 1073, 1072, 1207, 1208, 1209, 1210, 1211, 1213, 4762, 4763, 4764 };

// Shown by cBoxDoorStateOnMouseUp each time a click leaves the feature box checked.
const char* const FirmwareNotice
    = "This feature requires QV-LPXE v3.11 or QV-KELD(Zelt.16) v1.04 firmware of higher.";

// LD_ENBL of the named location; false when there is no such location.
bool LockdownEnabled(const QString& location)
{
    // With no data module or no name there is nothing to query, so lockdown counts as off.
    if (!DM || location.isEmpty())
        return false;
    ads::TAdsQuery query(DM->TalvexConnection, "SELECT LD_ENBL FROM LOCATIONS WHERE LOCATION = ?");
    query.SetParams({ location });
    query.Open();
    // No matching row reads as false; only the first row is examined.
    const bool enabled = !query.Eof() && query.FieldByName("LD_ENBL").AsBool();
    query.Close();
    return enabled;
}
} // namespace

// "Valid Card" is kept in the values that earlier versions reserved for a remote open and never edited.
const std::array<DoorState, DoorStateCount> TTransColorsForm::DoorStateOfEntry = { dsOpen, dsRemoteOpen, dsREX,
    dsHeldOpen, dsForcedOpen, dsActive, dsInactiveUnl, dsInactiveInp, dsInactiveLock, dsFAC, dsScheduleOpen,
    dsLockdownL1, dsLockdownL2, dsLockdownL3 };

DoorStatusButtonLook DoorStatusButtonRule(bool locationConnected, bool featureOn, bool lockdownEnabled)
{
    // The button's command acts only on a connected location.
    DoorStatusButtonLook look;
    // Connected with the feature on: the button and the spacer show. Not connected: both hide.
    // Connected with the feature off: the button hides, and the spacer hides too when lockdown is
    // off; with lockdown on, Spacer stays empty so the caller leaves the spacer alone.
    look.Button = locationConnected && featureOn;
    if (look.Button)
        look.Spacer = true;
    else if (!locationConnected || !lockdownEnabled)
        look.Spacer = false;
    return look;
}

void TTransColorsForm::BuildDoorStatusPage()
{
    cBoxDoorState = Named(new QComboBox, "cBoxDoorState");
    cBoxDoorState->setEditable(false);
    // Items are added in DoorStateEntryTexts order, so a combo-box index is also an index into
    // DoorStateOfEntry.
    for (int id : DoorStateEntryTexts)
        cBoxDoorState->addItem(LoadLangString(id));
    // TColourEdit sets its own object name from its argument, so it is not passed through Named.
    colEdtDoorState = new TColourEdit("colEdtDoorState");
    colEdtDoorState->setToolTip(LoadLangString(4776));
    colEdtDoorState->setAccessibleName(LoadLangString(4776));
    cBoxDoorStateBold = Named(new QCheckBox(LoadLangString(4774)), "cBoxDoorStateBold");
    cBoxDoorStateItalic = Named(new QCheckBox(LoadLangString(4775)), "cBoxDoorStateItalic");
    cBoxDoorStateOn = Named(new QCheckBox(LoadLangString(4771)), "cBoxDoorStateOn");
    RzButton2 = Named(new QPushButton(LoadLangString(4770)), "RzButton2");

    auto* group = Named(new QGroupBox(LoadLangString(4773)), "GroupBox1");
    auto* grid = new QGridLayout(group);
    grid->addWidget(Named(new QLabel(LoadLangString(4765)), "RzLabel1"), 0, 0);
    grid->addWidget(cBoxDoorState, 0, 1);
    grid->addWidget(colEdtDoorState, 0, 2);
    grid->addWidget(cBoxDoorStateBold, 1, 1);
    grid->addWidget(cBoxDoorStateItalic, 1, 2);
    grid->addWidget(cBoxDoorStateOn, 2, 0, 1, 3);
    auto* layout = new QVBoxLayout(tsStateSettings);
    layout->addWidget(group);
    layout->addStretch();
    layout->addWidget(RzButton2, 0, Qt::AlignRight);

    connect(cBoxDoorState, &QComboBox::currentIndexChanged, this, &TTransColorsForm::cBoxDoorStateChange);
    connect(colEdtDoorState, &TColourEdit::Changed, this, &TTransColorsForm::colEdtDoorStateChange);
    connect(cBoxDoorStateBold, &QCheckBox::clicked, this, &TTransColorsForm::cBoxDoorStateBoldClick);
    connect(cBoxDoorStateItalic, &QCheckBox::clicked, this, &TTransColorsForm::cBoxDoorStateItalicClick);
    connect(RzButton2, &QPushButton::clicked, this, &TTransColorsForm::RzButton2Click);
    // Release events on the feature box pass through eventFilter below.
    cBoxDoorStateOn->installEventFilter(this);
    // Fills the editors for the entry now selected, from the working copy as it stands.
    ShowDoorStateStyle();
}

bool TTransColorsForm::eventFilter(QObject* watched, QEvent* event)
{
    // The firmware notice follows a mouse release over the feature box, after the box has taken the click.
    if (watched == cBoxDoorStateOn && event->type() == QEvent::MouseButtonRelease) {
        // The base filter runs first and its answer is returned, so the box still receives the
        // release and toggles. The queued call runs after that, so it sees the new checked state.
        const bool handled = QDialog::eventFilter(watched, event);
        QMetaObject::invokeMethod(this, &TTransColorsForm::cBoxDoorStateOnMouseUp, Qt::QueuedConnection);
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

void TTransColorsForm::ShowDoorStateStyle()
{
    const int entry = cBoxDoorState->currentIndex();
    // An index of -1 (an empty combo box or no selection) shows nothing.
    if (entry < 0 || entry >= DoorStateCount)
        return;
    const DoorStateStyle& style = DoorStateWorkingCopy[DoorStateOfEntry[entry]];
    // Changed is blocked so that showing a stored style does not call colEdtDoorStateChange and
    // count as an edit.
    const QSignalBlocker blockColour(colEdtDoorState);
    colEdtDoorState->SetValue(style.Color);
    cBoxDoorStateBold->setChecked(style.Bold);
    cBoxDoorStateItalic->setChecked(style.Italic);
}

void TTransColorsForm::cBoxDoorStateChange()
{
    ShowDoorStateStyle();
}

void TTransColorsForm::colEdtDoorStateChange()
{
    const int entry = cBoxDoorState->currentIndex();
    // Each editor writes only the style of the state the combo box shows, and only into the
    // working copy; the preferences see it in CopyDoorStyles.
    if (entry >= 0 && entry < DoorStateCount)
        DoorStateWorkingCopy[DoorStateOfEntry[entry]].Color = colEdtDoorState->Value();
}

void TTransColorsForm::cBoxDoorStateBoldClick()
{
    const int entry = cBoxDoorState->currentIndex();
    if (entry >= 0 && entry < DoorStateCount)
        DoorStateWorkingCopy[DoorStateOfEntry[entry]].Bold = cBoxDoorStateBold->isChecked();
}

void TTransColorsForm::cBoxDoorStateItalicClick()
{
    const int entry = cBoxDoorState->currentIndex();
    if (entry >= 0 && entry < DoorStateCount)
        DoorStateWorkingCopy[DoorStateOfEntry[entry]].Italic = cBoxDoorStateItalic->isChecked();
}

void TTransColorsForm::RzButton2Click()
{
    // Only the working copy is reset; the stored styles change when CopyDoorStyles runs.
    DoorStateWorkingCopy = TPreferences::DefaultDoorStateStyles();
    ShowDoorStateStyle();
}

void TTransColorsForm::cBoxDoorStateOnMouseUp()
{
    // This runs after the release has been handled, so a click that unchecks the box shows
    // nothing.
    if (cBoxDoorStateOn->isChecked())
        vcl::MessageDlg(FirmwareNotice, vcl::MsgKind::Information, vcl::mbOK, this);
}

void TTransColorsForm::CopyDoorStyles()
{
    TPreferences& p = Prefs();
    // The whole working copy and the feature switch go into the preferences, and then the host is
    // asked to apply the styles.
    p.DoorStateStyles = DoorStateWorkingCopy;
    p.DSFunctionOn = cBoxDoorStateOn->isChecked();
    host_.ApplyDoorStateStyles();
}

void TTransColorsForm::ShowDoorStatusButton()
{
    MainShell* shell = Neighbours.Shell;
    if (!shell)
        return;
    // Lockdown is the connected location's; with none connected, the selected location's.
    QTreeWidgetItem* location = ConnectedLocationNode ? ConnectedLocationNode : SelectedLocationNode;
    const bool featureOn = Prefs().DSFunctionOn;
    // The query runs only when the feature is off. With the feature on, lockdown is passed as
    // false and the rule decides from the connection alone. With no location node, lockdown counts
    // as off.
    const bool lockdown = !featureOn && location && LockdownEnabled(location->text(0));
    const DoorStatusButtonLook look = DoorStatusButtonRule(ConnectedLocationNode != nullptr, featureOn, lockdown);
    shell->SetToolBarItemShown("btnDoorStatus", look.Button);
    // An empty Spacer leaves the spacer's current visibility unchanged.
    if (look.Spacer)
        shell->SetToolBarItemShown("RzSpacer20", *look.Spacer);
}
