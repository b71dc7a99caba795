// Transaction archives on a real database: the move of a date range into an archive (exactly the rows
// copied, all or nothing), the archive list, new names and the removal of an archive.
#include "eventlog/TransArchives.h"

#include "data/DataModuleFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"

#include <QCryptographicHash>

using namespace eventlog;

namespace {

// Each test starts from six QVTRANS rows told apart by USER_ID: card 1 on 5 Jan, cards 2 and 3 on
// 6 Jan, card 4 on 7 Jan, card 5 with no date and card 6 on 9 Jan. The assertions name rows by
// these card numbers.
class TransArchivesTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the data module and its connection exist before rows are
        // appended. The first test calls SetUp again after emptying QVTRANS to rebuild these six
        // rows for its next case.
        DataModuleFixture::SetUp();
        AddRow(QDate(2026, 1, 5), 1);
        AddRow(QDate(2026, 1, 6), 2);
        AddRow(QDate(2026, 1, 6), 3);
        AddRow(QDate(2026, 1, 7), 4);
        // Card 5 gets no TRANSDATE at all. Ranges with no lower bound take it, and any lower bound
        // leaves it out.
        AddRow(QDate(), 5); // undated
        AddRow(QDate(2026, 1, 9), 6);
    }

    // Writes through the connection passed in, or through the fixture's own connection when it is
    // null, so a test can add rows as a second workstation would. Each row's STR_TRANS "Event N"
    // and HOUR (card % 24, which equals the card for cards 1 to 8) differ per card, so the
    // checksum sees a changed or swapped row.
    void AddRow(const QDate& date, int card, ads::TAdsConnection* on = nullptr)
    {
        ads::TAdsTable trans(on ? *on : dm->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        trans.Append();
        trans.FieldByName("LOCATION").SetString("Main");
        trans.FieldByName("READER_ID").SetString("Front Door");
        // An invalid QDate leaves TRANSDATE unset, which is how the undated row is made.
        if (date.isValid())
            trans.FieldByName("TRANSDATE").SetDate(date);
        trans.FieldByName("USER_ID").SetInteger(card);
        trans.FieldByName("HOUR").SetInteger(card % 24);
        trans.FieldByName("STR_TRANS").SetString(QString("Event %1").arg(card));
        trans.Post();
    }

    // The cards of a table, sorted: which rows it holds, whatever their order.
    QList<int> Cards(const QString& sqlTable)
    {
        QList<int> cards;
        // Rows with __deleted = 1 are left out, so a row that is only marked deleted counts as
        // gone. Ordering by USER_ID lets the result be compared with a sorted expected list.
        ads::Statement rows(dm->TalvexConnection,
            QString("SELECT \"USER_ID\" FROM \"%1\" WHERE __deleted = 0 ORDER BY \"USER_ID\"").arg(sqlTable));
        while (rows.Step())
            cards << int(rows.Int(0));
        return cards;
    }
    QList<int> Live() { return Cards("QVTRANS"); }
    QList<int> Archived(const QString& name) { return Cards(ArchiveTable(name)); }

    // An order-free checksum of every field of both tables' rows together.
    QByteArray Checksum()
    {
        QStringList lines;
        // Both the live table and the "Old" archive are read into one list. A row moved from one
        // table to the other leaves the hash unchanged, while a lost, doubled or altered row
        // changes it.
        for (const QString& table : { QString("QVTRANS"), ArchiveTable("Old") }) {
            ads::Statement rows(dm->TalvexConnection,
                QString("SELECT \"NODE_ID\", \"READER_ID\", \"LOCATION\", \"HOUR\", \"MINUTE\", \"TRANSDATE\", "
                        "\"USER_ID\", \"STR_TRANS\" FROM \"%1\" WHERE __deleted = 0")
                    .arg(table));
            while (rows.Step()) {
                QStringList values;
                for (int i = 0; i < rows.ColumnCount(); ++i)
                    values << rows.Value(i).toString();
                lines << values.join('|');
            }
        }
        // Sorting the lines makes the hash independent of row order and of which table holds each
        // row.
        lines.sort();
        return QCryptographicHash::hash(lines.join('\n').toUtf8(), QCryptographicHash::Sha256);
    }
};

