/*
 * Builds and drives the badge designer dialog. BuildControls creates every widget and lays out the
 * front and back tabs, and ConnectHandlers wires them to handlers that mostly end in a preview
 * refresh. The Loading flag suppresses those refreshes while a template is being copied into the
 * controls. FormShow resets the members, reads the template from the registry section RootSection,
 * fills the layout list and starts a timer whose tick draws the first preview. Closing through
 * done runs FormClose, which offers to save changes, writes the template and the two-sided setting
 * back, and closes the badge data set.
 */
#include "reports/LabelsDlg.h"

#include "reports/BadgeWidgets.h"
#include "data/DataModule.h"
#include "platform/vcl/Registry.h"
#include "platform/report/Preview.h"
#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "texts/LangStrings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Destructor clears this pointer when it refers to the instance being destroyed.
TlabelsDlg* labelsDlg = nullptr;

namespace {

QString Text(int id) { return LoadLangString(id); }

// Sets the object name and returns the widget with its own type, so that creating, naming and
// assigning fit one expression.
template <class W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Every font button shares the caption and tooltip; only the object name tells them apart.
QPushButton* FontButton(QWidget* parent, const char* name)
{
    auto* button = Named(new QPushButton(Text(4502), parent), name);
    button->setToolTip(Text(2940) + ' ' + Text(4502));
    return button;
}

// cBoxBarCodeTypes takes its indexes from this order, so inserting or reordering a name shifts the
// index of every later entry.
QStringList SymbologyNames()
{
    return { "Code 2_5_interleaved", "Code 2_5_industrial", "Code 2_5_matrix", "Code 39", "Code 39 Extended",
        "Code 128A", "Code 128B", "Code 128C", "Code 93", "Code 93 Extended", "Code MSI", "Code Post Net",
        "Code Coda bar", "Code EAN8", "Code EAN13", "Code UPC_A", "Code UPC_E0", "Code UPC_E1", "Code UPC_Supp2",
        "Code UPC_Supp5", "Code EAN 128A", "Code EAN 128B", "Code EAN 128C" };
}

} // namespace

TlabelsDlg::TlabelsDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("labelsDlg");
    // Styles hold the designer defaults from the start, before any template is read.
    Styles = BadgeTemplate::DesignerStart().styles;
    // Must come before ConnectHandlers, which connects to the widgets this creates.
    BuildControls();
    ConnectHandlers();
    // FormCreate.
    LogoFile.clear();
}

TlabelsDlg::~TlabelsDlg()
{
    if (labelsDlg == this)
        labelsDlg = nullptr;
}

