// The preferences dialog's frame, its Transaction Colors, User Field Labels, Settings and Dealer Info
// pages, and the show, OK, Apply, Cancel and Defaults rules of the whole dialog.
#include "preferences/TransColorsForm.h"

#include "preferences/ColourEdit.h"
#include "data/WorkstationSession.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/PreferencesHost.h"
#include "services/VideoServices.h"
#include "texts/LangStrings.h"
#include "widgets/Launcher.h"
#include "widgets/Named.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int PreferencesCaption = 4014;
constexpr int DefaultsText = 4770;
constexpr int MaxLabelLength = 20;

// The dealer values: the edit's object name, label id and registry value.
struct DealerValue {
    const char* edit;
    int label;
    const char* value;
};
constexpr DealerValue DealerValues[] = {
    { "edtDealerName", 4018, "DealerName" },
    { "edtDlrAddress", 4019, "DealerAddress" },
    { "edtDlrPhone", 4020, "DealerPhone" },
    { "edtDlrFAX", 4021, "DealerFAX" },
    { "edtDlrEmail", 4022, "DealerEMail" },
    { "edtDlrWeb", 4023, "DealerWeb" },
};

// The Check Readers buttons: object name, caption id, interval in minutes.
struct IntervalButtonDef {
    const char* name;
    int caption;
    int minutes;
};
// Order matches the button pointers in BuildSettingsPage, and SelectCheckInterval looks an entry
// up by object name.
constexpr IntervalButtonDef IntervalButtons[] = {
    { "btnNever", 813, 0 },
    { "btnEvery1Minute", 814, 1 },
    { "btnEvery5Minutes", 815, 5 },
    { "btnEvery10Minutes", 816, 10 },
    { "btnEvery30Minutes", 817, 30 },
    { "btnEvery1Hour", 818, 60 },
};

// Index i names the edit for UserFieldCaptions[i] and for the caption labels[i] in
// BuildUserLabelsPage.
const char* const LabelEditNames[UserFieldCount] = { "EdtUString1", "EdtUString2", "EdtUString3", "EdtDeptString",
    "EdtTitleString", "EdtTelExtString", "EdtEmpNumString", "EdtParkString", "EdtVeh1String", "EdtVeh2String" };

QCheckBox* CheckBox(const char* name, const QString& caption)
{
    return Named(new QCheckBox(caption), name);
}

// The members the snapshot keeps for Cancel, from the members into the snapshot or back.
template <typename To, typename From> void CopySnapshotMembers(To& to, const From& from)
{
    to.UserFieldCaptions = from.UserFieldCaptions;
    to.DvrType = from.DvrType;
    to.CheckInterval = from.CheckInterval;
    to.DontAskBackup = from.DontAskBackup;
    to.DontFlashTaskBar = from.DontFlashTaskBar;
    to.ShowNetMessages = from.ShowNetMessages;
    to.LogoutOnCardSend = from.LogoutOnCardSend;
    to.EmailNotifyOn = from.EmailNotifyOn;
    to.SkipTimeStampCheck = from.SkipTimeStampCheck;
    to.TurnOffShading = from.TurnOffShading;
    to.TransInvBold = from.TransInvBold;
    to.TransInvItalic = from.TransInvItalic;
    to.TransUseBold = from.TransUseBold;
    to.TransUseItalic = from.TransUseItalic;
    to.TransSysBold = from.TransSysBold;
    to.TransSysItalic = from.TransSysItalic;
}

// The default labels of the card holders' free fields in the current language.
std::array<QString, UserFieldCount> DefaultLabels()
{
    // A fresh TPreferences supplies the defaults, leaving the edited preferences untouched.
    TPreferences defaults;
    defaults.SetTextDefaults();
    return defaults.UserFieldCaptions;
}
} // namespace

