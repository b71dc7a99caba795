/*
 * A test fixture that gives each test its own small database and a report definition built over
 * it. SetUp points the connection at the fixture's folder, defines both tables through the
 * dictionary and then appends their rows, so that tables exist before any cursor opens them.
 * SiteReport must run after SetUp. It opens two indexed cursors, keeps them in the fixture and
 * wires them into a master band and a detail band; the master's row events re-filter the detail
 * cursor. Run lets tests check files with outside command-line tools, and the fixed timestamp
 * keeps prepared output independent of the clock.
 */
#pragma once
// A small database for the report layer: sites and their doors, one site without doors, and a report
// that prints each site with its doors below it, ten doors to a page.
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/report/Report.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is set before Connect so that the dictionary and both tables are created inside
        // this test's folder.
        connection.SetConnectPath(folder.path());
        connection.Connect();
        ads::TAdsTableDef sites;
        sites.name = "SITES.DBF";
        sites.fields = ads::ParseFieldList("SITE,Char,30");
        // The SITE index orders the master rows by name. Rows are appended in a different order,
        // but the report prints "Empty site", then "North", then the remaining site; the first is
        // skipped because it has no doors.
        sites.indexes = { { "SITE", "SITE" } };
        connection.Dictionary().DefineTable(sites);
        ads::TAdsTableDef doors;
        doors.name = "DOORS.DBF";
        doors.fields = ads::ParseFieldList("SITE,Char,30;DOOR,Char,20;NODE,Numeric,3,0");
        // The key is site then node, so the doors come out in node order 1, 2, …, 12. Ordering by
        // the text "Door 10" would place it before "Door 2".
        doors.indexes = { { "SITEDOOR", "SITE;NODE" } };
        connection.Dictionary().DefineTable(doors);
        ads::TAdsTable siteRows(connection, "SITES");
        siteRows.Open();
        // The three sites cover a site with many doors, one with none and one with a single door.
        for (const QString& site : { QString("O'Brien's & <Sons>"), QString("Empty site"), QString("North") }) {
            siteRows.Append();
            siteRows.FieldByName("SITE").SetString(site);
            siteRows.Post();
        }
        ads::TAdsTable doorRows(connection, "DOORS");
        doorRows.Open();
        // Twelve doors are more than the page's data area holds, so this site's doors run onto a
        // second page.
        for (int node = 1; node <= 12; ++node)
            AddDoor(doorRows, "O'Brien's & <Sons>", QString("Door %1").arg(node), node);
        AddDoor(doorRows, "North", "Gate", 1);
    }

    // Every field is set between Append and Post, so each call stores one complete door row.
    static void AddDoor(ads::TAdsTable& table, const QString& site, const QString& door, int node)
    {
        table.Append();
        table.FieldByName("SITE").SetString(site);
        table.FieldByName("DOOR").SetString(door);
        table.FieldByName("NODE").SetInteger(node);
        table.Post();
    }

    // Sites, each with its doors; the page holds a header, a footer and about ten door rows.
    std::unique_ptr<report::Report> SiteReport()
    {
        using namespace report;
        sitesCursor = std::make_unique<ads::TAdsTable>(connection, "SITES");
        sitesCursor->SetIndexName("SITE");
        sitesCursor->Open();
        doorsCursor = std::make_unique<ads::TAdsTable>(connection, "DOORS");
        doorsCursor->SetIndexName("SITEDOOR");
        doorsCursor->Open();
        auto rep = std::make_unique<Report>("Sites");
        rep->Page.paperMm = QSizeF(100, 110);
        // The 100 × 110 mm paper with 5 mm margins leaves 90 × 100 mm; the 15 mm header and 6 mm
        // footer leave 79 mm for data. Page one is North 8 + Gate 7 + the next site 8 + eight
        // doors × 7 = 79 mm, so door 9 starts page two.
        rep->Page.leftMm = rep->Page.topMm = rep->Page.rightMm = rep->Page.bottomMm = 5;
        Band& header = rep->PageHeader(Mm(15));
        header.AddGradient({ "grad", QRectF(0, 0, Mm(90), Mm(10)) });
        TextStyle titleStyle;
        titleStyle.font.pointSize = 14;
        titleStyle.font.bold = true;
        titleStyle.align = HAlign::Centre;
        header.AddText(LiteralText("memoTitle", QRectF(0, 0, Mm(90), Mm(8)), "Site list", titleStyle));
        header.AddRule({ "line", QLineF(0, Mm(14), Mm(90), Mm(14)) });
        Band& footer = rep->PageFooter(Mm(6));
        TextStyle centred;
        centred.align = HAlign::Centre;
        // The page total is known only after every page has been laid out.
        footer.AddText(SpecialText("memoPage", QRectF(Mm(30), 0, Mm(40), Mm(5)), Content::PageOfPages, centred, "Page %1 of %2"));

        Band& site = rep->AddMasterData("MasterData1", Mm(8));
        site.DataSet = sitesCursor.get();
        TextStyle bold;
        bold.font.bold = true;
        site.AddText(FieldText("memoSite", QRectF(0, 0, Mm(90), Mm(7)), "SITE", bold));
        // The filter takes the site as a bound value rather than pasting it into the expression,
        // so the quote in a site name needs no escaping. A site with no matching door gets no
        // detail rows.
        const auto narrow = [this] {
            doorsCursor->SetFilter("SITE = ?", { sitesCursor->FieldByName("SITE").AsString() });
            doorsCursor->SetFiltered(true);
        };
        site.OnFirst = narrow;
        site.OnNext = narrow;
        Band& door = site.AddDetail("DetailData1", Mm(7));
        door.DataSet = doorsCursor.get();
        // Only this text follows the band's font, so OnBeforePrint can restyle it by changing
        // BandFont.
        door.AddText(FieldText("memoDoor", QRectF(Mm(5), 0, Mm(40), Mm(6)), "DOOR")).useBandFont = true;
        TextStyle right;
        right.align = HAlign::Right;
        door.AddText(FieldText("memoNode", QRectF(Mm(60), 0, Mm(20), Mm(6)), "NODE", right));
        // The rule lies on the band's bottom edge, 7 mm down a 7 mm band.
        door.AddRule({ "under", QLineF(0, Mm(7), Mm(90), Mm(7)), QColor(192, 192, 192) });
        return rep;
    }

    // Output of a command-line tool.
    static QString Run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        // After a timeout the failure names the program, and whatever output was read is still
        // returned.
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    TempFolder folder;
    ads::TAdsConnection connection;
    // The cursors are fixture members because the returned report points at them through DataSet
    // and the filter lambda. They must outlive the report.
    std::unique_ptr<ads::TAdsTable> sitesCursor;
    std::unique_ptr<ads::TAdsTable> doorsCursor;
    const QDateTime now { QDate(2026, 3, 13), QTime(9, 30) };
};