void TlabelsDlg::BuildControls()
{
    setWindowTitle(Text(4539) + ": " + Text(4498) + " - " + Text(4540));
    lblLayout = Named(new QLabel(Text(4498), this), "lblLayout");
    cBoxLayout = Named(new QComboBox(this), "cBoxLayout");
    cBoxLayout->setToolTip("Select a saved layout");
    cBoxLayout->setContextMenuPolicy(Qt::ActionsContextMenu);
    Delete1 = Named(new QAction("Delete", cBoxLayout), "Delete1");
    cBoxLayout->addAction(Delete1);
    lblBadgeType = Named(new QLabel(Text(4499), this), "lblBadgeType");
    cBoxBadgeType = Named(new QComboBox(this), "cBoxBadgeType");
    // Seven types in all, indexes 0 to 6: three with the first caption, then four with the second.
    // ShowMagStripeBoxes shows the magnetic-stripe boxes only for indexes 3 to 6.
    for (int i = 1; i <= 3; ++i)
        cBoxBadgeType->addItem(Text(4534) + ' ' + QString::number(i));
    for (int i = 1; i <= 4; ++i)
        cBoxBadgeType->addItem(Text(4535) + ' ' + QString::number(i));
    // No selection until FormShow selects BadgeType.
    cBoxBadgeType->setCurrentIndex(-1);
    frxPreview1 = Named(new report::ReportPreview(this), "frxPreview1");
    frxPreview1->setFixedSize(366, 384);
    btnRefresh = Named(new QPushButton(Text(1804), this), "btnRefresh");
    twoSidedCardPrint = Named(new QCheckBox(Text(4577), this), "twoSidedCardPrint");
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    TSBadgeFront = Named(new QWidget, "TSBadgeFront");
    TSBadgeBack = Named(new QWidget, "TSBadgeBack");
    PageControl1->addTab(TSBadgeFront, Text(4571));
    PageControl1->addTab(TSBadgeBack, Text(4572));
    btnPrint = Named(new QPushButton(Text(905), this), "btnPrint");
    btnSaveAs = Named(new QPushButton(Text(4529), this), "btnSaveAs");
    btnSaveAs->setToolTip(Text(4582));
    btnLast = Named(new QPushButton("<< Previous", this), "btnLast");
    btnLast->setToolTip("Last user");
    btnNext = Named(new QPushButton("Next >>", this), "btnNext");
    btnNext->setToolTip("Next user");
    btnClose = Named(new QPushButton(Text(2503), this), "btnClose");
    Timer1 = new vcl::TTimer(this, 250, false);
    Timer1->setObjectName("Timer1");

    // The front tab.
    QWidget* f = TSBadgeFront;
    cBoxPunchHole = Named(new QCheckBox(Text(4500), f), "cBoxPunchHole");
    lblNameOptions = Named(new QLabel(Text(4501), f), "lblNameOptions");
    btnNameFont = FontButton(f, "btnNameFont");
    lblFormat = Named(new QLabel(Text(4524), f), "lblFormat");
    cBoxNameFormat = Named(new QComboBox(f), "cBoxNameFormat");
    cBoxNameFormat->addItems({ Text(4530), Text(4531), Text(4532), Text(4533), Text(3201) });
    cBoxNameFormat->setCurrentIndex(-1);
    // Creates one front row (show box, font button, prefix label, prefix field) through the member
    // references passed in. The show box starts checked.
    const auto line = [f](const char* check, int caption, const char* button, const char* label, const char* edit,
                          QCheckBox*& box, QPushButton*& font, QLabel*& prefix, QLineEdit*& field) {
        box = Named(new QCheckBox(Text(caption), f), check);
        box->setChecked(true);
        font = FontButton(f, button);
        prefix = Named(new QLabel(Text(4525), f), label);
        field = Named(new QLineEdit(f), edit);
    };
    line("cBoxShowCardNumber", 4503, "btnCardFont", "lblCardPrefix", "edtCardNumPrefix", cBoxShowCardNumber,
        btnCardFont, lblCardPrefix, edtCardNumPrefix);
    line("cBoxShowTitle", 4504, "btnTitleFont", "lblTitlePrefix", "edtTitlePrefix", cBoxShowTitle, btnTitleFont,
        lblTitlePrefix, edtTitlePrefix);
    line("cBoxShowdepartment", 4505, "btnDeptFont", "lblDeptPrefix", "edtDeptPrefix", cBoxShowdepartment,
        btnDeptFont, lblDeptPrefix, edtDeptPrefix);
    line("cBoxShowEmployeeNumber", 4506, "btnEmployFont", "lblEmployNumPrefix", "edtEmployeeNumPrefix",
        cBoxShowEmployeeNumber, btnEmployFont, lblEmployNumPrefix, edtEmployeeNumPrefix);
    cBoxShowLogo = Named(new QCheckBox(Text(4507), f), "cBoxShowLogo");
    cBoxShowLogo->setChecked(true);
    btnSetLogo = Named(new QPushButton(Text(3704), f), "btnSetLogo");
    btnSetLogo->setToolTip(Text(4537));
    cBoxTransparent = Named(new QCheckBox(Text(4526), f), "cBoxTransparent");
    cBoxTransparent->setChecked(true);
    edtTransparentColor = Named(new BadgeColourPicker(f), "edtTransparentColor");
    edtTransparentColor->setToolTip("Select logo transparent color");
    lblStaticText = Named(new QLabel(Text(4508), f), "lblStaticText");
    btnStaticFont = FontButton(f, "btnStaticFont");
    edtStaticText = Named(new QLineEdit(f), "edtStaticText");
    cBoxUseWallpaper = Named(new QCheckBox(Text(4509), f), "cBoxUseWallpaper");
    btnWallpaper = Named(new QPushButton(Text(3704), f), "btnWallpaper");
    btnWallpaper->setToolTip(Text(4538));
    lblGradientType = Named(new QLabel(Text(4510), f), "lblGradientType");
    cBoxGradient = Named(new QComboBox(f), "cBoxGradient");
    for (int id = 4516; id <= 4523; ++id)
        cBoxGradient->addItem(Text(id));
    cBoxGradient->addItem(Text(1680));
    cBoxGradient->setCurrentIndex(-1);
    lblBackgroundColor = Named(new QLabel(Text(4511), f), "lblBackgroundColor");
    backgroundColor = Named(new BadgeColourPicker(f), "backgroundColor");
    rgTextAlign = Named(new BadgeRadioGroup(Text(4512), { Text(4513), Text(4514), Text(4515) }, f), "rgTextAlign");
    lblLeftAdjust = Named(new QLabel(Text(4527), f), "lblLeftAdjust");
    cBoxPrintLeftAdj = Named(new QComboBox(f), "cBoxPrintLeftAdj");
    lblTopAdjust = Named(new QLabel(Text(4528), f), "lblTopAdjust");
    cBoxPrintTopAdj = Named(new QComboBox(f), "cBoxPrintTopAdj");
    // Both offset boxes are editable and list 0 to 10. The event filter checks typed text when the
    // focus leaves them.
    for (QComboBox* box : { cBoxPrintLeftAdj, cBoxPrintTopAdj }) {
        box->setEditable(true);
        for (int i = 0; i <= 10; ++i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(0);
        box->installEventFilter(this);
    }
    // Four-column grid. Each row's last widget takes row++, which moves to the next row.
    auto* front = new QGridLayout(f);
    int row = 0;
    front->addWidget(cBoxPunchHole, row++, 0, 1, 2);
    front->addWidget(lblNameOptions, row, 0);
    front->addWidget(btnNameFont, row, 1);
    front->addWidget(lblFormat, row, 2);
    front->addWidget(cBoxNameFormat, row++, 3);
    // Places the four rows in the same order in which the line lambda created them.
    for (const auto& [box, font, label, edit] :
        { std::tuple { cBoxShowCardNumber, btnCardFont, lblCardPrefix, edtCardNumPrefix },
            std::tuple { cBoxShowTitle, btnTitleFont, lblTitlePrefix, edtTitlePrefix },
            std::tuple { cBoxShowdepartment, btnDeptFont, lblDeptPrefix, edtDeptPrefix },
            std::tuple { cBoxShowEmployeeNumber, btnEmployFont, lblEmployNumPrefix, edtEmployeeNumPrefix } }) {
        front->addWidget(box, row, 0);
        front->addWidget(font, row, 1);
        front->addWidget(label, row, 2);
        front->addWidget(edit, row++, 3);
    }
    front->addWidget(cBoxShowLogo, row, 0);
    front->addWidget(btnSetLogo, row, 1);
    front->addWidget(cBoxTransparent, row, 2);
    front->addWidget(edtTransparentColor, row++, 3);
    front->addWidget(lblStaticText, row, 0);
    front->addWidget(btnStaticFont, row, 1);
    front->addWidget(edtStaticText, row++, 2, 1, 2);
    front->addWidget(cBoxUseWallpaper, row, 0);
    front->addWidget(btnWallpaper, row++, 1);
    front->addWidget(lblGradientType, row, 0);
    front->addWidget(cBoxGradient, row, 1);
    front->addWidget(lblBackgroundColor, row, 2);
    front->addWidget(backgroundColor, row++, 3);
    front->addWidget(rgTextAlign, row++, 0, 1, 4);
    front->addWidget(lblLeftAdjust, row, 0);
    front->addWidget(cBoxPrintLeftAdj, row, 1);
    front->addWidget(lblTopAdjust, row, 2);
    front->addWidget(cBoxPrintTopAdj, row++, 3);

    // The back tab.
    QWidget* b = TSBadgeBack;
    cBoxPunchHole2 = Named(new QCheckBox(Text(4500), b), "cBoxPunchHole2");
    lblBackText = Named(new QLabel(Text(4567), b), "lblBackText");
    REditBackText = Named(new QPlainTextEdit(b), "REditBackText");
    REditBackText->setToolTip(Text(4581));
    REditBackText->setFont(QFont("Tahoma", 8));
    cBoxShowBackText = Named(new QCheckBox(Text(4580), b), "cBoxShowBackText");
    cBoxShowBackText->setChecked(true);
    rgBackTextAlign
        = Named(new BadgeRadioGroup(Text(4512), { Text(4513), Text(4514), Text(4515) }, b), "rgBackTextAlign");
    btnBackFont = FontButton(b, "btnBackFont");
    cBoxmagStripe = Named(new QCheckBox(Text(4565) + ' ' + Text(4579), b), "cBoxmagStripe");
    cBoxmagStripeBottom = Named(new QCheckBox(Text(4565) + ' ' + Text(4578), b), "cBoxmagStripeBottom");
    cBoxShowBarCode = Named(new QCheckBox("Show Bar Code", b), "cBoxShowBarCode");
    lblBarCodeType = Named(new QLabel(Text(4563), b), "lblBarCodeType");
    cBoxBarCodeTypes = Named(new QComboBox(b), "cBoxBarCodeTypes");
    cBoxBarCodeTypes->addItems(SymbologyNames());
    cBoxBarCodeTypes->setCurrentIndex(0);
    lblBarCodeValue = Named(new QLabel(Text(4564), b), "lblBarCodeValue");
    cBoxBCBasedOn = Named(new QComboBox(b), "cBoxBCBasedOn");
    // Six entries. Index 5 (the static-text caption) is the one cBoxBCBasedOnChange tests to
    // enable edtStaticBC.
    cBoxBCBasedOn->addItems({ Text(4568), Text(4569), Text(4570) + " 1", Text(4570) + " 2", Text(4570) + " 3", Text(4508) });
    cBoxBCBasedOn->setCurrentIndex(-1);
    lblSText = Named(new QLabel(Text(4566), b), "lblSText");
    edtStaticBC = Named(new QLineEdit(b), "edtStaticBC");
    // Stays disabled until cBoxBCBasedOn selects index 5.
    edtStaticBC->setEnabled(false);
    auto* back = new QGridLayout(b);
    row = 0;
    back->addWidget(cBoxPunchHole2, row++, 0, 1, 2);
    back->addWidget(lblBackText, row++, 0, 1, 2);
    back->addWidget(REditBackText, row++, 0, 1, 3);
    back->addWidget(cBoxShowBackText, row++, 0);
    back->addWidget(rgBackTextAlign, row, 0, 1, 2);
    back->addWidget(btnBackFont, row++, 2);
    back->addWidget(cBoxmagStripe, row, 0);
    back->addWidget(cBoxmagStripeBottom, row++, 1);
    back->addWidget(cBoxShowBarCode, row++, 0);
    back->addWidget(lblBarCodeType, row, 0);
    back->addWidget(cBoxBarCodeTypes, row++, 1, 1, 2);
    back->addWidget(lblBarCodeValue, row, 0);
    back->addWidget(cBoxBCBasedOn, row++, 1, 1, 2);
    back->addWidget(lblSText, row, 0);
    back->addWidget(edtStaticBC, row++, 1, 1, 2);
    // Filtered so that Return in these fields refreshes the preview rather than reaching the
    // dialog, and so that leaving them refreshes it too.
    for (QLineEdit* edit : { edtCardNumPrefix, edtTitlePrefix, edtDeptPrefix, edtEmployeeNumPrefix, edtStaticText })
        edit->installEventFilter(this);

    auto* top = new QHBoxLayout;
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(lblLayout);
    leftColumn->addWidget(cBoxLayout);
    leftColumn->addWidget(lblBadgeType);
    leftColumn->addWidget(cBoxBadgeType);
    leftColumn->addWidget(frxPreview1);
    auto* under = new QHBoxLayout;
    under->addWidget(btnRefresh);
    under->addWidget(twoSidedCardPrint);
    leftColumn->addLayout(under);
    top->addLayout(leftColumn);
    top->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* button : { btnPrint, btnSaveAs, btnLast, btnNext, btnClose })
        bottom->addWidget(button);
    // The dialog's layout: the layout and type pickers with the preview on the left, the tabs
    // stretched on the right, and the button row underneath.
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);
    // The designed size, or what the captions need when that is more (a longer language, a larger font).
    setFixedSize(all->totalMinimumSize().expandedTo(QSize(791, 525)));
}

