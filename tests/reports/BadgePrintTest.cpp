// Badges printed to a PDF-file printer and read back with the platform's PDF tools and a bar-code
// reader: page size, texts, photos and bar codes; the badge runs of the Users page and their rights.
#include "reports/BadgeFixture.h"
#include "reports/BadgeService.h"
#include "reports/UserPropReport.h"
#include "platform/report/Preview.h"
#include "platform/report/Printing.h"
#include "platform/vcl/FileChooser.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Runs a command-line tool and returns its standard output. A tool that fails to start or runs
// past 60 seconds returns the program's name in angle brackets instead.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return "<" + program + " did not finish>";
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns a 60 by 80 JPEG of one colour at quality 95, used as a holder's blob photo in U_PHOTO.
QByteArray Jpeg(const QColor& colour)
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

} // namespace

class BadgePrinting : public BadgeFixture {
protected:
    void SetUp() override
    {
        BadgeFixture::SetUp();
        // The service is built after the base SetUp, because it takes the designer and the session
        // state made there.
        service = std::make_unique<TBadgeService>(*labels, state);
    }

    // Posts at once, so the printing code reads the change from the table.
    void SetHolder(int card, const QString& field, const QVariant& value)
    {
        ASSERT_TRUE(GoToHolder(card));
        dm->AplCrdUsr.Edit();
        dm->AplCrdUsr.FieldByName(field).SetValue(value);
        dm->AplCrdUsr.Post();
    }

    // The template every holder prints with.
    void UseTemplate(const BadgeTemplate& t)
    {
        // Every fixture holder names the default template, so saving this one under the default
        // name changes what each of them prints.
        labels->ShowTemplate(t);
        labels->SaveTemplate(DefaultName(), false);
    }

