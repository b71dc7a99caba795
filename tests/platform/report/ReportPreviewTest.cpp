// The preview on the offscreen platform: opened without a modal loop, it steps, zooms, finds, shows a
// page, prints after one answered print dialog and exports under the filter's proposed name.
#include "ReportFixture.h"

#include "platform/report/Preview.h"
#include "platform/report/Printing.h"
#include "platform/vcl/FileChooser.h"
#include "support/QtPrinters.h"
#include "support/RealTimeUntil.h"

#include <QAction>
#include <QImage>
#include <QPdfView>
#include <QRegularExpression>
#include <QToolBar>

using namespace report;

// Adds text and PDF export filters with proposed file names, plus a recorder that captures each
// preview window shown.
class ReportPreviewTest : public ReportFixture {
protected:
    // The filter list has four slots, and only the PDF and text slots are filled. The filters left
    // empty get hidden toolbar commands. Returns null if no preview window was recorded.
    ReportPreview* Open()
    {
        auto rep = SiteReport();
        rep->Prepare(now);
        ShowPreview(rep->TakePrepared(), { &pdf, nullptr, &text, nullptr }, "Sites");
        return previews.Last() ? previews.Last()->Preview() : nullptr;
    }

    PreviewRecorder previews;
    PdfExport pdf { "Sites_03-13-2026.pdf" };
    TextExport text { "Sites_03-13-2026.txt" };
};

TEST_F(ReportPreviewTest, OpensWithoutBlockingStepsZoomsAndFinds)
{
    ReportPreview* preview = Open();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(previews.Last()->isVisible());
    EXPECT_EQ(previews.Last()->windowTitle(), "Sites");
    ASSERT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(preview->CurrentPage(), 0);
    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), 1);
    // Stepping past the last page stays on the last page.
    preview->NextPage();
    EXPECT_EQ(preview->CurrentPage(), 1);
    preview->ToolBar()->findChild<QAction*>("actFirst")->trigger();
    EXPECT_EQ(preview->CurrentPage(), 0);
    preview->ToolBar()->findChild<QAction*>("actLast")->trigger();
    EXPECT_EQ(preview->CurrentPage(), 1);

    preview->FirstPage();
    // Find returns the number of matches and leaves the preview on a page holding one of them.
    // Here that is page 1, searching from page 0.
    EXPECT_EQ(preview->Find("Door 12"), 1);
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_EQ(preview->Find("Door 1"), 4); // Door 1, 10, 11, 12
    EXPECT_EQ(preview->CurrentPage(), 0);
    EXPECT_EQ(preview->Find("Nowhere"), 0);

    const double zoom = preview->Zoom();
    preview->ZoomIn();
    EXPECT_GT(preview->Zoom(), zoom);
    // One step in followed by two steps out ends below the starting zoom.
    preview->ZoomOut();
    preview->ZoomOut();
    EXPECT_LT(preview->Zoom(), zoom);

    // The page in view is drawn (in the background): a grab comes to hold dark (text) pixels.
    previews.Last()->resize(800, 600);
    // Samples every second pixel in each direction and counts those with a grey level under 100 as
    // dark.
    const auto darkPixels = [preview] {
        const QImage shot = preview->View()->viewport()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                dark += qGray(shot.pixel(x, y)) < 100;
        return dark;
    };
    // Drawing happens in the background, so the check polls in real time until more than 20 dark
    // samples appear.
    EXPECT_TRUE(RealTimeUntil([&] { return darkPixels() > 20; }));
    // The export filters that were not given have no command.
    EXPECT_FALSE(preview->ToolBar()->findChild<QAction*>("actExportHtml")->isVisible());
}

TEST_F(ReportPreviewTest, PrintsAfterOneAnsweredDialogAndNothingWhenCancelled)
{
    ReportPreview* preview = Open();
    ASSERT_NE(preview, nullptr);
    PrintDialogRecorder dialogs;
    // The recorder answers the next print dialog by printing to this PDF file; Asked counts the
    // dialogs shown.
    dialogs.AnswerToFile(folder.file("printed.pdf"));
    preview->ToolBar()->findChild<QAction*>("actPrint")->trigger();
    EXPECT_EQ(dialogs.Asked(), 1);
    // These checks need pdfinfo and pdftotext on the path. Two pages and "Page 2 of 2" show that
    // the total was filled in.
    EXPECT_TRUE(Run("pdfinfo", { folder.file("printed.pdf") }).contains(QRegularExpression("Pages: +2")));
    EXPECT_TRUE(Run("pdftotext", { folder.file("printed.pdf"), "-" }).contains("Page 2 of 2"));
    // The dialog is still shown when no answer is queued, and it counts as cancelled.
    preview->Print(); // no answer: cancelled
    EXPECT_EQ(dialogs.Asked(), 2);
}

TEST_F(ReportPreviewTest, ExportProposesTheFiltersNameAndWritesTheChosenFile)
{
    ReportPreview* preview = Open();
    ASSERT_NE(preview, nullptr);
    vcl::FileChooserRecorder chooser;
    chooser.Answer(folder.file("chosen.txt"));
    preview->ToolBar()->findChild<QAction*>("actExportText")->trigger();
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_TRUE(chooser.Requests()[0].save);
    EXPECT_EQ(chooser.Requests()[0].proposedName, "Sites_03-13-2026.txt");
    // The chooser's answer, not the proposed name, decides where the export is written.
    EXPECT_TRUE(QString::fromUtf8(folder.read("chosen.txt")).contains("Door 12"));
    preview->ToolBar()->findChild<QAction*>("actExportPdf")->trigger(); // cancelled: nothing written
    EXPECT_EQ(chooser.Requests()[1].proposedName, "Sites_03-13-2026.pdf");
    // The second request had no queued answer, so nothing was written under the proposed name.
    EXPECT_FALSE(QFile::exists(folder.file("Sites_03-13-2026.pdf")));
}