void TlabelsDlg::ConnectHandlers()
{
    // Shared by most controls: redraws unless a template is being copied into the controls.
    const auto unlessLoading = [this] {
        if (!Loading)
            RefreshPreview();
    };
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The preview lives in the designer: its own Close closes both, as the designer's Close does.
    connect(frxPreview1, &report::ReportPreview::CloseRequested, this, &QDialog::reject);
    // btnPreviewClick also runs from the field, tab, timer and key handlers here and in
    // eventFilter.
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    // Acts only once the field has lost the focus. Return inside the field is consumed by
    // eventFilter before it ends editing.
    for (QLineEdit* edit : { edtCardNumPrefix, edtTitlePrefix, edtDeptPrefix, edtEmployeeNumPrefix })
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (!edit->hasFocus())
                btnPreviewClick();
        });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { btnPreviewClick(); });
    // The handler switches the timer off first, so each enabling in FormShow gives one preview,
    // not a repeating one.
    Timer1->SetOnTimer([this] {
        Timer1->SetEnabled(false);
        btnPreviewClick();
    });
    connect(cBoxLayout, &QComboBox::activated, this, [this] { cBoxLayoutChange(); });
    connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
    // currentIndexChanged applies any change of the badge type. activated, sent only for the
    // user's choice, also moves the focus to the preview.
    connect(cBoxBadgeType, &QComboBox::currentIndexChanged, this, [this] { cBoxBadgeTypeChange(); });
    connect(cBoxBadgeType, &QComboBox::activated, this, [this] { frxPreview1->setFocus(); });
    connect(btnLast, &QPushButton::clicked, this, [this] { btnLastClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // clicked, unlike toggled, comes only from the user, so setting these boxes while loading a
    // template sends nothing.
    for (QCheckBox* box : { cBoxShowCardNumber, cBoxShowTitle, cBoxShowdepartment, cBoxShowEmployeeNumber, cBoxShowLogo,
             cBoxShowBarCode, cBoxShowBackText, cBoxTransparent })
        connect(box, &QCheckBox::clicked, this, unlessLoading);
    connect(edtStaticText, &QLineEdit::editingFinished, this, [this, unlessLoading] {
        if (!edtStaticText->hasFocus())
            unlessLoading();
    });
    connect(edtStaticBC, &QLineEdit::textChanged, this, unlessLoading);
    for (BadgeRadioGroup* group : { rgTextAlign, rgBackTextAlign })
        connect(group, &BadgeRadioGroup::Clicked, this, unlessLoading);
    for (QComboBox* box : { cBoxNameFormat, cBoxBarCodeTypes, cBoxGradient })
        connect(box, &QComboBox::currentIndexChanged, this, unlessLoading);
    for (BadgeColourPicker* picker : { backgroundColor, edtTransparentColor })
        connect(picker, &BadgeColourPicker::ColourChanged, this, unlessLoading);
    connect(REditBackText, &QPlainTextEdit::textChanged, this, unlessLoading);
    connect(cBoxUseWallpaper, &QCheckBox::clicked, this, [this] { cBoxUseWallpaperClick(); });
    // toggled also fires on setChecked, which lets each punch-hole box mirror the other. The
    // mirrored box finds both equal and stops, so there is no loop.
    connect(cBoxPunchHole, &QCheckBox::toggled, this, [this] { cBoxPunchHoleClick(); });
    connect(cBoxPunchHole2, &QCheckBox::toggled, this, [this] { cBoxPunchHole2Click(); });
    // These also use toggled, so one stripe box clearing the other runs the other's handler too.
    connect(cBoxmagStripe, &QCheckBox::toggled, this, [this] { cBoxmagStripeClick(); });
    connect(cBoxmagStripeBottom, &QCheckBox::toggled, this, [this] { cBoxmagStripeBottomClick(); });
    connect(cBoxBCBasedOn, &QComboBox::currentIndexChanged, this, [this] { cBoxBCBasedOnChange(); });
    // Pairs each font button with the Styles entry that it edits.
    const std::pair<QPushButton*, BadgeText> fontButtons[] = { { btnNameFont, BadgeText::Name },
        { btnCardFont, BadgeText::Card }, { btnTitleFont, BadgeText::Title }, { btnDeptFont, BadgeText::Dept },
        { btnEmployFont, BadgeText::Employ }, { btnStaticFont, BadgeText::Static }, { btnBackFont, BadgeText::Back } };
    for (const auto& [button, item] : fontButtons)
        connect(button, &QPushButton::clicked, this, [this, item] { EditTextStyle(item); });
    connect(btnSetLogo, &QPushButton::clicked, this, [this] { btnSetLogoClick(); });
    connect(btnWallpaper, &QPushButton::clicked, this, [this] { btnWallpaperClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
}

bool TlabelsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Return or Enter in a filtered line edit refreshes the preview and is consumed. Other keys
    // and the combo boxes go on to the base filter.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            btnPreviewClick();
            return true; // the field keeps the focus and the dialog stays open
        }
    }
    // FocusOut is not consumed; after the checks below it still reaches the widget.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus to another window or to a popup, such as the combo's own drop-down
        // list, is not treated as leaving the field. This way no error box appears while the list
        // opens.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Only the offset boxes are validated. Prefix fields always refresh, and the static
            // text refreshes unless a template is loading.
            if (watched == cBoxPrintLeftAdj || watched == cBoxPrintTopAdj)
                cBoxPrintAdjExit(static_cast<QComboBox*>(watched));
            else if (watched == edtCardNumPrefix || watched == edtTitlePrefix || watched == edtDeptPrefix
                || watched == edtEmployeeNumPrefix)
                btnPreviewClick();
            else if (watched == edtStaticText && !Loading)
                RefreshPreview();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the ExecDialog hook instead of exec() when one is set.
int TlabelsDlg::ShowModal() { return ExecDialog ? ExecDialog(*this) : exec(); }

void TlabelsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only a show started by the program reinitialises the designer.
    if (!event->spontaneous())
        FormShow();
}