// Each page's sheet widget is created by page() before the Build methods fill it. FillStyleList
// runs last because BuildTransactionColoursPage creates the style combo.
TTransColorsForm::TTransColorsForm(PreferencesHost& host, QWidget* parent)
    : QDialog(parent)
    , host_(host)
{
    setObjectName("TransColorsForm");
    setWindowTitle(LoadLangString(PreferencesCaption));
    resize(646, 351);

    RzPageControl1 = Named(new QTabWidget, "RzPageControl1");
    RzPageControl1->setUsesScrollButtons(false);
    // The sheet pointer is taken by reference, so the new widget lands in the member named by the
    // call.
    const auto page = [this](QWidget*& sheet, const char* name, const QString& caption) {
        sheet = Named(new QWidget, name);
        RzPageControl1->addTab(sheet, caption);
    };
    page(TransColorsSheet, "TransColorsSheet", LoadLangString(4015));
    page(UserStringsSheet, "UserStringsSheet", LoadLangString(4016));
    page(SheetSettings, "SheetSettings", LoadLangString(1750));
    page(sheetDealerInfo, "sheetDealerInfo", LoadLangString(4024));
    page(sheetAutomate, "sheetAutomate", LoadLangString(4424));
    page(sheetVideo, "sheetVideo", LoadLangString(4413));
    page(tsStateSettings, "tsStateSettings", LoadLangString(4765));
    page(tsMobile, "tsMobile", "Mobile");
    new QVBoxLayout(sheetVideo);

    OKButton = Named(new QPushButton("OK"), "OKButton");
    ApplyButton = Named(new QPushButton("Apply"), "ApplyButton");
    CancelButton = Named(new QPushButton("Cancel"), "CancelButton");
    OKButton->setDefault(true);
    // Owned by the dialog through its parent.
    RzLauncher1 = new TLauncher("RzLauncher1", this);

    BuildTransactionColoursPage();
    BuildUserLabelsPage();
    BuildSettingsPage();
    BuildDealerPage();
    BuildAutomatePage();
    BuildDoorStatusPage();
    BuildMobilePage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : { OKButton, ApplyButton, CancelButton })
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1);
    layout->addLayout(buttons);

    // The copy steps run before accept, so the edited preferences already hold the new values when
    // exec returns Accepted.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        OKButtonClick();
        accept();
    });
    connect(ApplyButton, &QPushButton::clicked, this, &TTransColorsForm::ApplyButtonClick);
    // Cancel goes through reject, as do Esc and the window's close button, so every way out other
    // than OK restores the snapshot.
    connect(CancelButton, &QPushButton::clicked, this, &TTransColorsForm::reject);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TTransColorsForm::RzPageControl1Change);
    FillStyleList();
}

TTransColorsForm::~TTransColorsForm() = default;

// Every page reads and writes the host's edited preferences directly; the dialog keeps no copy of
// its own besides the Cancel snapshot.
TPreferences& TTransColorsForm::Prefs()
{
    return host_.EditedPreferences();
}

// ---- Pages ----

