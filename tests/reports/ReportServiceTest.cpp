// The report commands as the program calls them: rights, the preview each opens without a modal loop,
// printing through one answered dialog, and prepared pages that neither change nor wait while another
// connection writes. The system report also on the tests' PostgreSQL server.
#include "ReportFormFixture.h"

#include "reports/ReportService.h"
#include "platform/report/Preview.h"
#include "platform/report/Printing.h"

#include <QProcess>
#include <chrono>

class ReportServiceTest : public ReportFormFixture {
protected:
    void SetUp() override
    {
        ReportFormFixture::SetUp();
        // Built on the data module the fixture just opened and on the fixture's four filters, so
        // this must come after ReportFormFixture::SetUp.
        service = std::make_unique<TReportService>(*dm, report::ExportFilters { &pdf, &html, &text, &xlsx });
    }

    QStringList ShownCaptions() const
    {
        // The titles of the recorded previews, in the order they were opened.
        QStringList captions;
        for (const auto& dialog : previews.Shown())
            captions << dialog->windowTitle();
        return captions;
    }

    // Records each preview the service opens so tests can read them back.
    report::PreviewRecorder previews;
    std::unique_ptr<TReportService> service;
};

TEST_F(ReportServiceTest, EachCommandOpensItsPreviewAndNoRightsOpenNothing)
{
    // The tables are opened before any command runs.
    dm->ApllTrans.Open();
    dm->AplCrdUsr.Open();
    dm->adsTblActivity.Open();
    // With no rights for transactions or users, none of these three commands opens a preview.
    session.TransPriv = PrivNone;
    session.UserPriv = PrivNone;
    service->PrintReport(PrintedReport::Transactions);
    service->PrintReport(PrintedReport::Users);
    service->PrintUserReport(true);
    EXPECT_TRUE(previews.Shown().empty());

    // View-only and partial rights are enough for each of these commands; the captions follow the
    // call order.
    session.TransPriv = PrivViewOnly;
    session.UserPriv = PrivPartial;
    service->PrintReport(PrintedReport::Transactions);
    service->PrintReport(PrintedReport::Users);
    service->PrintUserReport(true);
    service->PrintReport(PrintedReport::Network);
    service->PrintAccessGroupReport("Main", "Staff");
    service->PrintActivityReport();
    EXPECT_EQ(ShownCaptions(), QStringList({ "Transaction Report", "User Report", "User Detail Report",
                                   "TALVEX System Report", "TALVEX Access Group Report", "System Activity Log" }));
    // View-only transaction rights: the card column is left out of what is printed.
    const report::PreparedReport& transactions = previews.Shown()[0]->Preview()->Report();
    // Under view-only transaction rights, the first preview's heading has no card column.
    EXPECT_FALSE(BandRows(transactions, "PageHeader1").value(0).contains("Card #"));
    // Each preview holds at least one prepared page.
    for (const auto& dialog : previews.Shown())
        EXPECT_GE(dialog->Preview()->PageCount(), 1);
}

TEST_F(ReportServiceTest, PagesNeitherChangeNorWaitWhileAnotherConnectionWrites)
{
    dm->ApllTrans.Open();
    // A second connection to the same folder, as administrator, holds an uncommitted row.
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.SetUsername(ads::kAdministratorUser);
    other.Connect();
    other.BeginTransaction();
    AddTransaction(other, 11, 0, 0, 104, "Ghost", "Gus", "Staff", "Door", "Main", "Valid card");

    // Preparing must not wait on the other connection's open transaction.
    const auto started = std::chrono::steady_clock::now();
    service->PrintTransactionReport();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_EQ(previews.Shown().size(), 1u);
    report::ReportPreview* preview = previews.Last()->Preview();
    // Three rows: the fixture's, without the uncommitted one.
    EXPECT_EQ(BandRows(preview->Report(), "MasterData1").size(), 3);
    other.Commit();
    AddTransaction(other, 12, 0, 0, 105, "Later", "Lu", "Staff", "Door", "Main", "Valid card");
    // Rows committed after preparing do not reach pages already prepared.
    EXPECT_EQ(BandRows(preview->Report(), "MasterData1").size(), 3);
    EXPECT_EQ(preview->Find("Ghost"), 0);
    EXPECT_EQ(preview->Find("Moss"), 1);

    // Printed from the prepared pages after one answered dialog.
    report::PrintDialogRecorder dialogs;
    // The print dialog is answered with a file, so printing writes a PDF.
    dialogs.AnswerToFile(folder.file("printed.pdf"));
    preview->Print();
    EXPECT_EQ(dialogs.Asked(), 1);
    QProcess pdftotext;
    // Needs pdftotext on the path; -layout keeps each printed line together.
    pdftotext.start("pdftotext", { "-layout", folder.file("printed.pdf"), "-" });
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Transaction Report: All"));
    EXPECT_TRUE(printed.contains("Moss"));
    // The PDF comes from the prepared pages, so the row committed after them is absent.
    EXPECT_FALSE(printed.contains("Ghost"));
    // All three rows fit on one page.
    EXPECT_TRUE(printed.contains("Page 1 of 1"));
}

