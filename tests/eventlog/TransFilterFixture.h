#pragma once
// Transactions in two locations on a real database in a temporary folder, for the filter and the
// select-user dialogs: a reader named with an apostrophe, two readers of one name, card holders with
// blank names, events around midnight. Each row carries its tag in STR_TRANS, so that a row set can be
// compared with a plain SQL query's.
#include "TransSiteRows.h"
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "support/OpenDataModule.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// The store as the filter dialog sees it: which table the page shows, its location scope, and the pair
// the dialog hands over.
struct FilterStore : RecordingTransactions {
    bool archive = false;
    QString scope;
    QString liveExpr, liveText, archiveExpr, archiveText;
    bool ArchiveShown() const override { return archive; }
    QString ScopeLocation() const override { return scope; }
    void SetTransactionFilter(bool toArchive, const QString& expression, const QString& description) override
    {
        (toArchive ? archiveExpr : liveExpr) = expression;
        (toArchive ? archiveText : liveText) = description;
        calls << QString("SetTransactionFilter %1").arg(toArchive ? "archive" : "live");
    }
    void ApplyTransactionFilter() override { calls << "ApplyTransactionFilter"; }
    void UpdateTransactionCaption() override { calls << "UpdateTransactionCaption"; }
};

class TransFilterFixture : public ::testing::Test {
protected:
    TransFilterFixture()
        : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)))
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        state.TransPriv = PrivFull;
        state.UserPriv = PrivFull;
    }
    ~TransFilterFixture() override
    {
        DM = nullptr;
        QLocale::setDefault(QLocale::c());
    }

    struct Row {
        const char* tag;
        const char* location;
        const char* reader;
        QDate date;
        int hour, minute, category, card;
        const char* last;
        const char* first;
        int type = 0;
    };

    // The events: two locations, "Front Door" in both, an apostrophe in a reader's and a holder's name.
    void AddTransactions()
    {
        const QDate d1(2026, 3, 1), d2(2026, 3, 2), d3(2026, 3, 3), d0(2026, 2, 28);
        const Row rows[] = {
            { "r1", "North", "Front Door", d1, 22, 0, 0, 42, "Smith", "Ann" },
            { "r2", "North", "O'Brien's Door", d1, 23, 59, 1, 65535, "O'Brien", "Pat" },
            { "r3", "South", "Front Door", d2, 0, 0, 0, 42, "Smith", "Ann" },
            { "r4", "South", "Back Door", d2, 6, 0, 2, 0, "", "" },
            { "r5", "North", "O'Brien's Door", d2, 6, 1, 1, 7, "Jones", "Bo" },
            { "r6", "South", "Back Door", d3, 8, 0, 0, 8, "Lee", "Kim" },
            { "r7", "North", "Front Door", d3, 8, 5, 2, 0, "", "" },
            { "r8", "South", "front door", d3, 21, 59, 1, 42, "SMITH", "ann" },
            { "r9", "North", "Back Door", d0, 8, 0, 0, 65535, "O'Brien", "Pat" },
            { "r10", "South", "Back Door", d3, 7, 59, 1, 9, "Brien", "Pat" },
        };
        for (const Row& r : rows)
            AddTransaction(r);
    }

    qint64 AddTransaction(const Row& r)
    {
        ads::TAdsTable trans(DM->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        trans.Append();
        trans.FieldByName("STR_TRANS").SetString(r.tag);
        trans.FieldByName("LOCATION").SetString(r.location);
        trans.FieldByName("READER_ID").SetString(r.reader);
        trans.FieldByName("TRANSDATE").SetValue(r.date);
        trans.FieldByName("HOUR").SetInteger(r.hour);
        trans.FieldByName("MINUTE").SetInteger(r.minute);
        trans.FieldByName("TRANS_CAT").SetInteger(r.category);
        trans.FieldByName("TRANS_TYPE").SetInteger(r.type);
        trans.FieldByName("USER_ID").SetInteger(r.card);
        trans.FieldByName("LASTNAME").SetString(r.last);
        trans.FieldByName("FIRSTNAME").SetString(r.first);
        trans.Post();
        return trans.RecNo();
    }

    void AddCardHolder(int card, const QString& last, const QString& first, const QString& location,
        const QString& group = "Staff")
    {
        AddCardHolderRow(DM->TalvexConnection, card, last, first, location, group);
    }

    void AddReader(const QString& name, const QString& location, int node)
    {
        downloadsites::AddRow(DM->TalvexConnection, "READERS.DBF",
            { { "READER_ID", name }, { "LOCATION", location }, { "NODE_ID", node } });
    }

    // The tags of the rows a filter expression selects, read through the data layer as the page does
    // (case-blind option on).
    QSet<QString> FilteredTags(const QString& expression, const QString& table = "QVTRANS.DBF")
    {
        ads::TAdsTable trans(DM->TalvexConnection, table);
        trans.SetFilterCaseInsensitive(true);
        if (!expression.isEmpty()) {
            trans.SetFilter(expression);
            trans.SetFiltered(true);
        }
        trans.Open();
        QSet<QString> tags;
        for (trans.First(); !trans.Eof(); trans.Next())
            tags << trans.FieldByName("STR_TRANS").AsString().trimmed();
        return tags;
    }

    // The tags of the rows a plain SQL condition selects.
    QSet<QString> SqlTags(const QString& condition, const QString& table = "QVTRANS")
    {
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = QString("SELECT STR_TRANS FROM %1 WHERE %2").arg(table, condition).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(ads::SqliteHandle(DM->TalvexConnection), sql.constData(), -1, &statement, nullptr),
            SQLITE_OK)
            << sql.constData();
        QSet<QString> tags;
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            tags << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))).trimmed();
        sqlite3_finalize(statement);
        return tags;
    }

    vcl::TestClock clock;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    TMainFormState state;
    FilterStore store;
    vcl::MessageBoxRecorder boxes;
};