TEST_F(TransArchivesTest, AMoveTakesExactlyTheRangeAndKeepsEveryRow)
{
    // Empty bounds mean no limit on that side. For example, from 7 Jan with no upper bound takes
    // card 4 (7 Jan) and card 6 (9 Jan) but not the undated card 5.
    const struct {
        std::optional<QDate> from, thru;
        QList<int> moved;
    } cases[] = {
        { {}, {}, { 1, 2, 3, 4, 5, 6 } }, // everything, the undated row too
        { QDate(2026, 1, 6), QDate(2026, 1, 6), { 2, 3 } }, // one day, both bounds inclusive
        { QDate(2026, 1, 7), {}, { 4, 6 } }, // undated rows are older than any date
        { {}, QDate(2026, 1, 6), { 1, 2, 3, 5 } },
        { QDate(2026, 2, 1), {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved.size());
        // The archive is created anew in every case, because each case removes it at its end.
        AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
        const QByteArray before = Checksum();
        // MoveToArchive returns the number of rows it moved; this must equal the size of the
        // case's list.
        EXPECT_EQ(MoveToArchive(dm->TalvexConnection, "Old", { c.from, c.thru }), c.moved.size());
        EXPECT_EQ(Archived("Old"), c.moved);
        for (int card : c.moved)
            EXPECT_FALSE(Live().contains(card));
        // Together with the unchanged checksum, this shows all six rows still exist, each in
        // exactly one of the two tables.
        EXPECT_EQ(Live().size() + Archived("Old").size(), 6);
        EXPECT_EQ(Checksum(), before);
        // Back to the start for the next case.
        RemoveArchive(dm->TalvexConnection, "Old");
        // QVTRANS is emptied before SetUp adds the six rows again, so each case starts from the
        // same rows rather than from leftovers.
        dm->TalvexConnection.Execute("DELETE FROM \"QVTRANS\"");
        SetUp();
    }
}

TEST_F(TransArchivesTest, AFailureAtAnyStepLeavesBothTablesUnchanged)
{
    AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    // The step callback is called at each ArchiveStep, and throwing at Copy, Delete or Commit
    // stands for a database error there. After each failure, the checksum, the six live rows, the
    // empty archive and the closed transaction show that the whole move was undone.
    for (ArchiveStep failing : { ArchiveStep::Copy, ArchiveStep::Delete, ArchiveStep::Commit }) {
        const QByteArray before = Checksum();
        EXPECT_THROW(MoveToArchive(dm->TalvexConnection, "Old", {},
                         [&](ArchiveStep step) {
                             if (step == failing)
                                 throw ads::EAdsDatabaseError(ads::AdsErrorKind::BadState, "disk full");
                         }),
            ads::EAdsDatabaseError);
        EXPECT_EQ(Checksum(), before);
        EXPECT_EQ(Live().size(), 6);
        EXPECT_TRUE(Archived("Old").isEmpty());
        EXPECT_FALSE(dm->TalvexConnection.InTransaction());
    }
}

TEST_F(TransArchivesTest, RowsChangedBetweenCopyAndDeleteCancelTheMove)
{
    // As when another workstation removes a row of the range after the copy: nothing moves.
    AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    EXPECT_THROW(MoveToArchive(dm->TalvexConnection, "Old", {},
                     [&](ArchiveStep step) {
                         // The row is marked deleted on the same connection while the move runs.
                         // The move must notice that its range no longer matches what it copied
                         // and throw. The six live rows afterwards show that this marking was
                         // undone along with the copy.
                         if (step == ArchiveStep::Delete)
                             dm->TalvexConnection.Execute("UPDATE \"QVTRANS\" SET __deleted = 1 WHERE \"USER_ID\" = 3");
                     }),
        ads::EAdsDatabaseError);
    EXPECT_EQ(Live().size(), 6);
    EXPECT_TRUE(Archived("Old").isEmpty());
}

TEST_F(TransArchivesTest, RowsOfAnotherWorkstationAfterTheMoveStayLive)
{
    // A second connection on the same folder acts as another workstation.
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.SetUsername(ads::kAdministratorUser);
    other.Connect();
    AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    AddRow(QDate(2026, 1, 6), 7, &other);
    // Card 7 (6 Jan), added by the other connection before the move, falls in the range, so 1, 2,
    // 3, 5 and 7 move: five rows.
    EXPECT_EQ(MoveToArchive(dm->TalvexConnection, "Old", { {}, QDate(2026, 1, 6) }), 5);
    AddRow(QDate(2026, 1, 6), 8, &other);
    // Cards 4 and 6 are dated after 6 Jan. Card 8 is dated inside the range but was written after
    // the move finished, so it stays live.
    EXPECT_EQ(Live(), (QList<int> { 4, 6, 8 }));
    EXPECT_EQ(Archived("Old"), (QList<int> { 1, 2, 3, 5, 7 }));
}

TEST_F(TransArchivesTest, TheListNamesChecksAndRemoval)
{
    EXPECT_TRUE(ArchiveList(dm->TalvexConnection).isEmpty());
    AddArchive(dm->TalvexConnection, "Year 2025", QDateTime::currentDateTime());
    AddArchive(dm->TalvexConnection, "Spring", QDateTime::currentDateTime());
    // The list keeps the order in which archives were added, not alphabetical order.
    EXPECT_EQ(ArchiveList(dm->TalvexConnection), (QStringList { "Year 2025", "Spring" }));
    // The table lookup ignores letter case.
    EXPECT_TRUE(ArchiveTableExists(dm->TalvexConnection, "year 2025"));
    const ads::TAdsTableStructure structure = ads::ReadStructure(dm->TalvexConnection, ArchiveTable("Spring"));
    // Each archive table is created with nine indexes, one of them on TRANSDATE, and without an
    // INCLOUD field.
    EXPECT_EQ(structure.indexes.size(), 9);
    EXPECT_NE(structure.Index("TRANSDATE"), nullptr);
    EXPECT_EQ(structure.Field("INCLOUD"), nullptr);

    const struct {
        QString name;
        ArchiveNameCheck check;
    } names[] = {
        { "", ArchiveNameCheck::Empty },
        { "   ", ArchiveNameCheck::Empty },
        { "SPRING", ArchiveNameCheck::Listed }, // letter case does not make a new archive
        { "Spring ", ArchiveNameCheck::Listed },
        { "../Spring", ArchiveNameCheck::BadCharacter }, // pasted text is checked too
        { "Spring;DROP", ArchiveNameCheck::BadCharacter },
        { QString(40, 'A'), ArchiveNameCheck::Ok },
        { QString(41, 'A'), ArchiveNameCheck::TooLong },
        { "Summer 2026", ArchiveNameCheck::Ok },
    };
    // Blank or all-space names are Empty. A name equal to a listed one after ignoring case and
    // trailing blanks is Listed. Path or SQL punctuation is BadCharacter. Forty characters is the
    // longest accepted name.
    for (const auto& n : names)
        EXPECT_EQ(CheckNewArchiveName(dm->TalvexConnection, n.name), n.check) << n.name.toStdString();

    // A row listed with trailing blanks is found; the table goes with its indexes, and a new archive
    // of the same name starts empty with fresh indexes.
    dm->TalvexConnection.Execute("UPDATE \"ARC_LIST\" SET \"ARC_FILE\" = 'Spring   ' WHERE \"ARC_FILE\" = 'Spring'");
    // Moving every row into Spring first means the removal drops a table that holds rows, so the
    // empty re-created archive later shows the old rows went with it.
    MoveToArchive(dm->TalvexConnection, "Spring", {});
    // The leading blank and lower case still find the list row stored as 'Spring   '.
    RemoveArchive(dm->TalvexConnection, " spring");
    EXPECT_EQ(ArchiveList(dm->TalvexConnection), QStringList { "Year 2025" });
    EXPECT_FALSE(ArchiveTableExists(dm->TalvexConnection, "Spring"));
    AddArchive(dm->TalvexConnection, "Spring", QDateTime::currentDateTime());
    EXPECT_TRUE(Archived("Spring").isEmpty());
}

TEST_F(TransArchivesTest, AnOpenArchiveIsNotRemoved)
{
    AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.SetUsername(ads::kAdministratorUser);
    other.Connect();
    ads::TAdsTable open(other, ArchiveTable("Old"));
    open.Open();
    // While another connection holds the archive table open, removal throws and the list entry
    // stays, so the list and the tables still agree. Once the table is closed, removal succeeds.
    EXPECT_THROW(RemoveArchive(dm->TalvexConnection, "Old"), ads::EAdsDatabaseError);
    EXPECT_EQ(ArchiveList(dm->TalvexConnection), QStringList { "Old" });
    open.Close();
    RemoveArchive(dm->TalvexConnection, "Old");
    EXPECT_TRUE(ArchiveList(dm->TalvexConnection).isEmpty());
}

} // namespace