void TlabelsDlg::done(int result)
{
    // FormClose runs only when the dialog is visible, so ending it while hidden skips the save
    // prompt and the registry writes.
    if (isVisible())
        FormClose();
    QDialog::done(result);
}

void TlabelsDlg::FormShow()
{
    // Members and controls are first reset to the designer defaults. Loading is then set so that
    // handlers fired by ShowTemplate's control changes do not redraw.
    Loading = false;
    BadgeType = 0;
    LogoFile.clear();
    WallpaperFile.clear();
    Styles = BadgeTemplate::DesignerStart().styles;
    twoSidedCardPrint->setChecked(false);
    Loading = true;
    // Starts from what the reset controls and members hold; ReadRegistry then reads from
    // RootSection into that template.
    BadgeTemplate current = CurrentTemplate();
    current.ReadRegistry(RootSection);
    ShowTemplate(current);
    // Falls back to the value just set, which is false.
    twoSidedCardPrint->setChecked(vcl::Registry::ReadBool(RootSection, "twoSidedCardPrint", twoSidedCardPrint->isChecked()));
    Loading = false;
    LoadTemplateList();
    ApplyWallpaperRule();
    {
        // Blocked so that setting the index does not run cBoxBadgeTypeChange and its preview; the
        // stripe boxes are updated explicitly next.
        const QSignalBlocker block(cBoxBadgeType);
        cBoxBadgeType->setCurrentIndex(BadgeType);
    }
    ShowMagStripeBoxes();
    // The first preview comes from the timer tick, after the dialog is on screen.
    Timer1->SetEnabled(true);
}