void TTransColorsForm::BuildTransactionColoursPage()
{
    // Each of the three rows pairs a colour edit with the bold and italic boxes of the same
    // transaction kind.
    AlertMemo = new TColourEdit("AlertMemo");
    ValidMemo = new TColourEdit("ValidMemo");
    InfoMemo = new TColourEdit("InfoMemo");
    // These start values are what TakeSnapshot reads at the first show, since FormShow does not
    // set the colour edits; DefButtonClick sets the same three.
    AlertMemo->SetValue(255);
    ValidMemo->SetValue(0x8000);
    InfoMemo->SetValue(0);
    chkBxInvBold = CheckBox("chkBxInvBold", "Bold");
    chkBxInvItalic = CheckBox("chkBxInvItalic", "Italic");
    chkBxUseBold = CheckBox("chkBxUseBold", "Bold");
    chkBxUseItalic = CheckBox("chkBxUseItalic", "Italic");
    chkBxSysBold = CheckBox("chkBxSysBold", "Bold");
    chkBxSysItalic = CheckBox("chkBxSysItalic", "Italic");
    DefButton = Named(new QPushButton(LoadLangString(2225)), "DefButton");

    auto* transactions = Named(new QGroupBox("Transactions"), "GroupBoxTransactions");
    auto* grid = new QGridLayout(transactions);
    const struct {
        int label;
        TColourEdit* edit;
        QCheckBox* bold;
        QCheckBox* italic;
    } rows[] = { { 2220, AlertMemo, chkBxInvBold, chkBxInvItalic }, { 2221, ValidMemo, chkBxUseBold, chkBxUseItalic },
        { 2222, InfoMemo, chkBxSysBold, chkBxSysItalic } };
    int row = 0;
    for (const auto& r : rows) {
        auto* caption = new QLabel(LoadLangString(r.label) + ": ");
        // Each swatch is read out by its own caption (without the colon), not by the group's title.
        caption->setBuddy(r.edit);
        r.edit->setAccessibleName(LoadLangString(r.label));
        grid->addWidget(caption, row, 0);
        grid->addWidget(r.edit, row, 1);
        grid->addWidget(r.bold, row, 2);
        grid->addWidget(r.italic, row, 3);
        ++row;
    }

    cmboBoxSelStyle = Named(new QComboBox, "cmboBoxSelStyle");
    auto* style = Named(new QGroupBox("Application Style"), "GroupBoxStyle");
    auto* styleLayout = new QHBoxLayout(style);
    styleLayout->addWidget(new QLabel("Select Style"));
    styleLayout->addWidget(cmboBoxSelStyle, 1);

    auto* layout = new QVBoxLayout(TransColorsSheet);
    layout->addWidget(transactions);
    layout->addWidget(style);
    layout->addStretch();
    layout->addWidget(DefButton, 0, Qt::AlignRight);
    // A picked colour shows in the grids at their next repaint, before OK.
    for (TColourEdit* edit : { AlertMemo, ValidMemo, InfoMemo })
        connect(edit, &TColourEdit::Changed, this, [this] { host_.RepaintPreferenceGrids(); });
    connect(DefButton, &QPushButton::clicked, this, &TTransColorsForm::DefButtonClick);
    // activated fires only on a user's pick, so the setCurrentIndex calls in FillStyleList write
    // nothing to the settings.
    connect(cmboBoxSelStyle, &QComboBox::activated, this, &TTransColorsForm::cmboBoxSelStyleChange);
}

void TTransColorsForm::BuildUserLabelsPage()
{
    // The ten edits take at most MaxLabelLength characters; a longer stored caption is cut to that
    // length when FormShow puts it in.
    auto* form = new QFormLayout;
    const QString user = LoadLangString(4017);
    const QString vehicle = LoadLangString(2571);
    // Order matches LabelEditNames and UserFieldCaptions.
    const QString labels[UserFieldCount] = { user + " 1:", user + " 2:", user + " 3:", LoadLangString(2703) + ":",
        LoadLangString(2706) + ":", LoadLangString(2707) + ":", LoadLangString(3682) + ":",
        LoadLangString(2572) + ":", vehicle + " 1:", vehicle + " 2:" };
    for (int i = 0; i < UserFieldCount; ++i) {
        LabelEdits[i] = Named(new QLineEdit, LabelEditNames[i]);
        LabelEdits[i]->setMaxLength(MaxLabelLength);
        form->addRow(labels[i], LabelEdits[i]);
    }
    Button1 = Named(new QPushButton(LoadLangString(DefaultsText)), "Button1");
    auto* layout = new QVBoxLayout(UserStringsSheet);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &TTransColorsForm::Button1Click);
}