    // The front page of a PDF as an image at 300 dots per inch.
    QImage PageImage(const QString& pdf, int page)
    {
        const QString stem = folder.file(QString("page%1").arg(page));
        // Renders only the given page; -singlefile writes stem.png with no page suffix, which the
        // QImage then reads.
        RunTool("pdftoppm", { "-r", "300", "-png", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", pdf, stem });
        return QImage(stem + ".png");
    }

    std::unique_ptr<TBadgeService> service;
    report::PrintDialogRecorder printDialog;
};

TEST_F(BadgePrinting, HoldersPrintWithTheirPhotosTextsAndBarCodesOnCardPages)
{
    QDir(folder.path()).mkpath("User_photos");
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    green.save(QDir(folder.path()).filePath("User_photos/moss.png"));
    green.save(folder.file("outside.png"));
    // Holder 101 has a red blob photo, 102 has a green file inside the photo folder, and 104 has a
    // green file one level above it, which must not be used.
    SetHolder(101, "U_PHOTO", Jpeg(QColor(220, 0, 0)));
    SetHolder(102, "PHOTFNAME", "moss.png");
    SetHolder(104, "PHOTFNAME", "../outside.png");
    BadgeTemplate t;
    t.titlePrefix = "Rank";
    t.barcodeType = 3; // Code 39
    t.barcodeField = 1; // the employee number
    t.showLogo = false;
    t.gradientType = 8; // a plain white page
    UseTemplate(t);
    // With two-sided printing on, each holder gives a front and a back page, so three holders make
    // six pages.
    vcl::Registry::WriteBool({}, "twoSidedCardPrint", true);

    const QString pdf = folder.file("badges.pdf");
    printDialog.AnswerToFile(pdf);
    dm->AplCrdUsr.First();
    QList<qint64> records;
    // Records are collected by number, then the cursor is put back on 101 so the test can check it
    // is restored after printing.
    for (int card : { 101, 102, 104 }) {
        GoToHolder(card);
        records << dm->AplCrdUsr.RecNo();
    }
    dm->AplCrdUsr.First();
    service->PrintSelectedBadges(records);
    EXPECT_EQ(printDialog.Asked(), 1);
    EXPECT_EQ(dm->AplCrdUsr.FieldByName("USERNUM").AsInteger(), 101); // the row is back

    const QString info = RunTool("pdfinfo", { pdf });
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+6"))) << info.toStdString();
    // 153 by 243 points is 2.125 by 3.375 inches (153/72 and 243/72), a portrait card page; the
    // pattern also accepts 244 and fractions for rounding.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+153(\\.\\d+)? x 24[34](\\.\\d+)? pts"))) << info.toStdString();
    const QString text = RunTool("pdftotext", { "-layout", pdf, "-" });
    // 104 is found as a card number, and Rank Guard shows the title prefix joined to the title by
    // a space.
    for (const char* expected : { "Lee, Ann B", "Moss, Bo", "Kay, Cy", "Rank Guard", "Stores", "E101", "104" })
        EXPECT_TRUE(text.contains(expected)) << expected;

    // Front pages 1, 3, 5: the photo box's middle shows the photo, or the white page.
    const QRectF box = DesignedGeometry(0).photo;
    // Geometry is in 96-per-inch units, so multiplying by 300/96 gives pixels of the 300 dpi
    // render; a centre at 96 units becomes pixel 300.
    const QPoint middle(int(box.center().x() * 300 / 96), int(box.center().y() * 300 / 96));
    struct Photo {
        int page;
        QColor colour;
    };
    // Page 5 is holder 104's front. Its ../outside.png is refused, so the middle stays white
    // rather than green.
    for (const Photo& p : { Photo { 1, QColor(220, 0, 0) }, Photo { 3, QColor(0, 200, 0) }, Photo { 5, Qt::white } }) {
        const QColor seen = PageImage(pdf, p.page).pixelColor(middle);
        // A tolerance of 12 absorbs colour drift from JPEG and rendering; blue is not compared.
        EXPECT_NEAR(seen.red(), p.colour.red(), 12) << p.page;
        EXPECT_NEAR(seen.green(), p.colour.green(), 12) << p.page;
    }
    // Back pages: the bar code reads back as the employee number.
    for (const auto& [page, value] : { std::pair { 2, "E101" }, std::pair { 4, "E102" }, std::pair { 6, "E104" } }) {
        PageImage(pdf, page).save(folder.file("back.png"));
        EXPECT_EQ(RunTool("zbarimg", { "-q", "--raw", folder.file("back.png") }).trimmed(), value) << page;
    }
}

TEST_F(BadgePrinting, EachSymbologyTheReaderKnowsDecodesToItsValue)
{
    struct Case {
        int type;
        const char* value;
        const char* read;
    };
    // Types 14 and 15 read back with one more trailing digit than given, and type 15 also with a
    // leading zero.
    for (const Case& c : { Case { 3, "CARD-42", "CARD-42" }, Case { 4, "CARD 42", "CARD 42" }, Case { 6, "Ab-12x", "Ab-12x" },
             Case { 7, "123456", "123456" }, Case { 0, "12345678", "12345678" }, Case { 8, "CODE93", "CODE93" },
             Case { 14, "590123412345", "5901234123457" }, Case { 15, "03600029145", "0036000291452" } }) {
        BadgeTemplate t;
        t.badgeType = 3;
        t.barcodeType = c.type;
        // Field 5 takes the static code, so each case's value is printed as given.
        t.barcodeField = 5;
        t.staticBarcode = c.value;
        t.useBackText = false;
        labels->ShowTemplate(t);
        // Only the back is printed, so page 1 of the PDF is the bar code side. The back text is
        // off, so nothing but the code is on it.
        labels->Page1Visible = false;
        labels->Page2Visible = true;
        const QString pdf = folder.file("code.pdf");
        printDialog.AnswerToFile(pdf);
        QPrinter printer(QPrinter::HighResolution);
        ASSERT_TRUE(labels->PrintCurrentBadge(printer, true));
        PageImage(pdf, 1).save(folder.file("code.png"));
        EXPECT_EQ(RunTool("zbarimg", { "-q", "--raw", folder.file("code.png") }).trimmed(), c.read) << c.type;
    }
    // A value the symbology refuses leaves the bar code out; the badge still prints.
    BadgeTemplate t;
    // Letters under type 14 are refused: the layout hides the bar code, but both pages are still
    // produced.
    t.barcodeType = 14;
    t.barcodeField = 5;
    t.staticBarcode = "letters";
    BadgeValues values;
    values.barcodeText = "letters";
    const std::optional<BadgeLayout> b = LayOutBadge(t, values);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->barcodeVisible);
    EXPECT_EQ(BadgePages(*b, true, true).pages.size(), 2u);
}

TEST_F(BadgePrinting, ARangePrintsThePresentHoldersInOrderAndRestoresTheList)
{
    // Both the Name index and the position on 102 must survive the range print.
    dm->AplCrdUsr.SetIndexName("Name");
    GoToHolder(102);
    const qint64 before = dm->AplCrdUsr.RecNo();
    labels->Page1Visible = true;
    labels->Page2Visible = false;
    const QString pdf = folder.file("range.pdf");
    printDialog.AnswerToFile(pdf);
    // The range 100 to 105 with location main picks 101, 102 and 104: 103 is at Side, and main
    // matches Main despite the case. They print in card order, not in the Name order of the
    // current index.
    service->PrintBadgeRange(100, 105, "main");
    EXPECT_EQ(printDialog.Asked(), 1);
    // pdftotext ends each page with a form feed, so splitting on it gives one string per page.
    const QStringList pages = RunTool("pdftotext", { pdf, "-" }).split('\f', Qt::SkipEmptyParts);
    QStringList cards;
    for (const QString& page : pages)
        for (const char* card : { "101", "102", "103", "104" })
            if (page.contains(card))
                cards << card;
    EXPECT_EQ(cards, QStringList({ "101", "102", "104" }));
    EXPECT_EQ(dm->AplCrdUsr.IndexName(), "Name");
    EXPECT_EQ(dm->AplCrdUsr.RecNo(), before);
}

TEST_F(BadgePrinting, OneSidedSelectionPrintsFrontsOnly)
{
    vcl::Registry::WriteBool({}, "twoSidedCardPrint", false);
    // Even with two-sided printing off and the back tab current, only fronts print, one per
    // holder.
    labels->PageControl1->setCurrentWidget(labels->TSBadgeBack);
    const QString pdf = folder.file("fronts.pdf");
    printDialog.AnswerToFile(pdf);
    QList<qint64> records;
    for (int card : { 104, 101, 102 }) {
        GoToHolder(card);
        records << dm->AplCrdUsr.RecNo();
    }
    service->PrintSelectedBadges(records);
    const QStringList pages = RunTool("pdftotext", { pdf, "-" }).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    // Pages follow the order of the record list (104, 101, 102), not card order.
    EXPECT_TRUE(pages[0].contains("Kay"));
    EXPECT_TRUE(pages[1].contains("Lee"));
    EXPECT_TRUE(pages[2].contains("Moss"));
    // The designer's check box ends unchecked, matching the registry value written above.
    EXPECT_FALSE(labels->twoSidedCardPrint->isChecked());
}

TEST_F(BadgePrinting, AnOperatorWithoutFullUserRightsIsRefusedEveryBadgeCall)
{
    // With PrivPartial, each of the four calls shows the refusal once, opens no designer and asks
    // for no printer.
    state.UserPriv = PrivPartial;
    const QString refusal = "Operators of the 'Guards group do not have access to the 'Badge' function.";
    bool opened = false;
    labels->ExecDialog = [&](TlabelsDlg&) {
        opened = true;
        return 0;
    };
    service->ShowBadgeTemplates();
    EXPECT_FALSE(service->ShowBadgeDesignerForHolder({}, {}));
    service->PrintSelectedBadges({});
    service->PrintBadgeRange(1, 200, "Main");
    EXPECT_EQ(boxes.Texts(), QStringList(4, refusal));
    EXPECT_FALSE(opened);
    EXPECT_EQ(printDialog.Asked(), 0);
    state.UserPriv = PrivFull;
    service->ShowBadgeTemplates();
    EXPECT_TRUE(opened);
    // ShowBadgeTemplates opens the designer on its own, not as if from the card-holder dialog.
    EXPECT_FALSE(labels->OpenedFromCardHolder);
}

TEST_F(BadgePrinting, TheUserPropertiesSheetNamesItsExportsAfterTheHolder)
{
    ASSERT_TRUE(GoToHolder(101));
    labels->edtCardNumPrefix->setText("No.");
    // The export name joins the sheet title straight to Lee_Ann_B_ and the extension, with no
    // separator after the title.
    EXPECT_EQ(UserPropExportName(dm->AplCrdUsr, ".pdf"), "User PropertiesLee_Ann_B_.pdf");
    // Field captions come from the given function, so user fields show as F followed by their
    // number, next to the holder's values.
    const report::PreparedReport sheet = PrepareUserPropReport(*labels, { [](int field) { return QString("F%1").arg(field); } });
    QStringList texts;
    for (const report::PreparedText& text : sheet.pages.at(0).bands.at(0).texts)
        texts << text.text;
    // The card number carries the designer's prefix No. followed by a space.
    for (const char* expected : { "User Properties", "Last:", "Lee", "Card #:", "No. 101", "F4:", "Guard", "F2:", "77101" })
        EXPECT_TRUE(texts.contains(expected)) << expected;
}

// The designer's preview carries its own Close: like the designer's Close button it closes the designer
// with the preview.
TEST_F(BadgePrinting, ThePreviewsCloseAndTheDesignersCloseEachCloseTheDesigner)
{
    // The preview's action is tried first, and the designer's button only if the preview has no
    // child of that name; either way the dialog must end hidden and rejected.
    for (const char* way : { "actClose", "btnClose" }) {
        SCOPED_TRACE(way);
        bool closed = false;
        labels->ExecDialog = [&](TlabelsDlg& dialog) {
            dialog.show();
            if (auto* action = dialog.frxPreview1->findChild<QAction*>(way))
                action->trigger();
            else
                dialog.findChild<QPushButton*>(way)->click();
            closed = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
            return dialog.result();
        };
        service->ShowBadgeTemplates();
        EXPECT_TRUE(closed);
    }
}

TEST_F(BadgePrinting, AHolderNamedWithSeparatorsSavesTheSheetInsideTheChosenFolder)
{
    // The holder's names are full of path separators and dots, which must not carry the export out
    // of the chosen folder.
    SetHolder(101, "LASTNAME", "../../../elsewhere/x");
    SetHolder(101, "FIRSTNAME", "y\\..\\z");
    report::PdfExport pdf { "unset.pdf" };
    // The export starts with a name of its own, which the proposal must replace.
    service->Exports.pdf = &pdf;
    report::PreviewRecorder previews;
    ASSERT_TRUE(GoToHolder(101));
    service->PrintUserProperties(nullptr);
    ASSERT_NE(previews.Last(), nullptr);
    QAction* exportPdf = previews.Last()->Preview()->ToolBar()->findChild<QAction*>("actExportPdf");
    ASSERT_NE(exportPdf, nullptr);

    // The chooser proposes a plain name; saved as proposed in the chosen folder, the file lands there.
    vcl::FileChooserRecorder chooser;
    exportPdf->trigger(); // cancelled: only the proposal is looked at
    ASSERT_EQ(chooser.Requests().size(), 1u);
    const QString proposed = chooser.Requests()[0].proposedName;
    EXPECT_EQ(proposed, "User Properties______elsewhere_x_y___z_B_.pdf");
    const QDir chosen(folder.file("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen.path()));
    // Answering with the proposal inside the chosen folder must put exactly that one file there.
    chooser.Answer(chosen.filePath(proposed));
    exportPdf->trigger();
    EXPECT_EQ(chosen.entryList(QDir::Files), QStringList { proposed });
    // Nothing named elsewhere appears in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(folder.file("elsewhere")));
}
