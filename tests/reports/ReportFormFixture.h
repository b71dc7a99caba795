/*
 * Builds a fresh report database for each test and hands out report forms bound to it. SetUp opens
 * the data module in a temporary folder, or on the PostgreSQL server when server is set first,
 * points the global DM at it and fills the tables through downloadsites::AddRow. TearDown clears
 * DM and the language offset again. Form() creates a TfrmReport on the same connection, with the
 * fixture's four export filters, so a test reads each filter's FileName after designing to see the
 * proposed name. BandRows and PreparedText walk a prepared report's pages, bands and texts to
 * compare what would print.
 */
#pragma once
// A site database for the printed reports: two locations (one "O'Brien's") that both have a reader
// "Door", connection groups with and without readers, a reader group with members and an empty one,
// access groups, live transactions of each category, card holders and activity-log lines. The export
// filters are the program's four; the program clock stands on 13 March 2026.
#include "data/DataModule.h"
#include "data/DownloadSites.h"
#include "data/WorkstationSession.h"
#include "reports/ReportForm.h"
#include "platform/report/Exports.h"
#include "platform/vcl/Clock.h"
#include "support/OpenDataModule.h"
#include "support/PgServer.h"
#include "support/QtPrinters.h"
#include "support/SqliteRows.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include <gtest/gtest.h>
#include <memory>

class ReportFormFixture : public ::testing::Test {
protected:
    // The tests' PostgreSQL database instead of the folder's, when set before SetUp.
    QString server;