void TTransColorsForm::BuildSettingsPage()
{
    auto* readers = Named(new QGroupBox(LoadLangString(812)), "GroupBoxCheckReaders");
    auto* readersLayout = new QVBoxLayout(readers);
    QRadioButton** targets[] = { &btnNever, &btnEvery1Minute, &btnEvery5Minutes, &btnEvery10Minutes,
        &btnEvery30Minutes, &btnEvery1Hour };
    for (int i = 0; i < 6; ++i) {
        const IntervalButtonDef& def = IntervalButtons[i];
        *targets[i] = Named(new QRadioButton(LoadLangString(def.caption)), def.name);
        readersLayout->addWidget(*targets[i]);
        const int minutes = def.minutes;
        // Selecting a button that was not selected stores its interval at once.
        connect(*targets[i], &QRadioButton::toggled, this, [this, minutes](bool on) {
            // toggled also fires for the button going off; this check keeps it to one store per
            // change, including a setChecked from SelectCheckInterval.
            if (on)
                CheckIntervalClick(minutes);
        });
    }
    readersLayout->addStretch();

    CheckBoxAskBackup = CheckBox("CheckBoxAskBackup", LoadLangString(4052));
    chkBxShowDebug = CheckBox("chkBxShowDebug", LoadLangString(819));
    chkBxLogoutOnSend = CheckBox("chkBxLogoutOnSend", LoadLangString(4412));
    checkBoxAskFlash = CheckBox("checkBoxAskFlash", LoadLangString(4480));
    checkBoxAskRouting = CheckBox("checkBoxAskRouting", LoadLangString(4482));
    rzChkBxSkipTimeStamp = CheckBox("rzChkBxSkipTimeStamp", "Turn off time stamp check on send card changes");
    checkBoxShading = CheckBox("checkBoxShading", "Turn off grid shading");
    chkBxShowTransView = CheckBox("chkBxShowTransView", LoadLangString(4616));
    RzChkBxTurnOnPIN = CheckBox("RzChkBxTurnOnPIN", "Turn on PIN access");
    cBoxShowWarningsReminders = CheckBox("cBoxShowWarningsReminders", "Turn on Warnings and Reminders");
    auto* options = Named(new QGroupBox(LoadLangString(4481)), "GroupBoxSystemOptions");
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* box : { CheckBoxAskBackup, chkBxShowDebug, chkBxLogoutOnSend, checkBoxAskFlash, checkBoxAskRouting,
             rzChkBxSkipTimeStamp, checkBoxShading, chkBxShowTransView, RzChkBxTurnOnPIN, cBoxShowWarningsReminders })
        optionsLayout->addWidget(box);

    RzButton1 = Named(new QPushButton(LoadLangString(DefaultsText)), "RzButton1");
    auto* groups = new QHBoxLayout;
    groups->addWidget(readers);
    groups->addWidget(options, 1);
    auto* layout = new QVBoxLayout(SheetSettings);
    layout->addLayout(groups);
    layout->addWidget(RzButton1, 0, Qt::AlignRight);
    connect(RzButton1, &QPushButton::clicked, this, &TTransColorsForm::RzButton1Click);
}

void TTransColorsForm::BuildDealerPage()
{
    auto* form = new QFormLayout(sheetDealerInfo);
    QLineEdit** targets[] = { &edtDealerName, &edtDlrAddress, &edtDlrPhone, &edtDlrFAX, &edtDlrEmail, &edtDlrWeb };
    for (int i = 0; i < 6; ++i) {
        *targets[i] = Named(new QLineEdit, DealerValues[i].edit);
        form->addRow(LoadLangString(DealerValues[i].label), *targets[i]);
    }
}

// Windows is put first when the platform's style list lacks it. The entry matching the running
// style, compared case-insensitively, becomes current; with no match the combo stays on its first
// entry.
void TTransColorsForm::FillStyleList()
{
    cmboBoxSelStyle->clear();
    QStringList styles = QStyleFactory::keys();
    if (!styles.contains("Windows", Qt::CaseInsensitive))
        styles.prepend("Windows");
    cmboBoxSelStyle->addItems(styles);
    const QString active = QApplication::style() ? QApplication::style()->name() : QString();
    for (int i = 0; i < cmboBoxSelStyle->count(); ++i)
        if (cmboBoxSelStyle->itemText(i).compare(active, Qt::CaseInsensitive) == 0)
            cmboBoxSelStyle->setCurrentIndex(i);
    styleListFilled_ = true;
}

// The choice goes to the settings at once, outside OK, Apply and Cancel, and takes effect only
// after a restart.
void TTransColorsForm::cmboBoxSelStyleChange()
{
    vcl::Registry::WriteString("Settings", "appStyle", cmboBoxSelStyle->currentText());
    vcl::Registry::Flush();
    vcl::ShowMessage("Application style will be applied on next restart", this);
}

// ---- Services ----

void TTransColorsForm::SetTransactionColours(int alert, int valid, int info)
{
    AlertMemo->SetValue(alert);
    ValidMemo->SetValue(valid);
    InfoMemo->SetValue(info);
}

