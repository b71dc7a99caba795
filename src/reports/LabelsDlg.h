#pragma once
// TlabelsDlg: the badge designer. The operator picks, edits, saves and deletes badge templates
// (BadgeLayouts) while a live preview shows the current card holder's badge, front or back, and prints
// it. One instance lives for the program's life; the main window's badge printing also uses it hidden:
// LoadTemplateList loads the current holder's template, PrepareBadge lays the badge out.
#include "reports/BadgeLayout.h"
#include "reports/BadgeTemplate.h"
#include "platform/report/PreparedReport.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <optional>

class BadgeColourPicker;
class BadgeRadioGroup;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QWidget;
namespace report {
class ReportPreview;
}
namespace vcl {
class TTimer;
}

class TlabelsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TlabelsDlg(QWidget* parent = nullptr);
    ~TlabelsDlg() override;

    // ---- Members that hold template values without a control ----
    int BadgeType = 0;
    QString LogoFile;
    QString WallpaperFile;
    std::array<BadgeTextStyle, BadgeTextCount> Styles;
    bool Loading = false;
    bool OpenedFromCardHolder = false;
    bool PortraitBadge = false;
    // The badge type last selected by GetBadgeReport; none outside 0 to 6.
    std::optional<int> CurrentBadgeReport;
    // Which sides the badge report prints; kept from one preview or print to the next.
    bool Page1Visible = true;
    bool Page2Visible = false;

    // ---- What the program hands over ----
    // The registry section of the designer's copy ("" is the key's root).
    QString RootSection;
    // A card holder's photo: the photo-folder file PHOTFNAME or, when empty, the stored JPEG.
    std::function<QImage(const QString& photoFile, const QByteArray& jpeg)> UserPhoto;
    // The full path of a photo-folder file, empty when the name leads outside the folder.
    std::function<QString(const QString& name)> PhotoPath;
    // The holder dialog's "<< Previous" and "Next >>" while the designer was opened from it.
    std::function<void()> HolderPrevious;
    std::function<void()> HolderNext;
    // Shows the dialog modally; tests set it to act in the dialog's place.
    std::function<int(TlabelsDlg&)> ExecDialog;

    // Opens the designer modally for the current card holder.
    int ShowModal();

    // ---- Templates ----
    void LoadTemplateList();
    bool LoadTemplate(const QString& name);
    bool SaveTemplate(const QString& name, bool askOverwrite);
    void PromptSaveTemplateChanges();
    QString EncodeBackText() const;
    void DecodeBackText(const QString& text);
    // The template the controls and members hold, and the reverse.
    BadgeTemplate CurrentTemplate() const;
    void ShowTemplate(const BadgeTemplate& t);

    // ---- Badges ----
    // Selects the badge type's report: its type, or none outside 0 to 6; sets PortraitBadge.
    std::optional<int> GetBadgeReport();
    // The current card holder's badge laid out with the template held, the visible sides.
    report::PreparedReport PrepareBadge();
    std::optional<BadgeLayout> LayOutCurrentBadge();
    // The value of a field of the user data set for the current card holder.
    QString frxUserDataSet1GetValue(const QString& field) const;
    // Prints the current holder's badge; the print dialog first when asked (false when cancelled or
    // when the badge type selects no report).
    bool PrintCurrentBadge(QPrinter& printer, bool askPrinter);

    // ---- Controls ----
    QLabel *lblLayout, *lblBadgeType;
    QComboBox *cBoxLayout, *cBoxBadgeType;
    QAction* Delete1;
    report::ReportPreview* frxPreview1;
    QPushButton* btnRefresh;
    QCheckBox* twoSidedCardPrint;
    QTabWidget* PageControl1;
    QWidget *TSBadgeFront, *TSBadgeBack;
    QPushButton *btnPrint, *btnSaveAs, *btnLast, *btnNext, *btnClose;
    vcl::TTimer* Timer1;
    // Front.
    QCheckBox* cBoxPunchHole;
    QLabel *lblNameOptions, *lblFormat;
    QPushButton* btnNameFont;
    QComboBox* cBoxNameFormat;
    QCheckBox *cBoxShowCardNumber, *cBoxShowTitle, *cBoxShowdepartment, *cBoxShowEmployeeNumber;
    QPushButton *btnCardFont, *btnTitleFont, *btnDeptFont, *btnEmployFont;
    QLabel *lblCardPrefix, *lblTitlePrefix, *lblDeptPrefix, *lblEmployNumPrefix;
    QLineEdit *edtCardNumPrefix, *edtTitlePrefix, *edtDeptPrefix, *edtEmployeeNumPrefix;
    QCheckBox *cBoxShowLogo, *cBoxTransparent;
    QPushButton* btnSetLogo;
    BadgeColourPicker* edtTransparentColor;
    QLabel* lblStaticText;
    QPushButton* btnStaticFont;
    QLineEdit* edtStaticText;
    QCheckBox* cBoxUseWallpaper;
    QPushButton* btnWallpaper;
    QLabel *lblGradientType, *lblBackgroundColor;
    QComboBox* cBoxGradient;
    BadgeColourPicker* backgroundColor;
    BadgeRadioGroup* rgTextAlign;
    QLabel *lblLeftAdjust, *lblTopAdjust;
    QComboBox *cBoxPrintLeftAdj, *cBoxPrintTopAdj;
    // Back.
    QCheckBox* cBoxPunchHole2;
    QLabel* lblBackText;
    QPlainTextEdit* REditBackText;
    QCheckBox* cBoxShowBackText;
    BadgeRadioGroup* rgBackTextAlign;
    QPushButton* btnBackFont;
    QCheckBox *cBoxmagStripe, *cBoxmagStripeBottom;
    QCheckBox* cBoxShowBarCode;
    QLabel *lblBarCodeType, *lblBarCodeValue, *lblSText;
    QComboBox *cBoxBarCodeTypes, *cBoxBCBasedOn;
    QLineEdit* edtStaticBC;

    // ---- Handlers ----
    void FormShow();
    void FormClose();
    void btnPreviewClick();
    void btnPrintClick();
    void RefreshPreview();
    void cBoxLayoutChange();
    void Delete1Click();
    void btnSaveAsClick();
    void cBoxBadgeTypeChange();
    void btnLastClick();
    void btnNextClick();
    void cBoxUseWallpaperClick();
    void cBoxPunchHoleClick();
    void cBoxPunchHole2Click();
    void cBoxmagStripeClick();
    void cBoxmagStripeBottomClick();
    void cBoxBCBasedOnChange();
    // False when the offset is no integer (the operator was told; the focus is back in the box).
    bool cBoxPrintAdjExit(QComboBox* box);
    void EditTextStyle(BadgeText item);
    void btnSetLogoClick();
    void btnWallpaperClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void ApplyWallpaperRule();
    void ShowMagStripeBoxes();
    void SetHolderTemplate(const QString& name);
    bool LocateTemplate(const QString& name);
    void MoveHolder(bool forward);
    // The name of the template loaded last (the reference of the change prompt).
    QString loadedName_;
};

// The one designer, as start-up created it.
extern TlabelsDlg* labelsDlg;