class ReportServerTest : public ReportFormFixture {
protected:
    void SetUp() override
    {
        // Skipped when no server is available; GTEST_SKIP returns from SetUp, so the fixture's
        // SetUp never runs.
        PgServer& pg = PgServer::Instance();
        if (!pg.Available())
            GTEST_SKIP() << "PostgreSQL skipped: " << pg.Reason().toStdString();
        // server must be set before the fixture's SetUp opens the data module on it.
        server = pg.NewDatabase();
        ReportFormFixture::SetUp();
    }
};

TEST_F(ReportServerTest, SystemReportWalksTheSitesOnTheServer)
{
    // The same expectations as on the folder database: location order, case-free member lookup and
    // access rows.
    auto form = Form();
    form->DesignExploreReport();
    form->Prepare(form->frxExploreReport);
    const report::PreparedReport& prepared = form->frxExploreReport.Prepared();
    EXPECT_EQ(BandRows(prepared, "MasterData1"), (QList<QStringList> { { "Location: ", "Main" }, { "Location: ", "O'Brien's" } }));
    EXPECT_EQ(BandRows(prepared, "SubdetailData1"), (QList<QStringList> { { "door", "MN-1", "1", "3.30", "QV-LPX" } }));
    EXPECT_EQ(BandRows(prepared, "SubdetailData3"),
        (QList<QStringList> { { "Door", "7", "1" }, { "Back", "6", "2" }, { "Door", "5", "1" } }));
    EXPECT_EQ(BandRows(prepared, "DetailData2").size(), 3);
}

TEST_F(ReportServiceTest, EveryFormatHoldsTheReportsRows)
{
    dm->ApllTrans.Open();
    service->PrintTransactionReport();
    ASSERT_EQ(previews.Shown().size(), 1u);
    const report::PreparedReport& prepared = previews.Last()->Preview()->Report();
    // Runs an external tool and returns its standard output; each tool must be installed.
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    ASSERT_TRUE(pdf.Export(prepared, folder.file("t.pdf"), nullptr));
    ASSERT_TRUE(html.Export(prepared, folder.file("t.htm"), nullptr));
    ASSERT_TRUE(text.Export(prepared, folder.file("t.txt"), nullptr));
    ASSERT_TRUE(xlsx.Export(prepared, folder.file("t.xlsx"), nullptr));
    // PDF and XLSX are turned into text by external tools, and only the first worksheet's XML is
    // read.
    const std::pair<const char*, QString> outputs[] = {
        { "pdf", run("pdftotext", { "-layout", folder.file("t.pdf"), "-" }) },
        { "html", QString::fromUtf8(folder.read("t.htm")) },
        { "text", QString::fromUtf8(folder.read("t.txt")) },
        { "xlsx", run("unzip", { "-p", folder.file("t.xlsx"), "xl/worksheets/sheet1.xml" }) },
    };
    for (const auto& [format, output] : outputs) {
        SCOPED_TRACE(format);
        for (const char* value : { "Transaction Report: All", "Valid card", "Invalid card", "Communications lost", "Bo Moss", "102" })
            EXPECT_TRUE(output.contains(value)) << value;
        // HTML and the worksheet XML may write the apostrophe as an entity, so any of the three
        // spellings counts.
        EXPECT_TRUE(output.contains("O'Brien's") || output.contains("O&apos;Brien&apos;s") || output.contains("O&#39;Brien&#39;s"));
    }
}
