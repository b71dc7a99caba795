// The designer's badge report: selection by badge type, the rendering of the current card holder's
// badge, the preview and printing.
#include "reports/LabelsDlg.h"

#include "data/DataModule.h"
#include "reports/BadgeUserData.h"
#include "platform/ads/Table.h"
#include "platform/report/Preview.h"
#include "platform/report/Printing.h"
#include "platform/vcl/RegularFile.h"
#include "widgets/BusyCursor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPrinter>
#include <QTabWidget>

namespace {

// True only when the card-holder table is open and has a current row: a dataset that is at Bof and
// at Eof together holds no rows.
bool HolderRow()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    return users.Active() && !(users.Eof() && users.Bof());
}

// A badge's picture is any file the template names: only a regular file of a picture's size is read.
QImage Picture(const QString& path)
{
    if (path.isEmpty())
        return {};
    const vcl::RegularFileRead read = vcl::ReadRegularFile(path, 32 * 1024 * 1024);
    return read.ok() ? QImage::fromData(read.bytes) : QImage();
}

} // namespace

// PortraitBadge is cleared first, so an out-of-range BadgeType leaves it false and yields no
// report; types 0 to 2 set it, e.g. BadgeType 2 gives true and 3 gives false.
std::optional<int> TlabelsDlg::GetBadgeReport()
{
    PortraitBadge = false;
    if (BadgeType < 0 || BadgeType >= BadgeTypeCount)
        return std::nullopt;
    PortraitBadge = BadgeType <= 2;
    return BadgeType;
}

// Without a current holder row every field reads as an empty string; otherwise BadgeUserData
// answers from that row with the template the controls hold now.
QString TlabelsDlg::frxUserDataSet1GetValue(const QString& field) const
{
    if (!HolderRow())
        return {};
    const BadgeTemplate layout = CurrentTemplate();
    return BadgeUserData { DM->AplCrdUsr, layout, PhotoPath }.Value(field);
}

// Also stores the chosen report in CurrentBadgeReport. Without a holder row the name, title,
// department, numbers and photo stay empty, and a barcode is printed only when the template bases
// it on field 5, its static text.
std::optional<BadgeLayout> TlabelsDlg::LayOutCurrentBadge()
{
    CurrentBadgeReport = GetBadgeReport();
    if (!CurrentBadgeReport)
        return std::nullopt;
    const BadgeTemplate layout = CurrentTemplate();
    BadgeValues values;
    values.staticText = layout.staticText;
    values.backText = ::DecodeBackText(layout.backText).join('\n');
    if (HolderRow()) {
        ads::TAdsTable& users = DM->AplCrdUsr;
        const BadgeUserData data { users, layout, PhotoPath };
        values.name = data.Value("NAME");
        values.idNum = data.Value("ID_NUM");
        values.title = data.Value("TITLE");
        values.dept = data.Value("DEPT");
        values.employNum = data.Value("EMPL_NUM");
        values.barcodeText = data.BarcodeText();
        // UserPhoto may be unset, and then the badge gets no photo.
        if (UserPhoto)
            values.photo = UserPhoto(users.FieldByName("PHOTFNAME").AsString().trimmed(), users.FieldByName("U_PHOTO").AsBlob());
    } else {
        values.barcodeText = layout.barcodeField == 5 ? layout.staticBarcode : QString();
    }
    if (layout.showLogo)
        values.logo = Picture(LogoFile);
    if (layout.showWallpaper)
        values.wallpaper = Picture(WallpaperFile);
    return LayOutBadge(layout, values);
}

// An invalid badge type yields an empty report, which PrintCurrentBadge treats as nothing to
// print.
report::PreparedReport TlabelsDlg::PrepareBadge()
{
    const std::optional<BadgeLayout> layout = LayOutCurrentBadge();
    if (!layout)
        return {};
    return BadgePages(*layout, Page1Visible, Page2Visible);
}

void TlabelsDlg::btnPreviewClick()
{
    Loading = true;
    CurrentBadgeReport = GetBadgeReport();
    // Only the side whose tab is open is shown: the back tab makes page 2 the only visible page,
    // and any other tab makes it page 1.
    const bool back = PageControl1->currentWidget() == TSBadgeBack;
    Page1Visible = !back;
    Page2Visible = back;
    frxPreview1->SetReport(PrepareBadge());
    frxPreview1->FirstPage();
    Loading = false;
}

void TlabelsDlg::RefreshPreview()
{
    // The report shown, run once more with the values held now.
    frxPreview1->SetReport(PrepareBadge());
}

// Returns false without asking for a printer when there are no pages, and false when the printer
// dialog is cancelled.
bool TlabelsDlg::PrintCurrentBadge(QPrinter& printer, bool askPrinter)
{
    const report::PreparedReport pages = PrepareBadge();
    if (pages.Empty())
        return false;
    if (askPrinter && !report::AskPrinter(printer, this))
        return false;
    return report::PrintPages(pages, printer);
}

void TlabelsDlg::btnPrintClick()
{
    {
        TBusyCursor busy;
        CurrentBadgeReport = GetBadgeReport();
        // Both sides print only when two-sided printing is checked; otherwise the page visibility
        // left by the last preview decides which side prints.
        if (twoSidedCardPrint->isChecked()) {
            Page1Visible = true;
            Page2Visible = true;
        }
        QPrinter printer(QPrinter::HighResolution);
        PrintCurrentBadge(printer, true);
    }
    // Runs after the busy cursor's scope ends and resets the page visibility to the open tab.
    btnPreviewClick();
}