void TlabelsDlg::FormClose()
{
    // Stopped first so that a pending tick cannot draw a preview during closing.
    Timer1->SetEnabled(false);
    // The save prompt comes before the layout name and the template are written to the registry.
    PromptSaveTemplateChanges();
    vcl::Registry::WriteString(RootSection, "BadgeLastLayout", cBoxLayout->currentText());
    CurrentTemplate().WriteRegistry(RootSection);
    vcl::Registry::WriteBool(RootSection, "twoSidedCardPrint", twoSidedCardPrint->isChecked());
    DM->AdsBadge.Close();
}

// Wallpaper and background are exclusive: with wallpaper checked, the gradient and colour are
// disabled and only the wallpaper button is enabled.
void TlabelsDlg::ApplyWallpaperRule()
{
    const bool wallpaper = cBoxUseWallpaper->isChecked();
    cBoxGradient->setEnabled(!wallpaper);
    backgroundColor->setEnabled(!wallpaper);
    btnWallpaper->setEnabled(wallpaper);
}

void TlabelsDlg::ShowMagStripeBoxes()
{
    // True for the last four badge types, indexes 3 to 6.
    const bool landscape = BadgeType > 2;
    cBoxmagStripe->setVisible(landscape);
    cBoxmagStripeBottom->setVisible(landscape);
}