// Always holds a value, which TakeSnapshot relies on when it dereferences it.
std::optional<TransactionColourValues> TTransColorsForm::TransactionColours() const
{
    return TransactionColourValues { AlertMemo->Value(), ValidMemo->Value(), InfoMemo->Value() };
}

// A missing video service makes this a no-op.
void TTransColorsForm::ResetVideoLinks()
{
    if (Neighbours.Video)
        Neighbours.Video->ResetVideoLinks();
}

void TTransColorsForm::SetVideoClipSettings(bool autoConnect, int secondsBefore, int secondsAfter)
{
    VideoAutoConnect = autoConnect;
    VideoSecondsBefore = secondsBefore;
    VideoSecondsAfter = secondsAfter;
}

// FormShow clears the flag and then calls this, so after any show the flag is true and OK rebuilds
// the site tree.
void TTransColorsForm::DvrTypeHandled()
{
    DvrHandled = true;
}

void TTransColorsForm::SelectTransactionColoursPage()
{
    RzPageControl1->setCurrentWidget(TransColorsSheet);
}

// Also refused when there is no run state. When set, an ExecDialog hook runs the dialog instead of
// exec. The result is true only for Accepted, that is, OK.
bool TTransColorsForm::ShowPreferencesDialog()
{
    // Only administration levels 0 and 1 may change preferences, however the dialog is asked for.
    if (!Neighbours.RunState || Neighbours.RunState->AdminPriv >= PrivViewOnly)
        return false;
    FormShow();
    const int result = ExecDialog ? ExecDialog(*this) : exec();
    return result == QDialog::Accepted;
}

// ---- Show ----

void TTransColorsForm::TakeSnapshot()
{
    // The snapshot is taken before the edits are filled, from the colour edits as they stand and
    // from the edited preferences.
    snapshot_.Colours = *TransactionColours();
    CopySnapshotMembers(snapshot_, Prefs());
    if (Video.TakeSnapshot)
        Video.TakeSnapshot();
}

// Any value not in the table, such as 15 or -1, maps to the 5-minute button.
QRadioButton* TTransColorsForm::IntervalButton(int minutes) const
{
    switch (minutes) {
    case 0:
        return btnNever;
    case 1:
        return btnEvery1Minute;
    case 10:
        return btnEvery10Minutes;
    case 30:
        return btnEvery30Minutes;
    case 60:
        return btnEvery1Hour;
    default:
        return btnEvery5Minutes;
    }
}

// Either way, the stored interval ends as the selected button's own. Example: a stored 15 selects
// the 5-minute button. If that button was already checked from an earlier show, no toggled signal
// comes, so the lookup by object name finds 5 and stores that.
void TTransColorsForm::SelectCheckInterval(int minutes)
{
    QRadioButton* button = IntervalButton(minutes);
    if (!button->isChecked()) {
        button->setChecked(true); // runs its click handler, which stores the interval
        return;
    }
    // Already selected from an earlier show: the interval shown is still the one stored.
    for (const IntervalButtonDef& def : IntervalButtons)
        if (button->objectName() == def.name)
            CheckIntervalClick(def.minutes);
}

void TTransColorsForm::CheckIntervalClick(int minutes)
{
    Prefs().CheckInterval = minutes;
}