    void SetUp() override
    {
        // Opened first, because every later step writes through this module's connection.
        dm = OpenDataModule(folder.path(), server);
        DM = dm.get(); // the readers' calculated fields
        dm->Session = &session;
        // Full rights by default; the service tests lower them to check what each level prints.
        session.TransPriv = PrivFull;
        session.UserPriv = PrivFull;
        using downloadsites::AddRow;
        ads::TAdsConnection& db = dm->TalvexConnection;
        // O'Brien's goes in first, so a report that prints Main first shows it sorts locations by
        // name.
        for (const QString& location : { QString("O'Brien's"), QString("Main") })
            AddRow(db, "LOCATIONS.DBF", { { "LOCATION", location } });
        // Connection groups: COM 12 and a modem in O'Brien's, one without readers in Main.
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "O'Brien's" }, { "GROUP_ID", "Serial" }, { "CON_TYPE", 0 }, { "COM_PORT", 12 }, { "MEMO", "Front desk" } });
        // In the system report CON_TYPE 1 prints as Modem, 2 as the TCP/IP text, and 0 as COM with
        // the port number, e.g. COM12 above.
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "O'Brien's" }, { "GROUP_ID", "Dialup" }, { "CON_TYPE", 1 } });
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Net" }, { "CON_TYPE", 2 } });
        // No reader names Unused, so the system report leaves it out and prints three connection
        // groups.
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Unused" }, { "CON_TYPE", 2 } });
        // Reader groups: "Lobby" with members, "Empty" without.
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Lobby" }, { "GRP_NODE", 1 } });
        // Empty has no GRP_RDR rows, so only Lobby appears among the reader groups.
        AddRow(db, "GROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Empty" }, { "GRP_NODE", 2 } });
        // Both locations get a reader Door on node 1, so any lookup that ignores the location
        // would mix them up; version 310 prints as 3.10.
        AddReaderRow(db, "O'Brien's", "Door", 1, "Serial", "OB-1", 1, 310);
        AddReaderRow(db, "O'Brien's", "Back", 2, "Dialup", "OB-2", 2, 320);
        AddReaderRow(db, "Main", "Door", 1, "Net", "MN-1", 3, 330);
        // Lower-case door in Main: the report must match it to Main's Door in any case and print
        // serial MN-1, not OB-1.
        AddRow(db, "GRP_RDR.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Lobby" }, { "READER_ID", "door" }, { "NODE_ID", 1 } });
        AddRow(db, "USRGROUPS.DBF", { { "LOCATION", "O'Brien's" }, { "GROUP_ID", "Staff" }, { "TIME_ZONE", 3 }, { "MEMO", "All staff" } });
        AddRow(db, "USRGROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", "Staff" }, { "TIME_ZONE", 4 } });
        // The last argument prints in the access group reports' Time Zone column, one value per
        // reader.
        downloadsites::AddAccess(db, "O'Brien's", "Staff", "Door", 1, 5);
        downloadsites::AddAccess(db, "O'Brien's", "Staff", "Back", 2, 6);
        downloadsites::AddAccess(db, "Main", "Staff", "Door", 1, 7);

        // Transactions: valid use, violation and system rows.
        AddTransaction(db, 8, 5, 0, 101, "Lee", "Ann", "Staff", "Door", "O'Brien's", "Valid card");
        AddTransaction(db, 9, 15, 1, 102, "Moss", "Bo", "Staff", "Back", "O'Brien's", "Invalid card");
        // Card 0 and empty names: a row with no holder.
        AddTransaction(db, 10, 45, 70, 0, "", "", "", "Door", "Main", "Communications lost");
        // Card holders.
        for (const auto& [card, last, first, location, dept] :
            std::initializer_list<std::tuple<int, const char*, const char*, const char*, const char*>> {
                { 101, "Lee", "Ann", "O'Brien's", "Sales" }, { 102, "Moss", "Bo", "O'Brien's", "Stores" },
                { 103, "Kay", "Cy", "Main", "Sales" } })
            AddRow(db, "CARDUS2.DBF", { { "USERNUM", card }, { "LASTNAME", last }, { "FIRSTNAME", first },
                { "LOCATION", location }, { "DEPT", dept }, { "USRGRP_ID", "Staff" }, { "USER_6", "IN" } });
        // Scoped to SetUp, so it is in place only while the two activity-log lines below are
        // written.
        vcl::TestClock logClock(QDateTime(QDate(2026, 3, 9), QTime(7, 5)));
        dm->LogActivity("Operator: Ann added");
        dm->LogActivity("Card holder 12 <Lee> changed");
    }

    void TearDown() override
    {
        // LanguageOffset is global; a test that switches language would otherwise leave its offset
        // for the next test.
        LanguageOffset = 0;
        // dm is destroyed after TearDown returns, so the global must not keep pointing at it.
        DM = nullptr;
    }

    // type goes to RDR_TYPE and version to SW_REV, which the system report prints with two
    // decimals.
    static void AddReaderRow(ads::TAdsConnection& db, const QString& location, const QString& name, int node,
        const QString& group, const QString& serial, int type, int version)
    {
        downloadsites::AddRow(db, "READERS.DBF",
            { { "LOCATION", location }, { "READER_ID", name }, { "NODE_ID", node }, { "GROUP_ID", group },
                { "SERIAL_NUM", serial }, { "RDR_TYPE", type }, { "SW_REV", version } });
    }

    static void AddTransaction(ads::TAdsConnection& db, int hour, int minute, int type, int card, const QString& last,
        const QString& first, const QString& group, const QString& reader, const QString& location, const QString& text)
    {
        // Every row gets the same TRANSDATE; hour and minute set each row's time column.
        downloadsites::AddRow(db, "QVTRANS.DBF",
            { { "HOUR", hour }, { "MINUTE", minute }, { "TRANS_TYPE", type }, { "USER_ID", card },
                { "LASTNAME", last }, { "FIRSTNAME", first }, { "USRGRP_ID", group }, { "READER_ID", reader },
                { "LOCATION", location }, { "STR_TRANS", text }, { "TRANSDATE", QDate(2026, 3, 12) } });
    }

    // The texts of every band of that name, in print order, one list per printed row.
    static QList<QStringList> BandRows(const report::PreparedReport& prepared, const QString& band)
    {
        QList<QStringList> rows;
        // Pages are walked in order and bands in page order, so the lists follow print order; with
        // no matching band the result is empty, and value(0) on it gives an empty row.
        for (const report::PreparedPage& page : prepared.pages)
            for (const report::PreparedBand& placed : page.bands)
                if (placed.name == band) {
                    QStringList texts;
                    for (const report::PreparedText& text : placed.texts)
                        texts << text.text;
                    rows << texts;
                }
        return rows;
    }

    // Returns the first text anywhere that contains needle, or an empty string; the first match
    // wins, so a needle that rows also contain still finds the page header's text, which prints
    // first.
    static QString PreparedText(const report::PreparedReport& prepared, const QString& needle)
    {
        for (const report::PreparedPage& page : prepared.pages)
            for (const report::PreparedBand& placed : page.bands)
                for (const report::PreparedText& text : placed.texts)
                    if (text.text.contains(needle))
                        return text.text;
        return {};
    }

    std::unique_ptr<TfrmReport> Form()
    {
        // The four filters are fixture members shared by every form a test makes, so the last
        // design decides their FileName.
        auto form = std::make_unique<TfrmReport>(dm->TalvexConnection,
            report::ExportFilters { &pdf, &html, &text, &xlsx });
        // Now is fixed, so titles and proposed file names carry that date and not today's.
        form->Now = [] { return QDateTime(QDate(2026, 3, 13), QTime(9, 30)); };
        return form;
    }

    // Declared before dm, so the folder outlives the data module opened in it.
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    TWorkstationSession session;
    // Default names; designing a report replaces the names of the filters it renames.
    report::PdfExport pdf { "TALVEX Rpt.pdf" };
    report::HtmlExport html { "TALVEX Rpt.htm" };
    report::TextExport text { "TALVEX Rpt.txt" };
    report::XlsxExport xlsx { "TALVEX Rpt.xlsx" };
};