void TlabelsDlg::cBoxBadgeTypeChange()
{
    const int index = cBoxBadgeType->currentIndex();
    // An index outside 0 to 6, such as -1 after the list is cleared, falls back to type 0.
    BadgeType = index >= 0 && index < 7 ? index : 0;
    ShowMagStripeBoxes();
    if (!Loading)
        btnPreviewClick();
}

void TlabelsDlg::cBoxUseWallpaperClick()
{
    ApplyWallpaperRule();
    if (!Loading)
        RefreshPreview();
}

void TlabelsDlg::cBoxPunchHoleClick()
{
    // Set only when the boxes differ, which ends the mirroring between the two handlers.
    if (cBoxPunchHole2->isChecked() != cBoxPunchHole->isChecked())
        cBoxPunchHole2->setChecked(cBoxPunchHole->isChecked());
    if (!Loading)
        RefreshPreview();
}

void TlabelsDlg::cBoxPunchHole2Click()
{
    if (cBoxPunchHole->isChecked() != cBoxPunchHole2->isChecked())
        cBoxPunchHole->setChecked(cBoxPunchHole2->isChecked());
}

void TlabelsDlg::cBoxmagStripeClick()
{
    // The top and bottom stripes are exclusive; checking one clears the other, and clearing one
    // leaves the other alone.
    if (cBoxmagStripe->isChecked())
        cBoxmagStripeBottom->setChecked(false);
    if (!Loading)
        RefreshPreview();
}