// Fills every page from the edited preferences while showing_ is set. The snapshot comes first, so
// Cancel restores the state from before the fill. The mobile values come last; if the stored
// switch differs from the checkbox, the toggle handler runs, and turning off asks the cloud
// service to go offline.
void TTransColorsForm::FormShow()
{
    showing_ = true;
    TPreferences& p = Prefs();
    // The Mobile tab is enabled and made visible again at every show.
    tsMobile->setEnabled(true);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(tsMobile), true);
    DvrHandled = false;
    TakeSnapshot();

    for (int i = 0; i < UserFieldCount; ++i)
        LabelEdits[i]->setText(p.UserFieldCaptions[i]);
    CheckBoxAskBackup->setChecked(p.DontAskBackup);
    chkBxShowDebug->setChecked(p.ShowNetMessages);
    chkBxLogoutOnSend->setChecked(p.LogoutOnCardSend);
    checkBoxAskFlash->setChecked(p.DontFlashTaskBar);
    checkBoxAskRouting->setChecked(p.ConnectionRouting);
    checkBoxShading->setChecked(p.TurnOffShading);
    chkBxShowTransView->setChecked(p.ShowTransView);
    chkBxInvBold->setChecked(p.TransInvBold);
    chkBxInvItalic->setChecked(p.TransInvItalic);
    chkBxUseBold->setChecked(p.TransUseBold);
    chkBxUseItalic->setChecked(p.TransUseItalic);
    chkBxSysBold->setChecked(p.TransSysBold);
    chkBxSysItalic->setChecked(p.TransSysItalic);

    const QString section = Neighbours.RunState ? Neighbours.RunState->RootSection : QString();
    QLineEdit* dealer[] = { edtDealerName, edtDlrAddress, edtDlrPhone, edtDlrFAX, edtDlrEmail, edtDlrWeb };
    for (int i = 0; i < 6; ++i)
        dealer[i]->setText(vcl::Registry::ReadString(section, DealerValues[i].value, dealer[i]->text()));

    SelectCheckInterval(p.CheckInterval);

    if (Video.Show)
        Video.Show();
    DvrTypeHandled();

    rzChkBxSkipTimeStamp->setChecked(p.SkipTimeStampCheck);
    rzChkBxTurnOnEmail->setChecked(p.EmailNotifyOn);
    DoorStateWorkingCopy = p.DoorStateStyles;
    cBoxDoorStateOn->setChecked(p.DSFunctionOn);
    // The door-state list always reopens on its first entry.
    cBoxDoorState->setCurrentIndex(0);
    ShowDoorStateStyle();
    RzChkBxTurnOnPIN->setChecked(p.PINisOn);
    cBoxShowWarningsReminders->setChecked(p.ShowWarningsReminders);

    ShowMobileValues();
    showing_ = false;
}

// ---- OK, Apply, Cancel ----

void TTransColorsForm::CopyLabelsAndSwitches()
{
    TPreferences& p = Prefs();
    for (int i = 0; i < UserFieldCount; ++i)
        p.UserFieldCaptions[i] = LabelEdits[i]->text();
    p.DontAskBackup = CheckBoxAskBackup->isChecked();
    p.DontFlashTaskBar = checkBoxAskFlash->isChecked();
    p.ConnectionRouting = checkBoxAskRouting->isChecked();
    p.TurnOffShading = checkBoxShading->isChecked();
    host_.ApplyGridShading();
}

// Copies the remaining switches, including the mobile switch and credentials, into the edited
// preferences.
void TTransColorsForm::CopyMembers()
{
    TPreferences& p = Prefs();
    p.ShowNetMessages = chkBxShowDebug->isChecked();
    p.ShowTransView = chkBxShowTransView->isChecked();
    p.LogoutOnCardSend = chkBxLogoutOnSend->isChecked();
    p.PINisOn = RzChkBxTurnOnPIN->isChecked();
    p.MobileAccessOn = cBoxEnableMobileAccess->isChecked();
    p.MobileAccessPassword = edtMobileAccessPassword->text();
    p.MobileeMail = edtMobileeMail->text();
    p.ShowWarningsReminders = cBoxShowWarningsReminders->isChecked();
    p.EmailNotifyOn = rzChkBxTurnOnEmail->isChecked();
    p.SkipTimeStampCheck = rzChkBxSkipTimeStamp->isChecked();
    p.TransInvBold = chkBxInvBold->isChecked();
    p.TransInvItalic = chkBxInvItalic->isChecked();
    p.TransUseBold = chkBxUseBold->isChecked();
    p.TransUseItalic = chkBxUseItalic->isChecked();
    p.TransSysBold = chkBxSysBold->isChecked();
    p.TransSysItalic = chkBxSysItalic->isChecked();
}

void TTransColorsForm::WriteDealerValues()
{
    // With no run state the section is empty; Flush runs once, after all six writes.
    const QString section = Neighbours.RunState ? Neighbours.RunState->RootSection : QString();
    const QLineEdit* dealer[] = { edtDealerName, edtDlrAddress, edtDlrPhone, edtDlrFAX, edtDlrEmail, edtDlrWeb };
    for (int i = 0; i < 6; ++i)
        vcl::Registry::WriteString(section, DealerValues[i].value, dealer[i]->text());
    vcl::Registry::Flush();
}