void TlabelsDlg::cBoxmagStripeBottomClick()
{
    if (cBoxmagStripeBottom->isChecked())
        cBoxmagStripe->setChecked(false);
    if (!Loading)
        RefreshPreview();
}

void TlabelsDlg::cBoxBCBasedOnChange()
{
    // Index 5 is the last entry of cBoxBCBasedOn, the static text; any other choice disables the
    // field.
    edtStaticBC->setEnabled(cBoxBCBasedOn->currentIndex() == 5);
    if (!Loading)
        RefreshPreview();
}

bool TlabelsDlg::cBoxPrintAdjExit(QComboBox* box)
{
    bool ok = false;
    // Only checks the text; the value parsed is discarded. For example, " 7 " is trimmed and
    // passes, while "7a" fails.
    box->currentText().trimmed().toInt(&ok);
    if (!ok) {
        vcl::MessageDlg(Text(4598), vcl::MsgKind::Error, vcl::mbOK, this);
        // The focus goes back into the box, so the next time it leaves, the text is checked again.
        box->setFocus();
        return false;
    }
    if (!Loading)
        RefreshPreview();
    return true;
}

void TlabelsDlg::EditTextStyle(BadgeText item)
{
    // Edits the Styles entry in place, indexed by the enum value. The name text allows sizes up to
    // 18 and the others up to 12. The preview redraws only on OK.
    BadgeTextStyle& style = Styles[static_cast<int>(item)];
    if (BadgeFontDialog::Edit(style, item == BadgeText::Name ? 18 : 12, this))
        RefreshPreview();
}

void TlabelsDlg::btnSetLogoClick()
{
    // Cancelling returns an empty name, which keeps the previous file. The preview redraws either
    // way, even while Loading.
    const QString file = vcl::OpenFileName("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif", this);
    if (!file.isEmpty())
        LogoFile = file;
    RefreshPreview();
}

void TlabelsDlg::btnWallpaperClick()
{
    const QString file = vcl::OpenFileName("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif", this);
    if (!file.isEmpty())
        WallpaperFile = file;
    RefreshPreview();
}