// OK and Apply differ: only Apply calls SetPaneVisibility, and only OK updates the door status
// button and may rebuild the site tree.
void TTransColorsForm::OKButtonClick()
{
    CopyLabelsAndSwitches();
    CopyMembers();
    host_.RepaintPreferenceGrids();
    WriteDealerValues();
    WriteDailySend();
    if (Video.Ok)
        Video.Ok();
    CopyDoorStyles();
    ShowDoorStatusButton();
    if (DvrHandled)
        host_.RebuildSiteTree();
}

void TTransColorsForm::ApplyButtonClick()
{
    CopyLabelsAndSwitches();
    CopyMembers();
    host_.SetPaneVisibility();
    host_.RepaintPreferenceGrids();
    WriteDealerValues();
    WriteDailySend();
    if (Video.Apply)
        Video.Apply();
    CopyDoorStyles();
}

// Restores the colours and the members CopySnapshotMembers lists, then lets the video page undo
// and refreshes shading and grids. Dealer values already written to the registry by Apply stay
// written.
void TTransColorsForm::CancelButtonClick()
{
    SetTransactionColours(snapshot_.Colours.Alert, snapshot_.Colours.Valid, snapshot_.Colours.Info);
    CopySnapshotMembers(Prefs(), snapshot_);
    if (Video.Cancel)
        Video.Cancel();
    host_.ApplyGridShading();
    host_.RepaintPreferenceGrids();
}

// Overrides QDialog::reject so the undo runs before the dialog closes, whichever way it was
// dismissed.
void TTransColorsForm::reject()
{
    CancelButtonClick();
    QDialog::reject();
}

// ---- Defaults ----

void TTransColorsForm::DefButtonClick()
{
    // The same three values the constructor gives the colour edits.
    SetTransactionColours(255, 0x8000, 0);
    for (QCheckBox* box : { chkBxInvBold, chkBxInvItalic, chkBxUseBold, chkBxUseItalic, chkBxSysBold, chkBxSysItalic })
        box->setChecked(false);
}

void TTransColorsForm::Button1Click()
{
    // Only the edits change; the preferences take the labels at OK or Apply.
    const std::array<QString, UserFieldCount> defaults = DefaultLabels();
    for (int i = 0; i < UserFieldCount; ++i)
        LabelEdits[i]->setText(defaults[i]);
}

// Only the controls change, except the interval: SelectCheckInterval stores 5 in the preferences
// at once, which Cancel undoes because CheckInterval is in the snapshot.
void TTransColorsForm::RzButton1Click()
{
    CheckBoxAskBackup->setChecked(false);
    chkBxShowDebug->setChecked(false);
    chkBxShowTransView->setChecked(true);
    chkBxLogoutOnSend->setChecked(true);
    rzChkBxSkipTimeStamp->setChecked(false);
    checkBoxAskFlash->setChecked(false);
    checkBoxAskRouting->setChecked(true);
    checkBoxShading->setChecked(false);
    RzChkBxTurnOnPIN->setChecked(false);
    cBoxShowWarningsReminders->setChecked(true);
    SelectCheckInterval(5);
}

// ---- Page change ----

void TTransColorsForm::RzPageControl1Change()
{
    // Every page change tells the video page whether it is now current; the cloud status is
    // refreshed only when the Mobile page comes up.
    QWidget* current = RzPageControl1->currentWidget();
    if (Video.PageActive)
        Video.PageActive(current == sheetVideo);
    if (current != tsMobile)
        return;
    // With access off, the status says Disabled without asking the service.
    if (!cBoxEnableMobileAccess->isChecked()) {
        SetCloudStatus("Mobile Cloud Status: Disabled");
        return;
    }
    CloudServices* cloud = Neighbours.Cloud;
    // A missing service counts as disconnected.
    SetCloudStatus(cloud && cloud->IsCloudConnected() ? "Mobile Cloud Status: Connected to QVCloud"
                                                      : "Mobile Cloud Status: Disconnected");
}
