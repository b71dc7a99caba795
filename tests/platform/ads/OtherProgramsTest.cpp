// Another program on a Local database file the program wrote, as the README tells how: the sqlite3
// tool with the extension talvex_caseblind finds, orders and writes the case-blind columns as the
// program does; without it the tool reads the rows and is refused the rest with a clear message.
// Never does it find the file damaged, get "malformed", or put an entry where the program will not
// find it. A file of an earlier release is brought to the program's collation, or refused unchanged.
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/Query.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

using namespace ads;

namespace {

// Stored keys beyond ASCII and ASCII keys whose punctuation the rule orders otherwise than bytes do.
const char* const kNames[]
    = { "Entrepôt d'Orsay", "Loading Bay Süd", "Łucja Pawłowska", "Núñez", "Ærøskøbing", "Ÿvonne",
          "Bureau Élodie", "O'Brien", "smith", "Zoë", "Åsa", "USER_1", "USER1", "A-B", "A'B", "a.b" };
// Keys that differ from a stored one by more than case: never found.
const char* const kOtherKeys[]
    = { "Nuñez", "Entrepot d'Orsay", "Ærøskobing", "Yvonne", "USER-1", "AB", "smith " };

QString Sql(const QString& text)
{
    return '\'' + QString(text).replace('\'', "''") + '\'';
}

QStringList Spellings(const QString& name)
{
    return { name, UpperCaseText(name), LowerCaseText(name) };
}

QStringList InCaseBlindOrder(QStringList names)
{
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return CompareCaseBlind(a, b) < 0; });
    return names;
}

struct ToolRun {
    int exitCode = -1;
    QStringList out; // lines
    QString err;
};

// The sqlite3 tool on file with script on its standard input, the extension loaded first when asked.
ToolRun Tool(const QString& file, const QString& script, bool withExtension)
{
    QProcess tool;
    tool.start("sqlite3", { "-batch", file });
    EXPECT_TRUE(tool.waitForStarted(30000)) << "the sqlite3 tool (scripts/setup installs it) did not start";
    const QString load = withExtension ? QString(".load %1\n").arg(TALVEX_CASEBLIND_EXTENSION) : QString();
    tool.write((load + script + "\n").toUtf8());
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(60000));
    return { tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
        QString::fromUtf8(tool.readAllStandardError()) };
}

// What the folder holds: every file's name and bytes.
QMap<QString, QByteArray> FolderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(name, file.readAll());
    }
    return files;
}

void Exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
}

enum class OldOrder { EngineAToZ, RuleUnderNoCase };

// Turns the program's file into one of an earlier release: its case-blind columns name the engine's
// NOCASE, its indexes are in the engine's A-Z order with no order named (the release before the rule
// covered every script), or in the rule's order under the engine's name (the release after), and it is
// in the given journal mode.
void MakeEarlierRelease(const QString& file, OldOrder order, const char* journalMode)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const qint64 schemaVersion = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    Exec(db,
        QString("BEGIN; PRAGMA writable_schema = ON;"
                "UPDATE sqlite_master SET sql = replace(sql, 'COLLATE %1', 'COLLATE NOCASE');"
                "PRAGMA schema_version = %2; PRAGMA writable_schema = RESET;")
            .arg(kCaseBlindCollation)
            .arg(schemaVersion + 1));
    if (order == OldOrder::RuleUnderNoCase) {
        sqlite3_create_collation_v2(
            db, "NOCASE", SQLITE_UTF8, nullptr,
            [](void*, int aLength, const void* a, int bLength, const void* b) {
                return CompareCaseBlind(
                    static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
            },
            nullptr);
    }
    const int version = order == OldOrder::RuleUnderNoCase ? int(CaseBlindOrderVersion()) : 0;
    Exec(db, QString("REINDEX NOCASE; PRAGMA user_version = %1; COMMIT;").arg(version));
    Exec(db, QString("PRAGMA journal_mode = %1").arg(journalMode));
    sqlite3_close(db);
}

class OtherProgramsTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        TAdsTableDef holders;
        holders.name = "CARDUS2.DBF";
        holders.fields = ParseFieldList("USERNUM,Integer;LASTNAME,Char,30;FIRSTNAME,Char,20");
        holders.indexes
            = { { "NAME", "LASTNAME;FIRSTNAME" }, { "ALIAS", "LASTNAME", true }, { "USER", "USERNUM" } };
        connection.Dictionary().DefineTable(holders);
        TAdsTable table(connection, "CARDUS2.DBF");
        table.Open();
        int number = 0;
        for (const char* name : kNames) {
            rows.insert(++number, QString::fromUtf8(name));
            table.Append();
            table.FieldByName("USERNUM").SetInteger(number);
            table.FieldByName("LASTNAME").SetString(QString::fromUtf8(name));
            table.FieldByName("FIRSTNAME").SetString("Ana");
            table.Post();
        }
    }

    QString File() const { return folder.file(kDatabaseFileName); }

    // The numbers of the rows the program finds by a last name, as "1,5".
    QString ProgramFinds(const QString& name)
    {
        TAdsQuery query(connection);
        query.SetSQL("SELECT USERNUM FROM CARDUS2 WHERE LASTNAME = ? ORDER BY USERNUM");
        query.SetParams({ name });
        query.Open();
        return Walk(query, "USERNUM").join(',');
    }

    // The program on the file: every row is found by its last name in every case, through the unique
    // index and by a query, and the index walks them in the rule's order.
    void ExpectTheProgramFindsEveryRow()
    {
        if (!connection.IsConnected())
            connection.Connect();
        TAdsTable table(connection, "CARDUS2.DBF");
        table.SetIndexName("ALIAS");
        table.Open();
        for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
            for (const QString& spelling : Spellings(row.value())) {
                SCOPED_TRACE(spelling.toStdString());
                ASSERT_TRUE(table.FindKey({ spelling }));
                EXPECT_EQ(table.FieldByName("USERNUM").AsInteger(), row.key());
                EXPECT_EQ(ProgramFinds(spelling), QString::number(row.key()));
            }
        }
        EXPECT_EQ(Walk(table, "LASTNAME"), InCaseBlindOrder(rows.values()));
    }

    QMap<int, QString> rows; // USERNUM -> LASTNAME
};

TEST_P(OtherProgramsTest, WithoutTheExtensionAnotherProgramReadsTheRowsAndIsRefusedTheRest)
{
    connection.Disconnect();
    const auto before = FolderBytes(folder.path());
    const ToolRun read = Tool(
        File(), "SELECT count(*) FROM CARDUS2; SELECT LASTNAME FROM CARDUS2 WHERE USERNUM = 4;", false);
    EXPECT_EQ(read.out, QStringList({ QString::number(rows.size()), "Núñez" })) << read.err.toStdString();
    const char* const refused[] = {
        "PRAGMA integrity_check;",
        "SELECT USERNUM FROM CARDUS2 WHERE LASTNAME = 'smith';",
        "SELECT LASTNAME FROM CARDUS2 ORDER BY LASTNAME;",
        "INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME) VALUES (99, 'Ómar', 'x');",
        "INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME) VALUES (98, 'USER-1', 'x');",
        "UPDATE CARDUS2 SET LASTNAME = 'Nuñez' WHERE USERNUM = 4;",
        "UPDATE CARDUS2 SET FIRSTNAME = 'Eva' WHERE USERNUM = 5;",
        "DELETE FROM CARDUS2 WHERE USERNUM = 6;",
        "REINDEX;",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        const ToolRun run = Tool(File(), statement, false);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.join('\n').toStdString();
        EXPECT_TRUE(run.err.contains(QString("no such collation sequence: %1").arg(kCaseBlindCollation)))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("malformed")) << run.err.toStdString();
    }
    EXPECT_EQ(FolderBytes(folder.path()), before);
    ExpectTheProgramFindsEveryRow();
}

TEST_P(OtherProgramsTest, WithTheExtensionAnotherProgramFindsOrdersAndWritesAsTheProgramDoes)
{
    // Every lookup, in every case, gives the rows the program gives.
    QStringList keys;
    for (const QString& name : rows)
        keys << Spellings(name);
    for (const char* other : kOtherKeys)
        keys << Spellings(QString::fromUtf8(other));
    QString lookups;
    QStringList programAnswers;
    for (int i = 0; i < keys.size(); ++i) {
        lookups
            += QString("SELECT '%1:' || ifnull(group_concat(USERNUM), '') FROM (SELECT USERNUM FROM CARDUS2 "
                       "WHERE LASTNAME = %2 ORDER BY USERNUM);\n")
                   .arg(i)
                   .arg(Sql(keys[i]));
        programAnswers << QString("%1:%2").arg(i).arg(ProgramFinds(keys[i]));
    }
    connection.Disconnect();
    const ToolRun found = Tool(File(),
        "PRAGMA integrity_check;\n" + lookups
            + "SELECT group_concat(LASTNAME, '|') FROM (SELECT LASTNAME FROM CARDUS2 ORDER BY LASTNAME);\n"
              "SELECT upper('ÿvonne') || '|' || lower('ŁUCJA') || '|' || ('Łucja Pawłowska' LIKE "
              "'łUCJA%');\n",
        true);
    EXPECT_TRUE(found.err.isEmpty()) << found.err.toStdString();
    ASSERT_EQ(found.out.size(), keys.size() + 3);
    EXPECT_EQ(found.out.first(), "ok");
    EXPECT_EQ(found.out.mid(1, keys.size()), programAnswers);
    EXPECT_EQ(found.out[keys.size() + 1], InCaseBlindOrder(rows.values()).join('|'));
    EXPECT_EQ(found.out.last(), "ŸVONNE|łucja|1");

    // Writes of keys beyond ASCII and of punctuated ASCII keys, each found by another case.
    const ToolRun written = Tool(File(),
        "INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME) VALUES (100, 'Ærø-Øst', 'Åke'), (101, 'user_2', "
        "'x'),"
        " (102, 'D''Artagnan', 'y'), (103, 'ŁAŃCUT', 'z');\n"
        "UPDATE CARDUS2 SET LASTNAME = 'Núñez-Ortega' WHERE LASTNAME = 'NÚÑEZ';\n"
        "UPDATE CARDUS2 SET LASTNAME = 'A.B-2' WHERE LASTNAME = 'a-b';\n"
        "UPDATE CARDUS2 SET FIRSTNAME = 'Ola' WHERE LASTNAME = 'ÆRØSKØBING';\n"
        "DELETE FROM CARDUS2 WHERE LASTNAME = 'łucja pawłowska';\n"
        "DELETE FROM CARDUS2 WHERE LASTNAME = 'user_1';\n"
        "PRAGMA integrity_check;\n",
        true);
    EXPECT_TRUE(written.err.isEmpty()) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringList { "ok" });
    rows.insert(100, "Ærø-Øst");
    rows.insert(101, "user_2");
    rows.insert(102, "D'Artagnan");
    rows.insert(103, "ŁAŃCUT");
    rows[4] = "Núñez-Ortega";
    rows[14] = "A.B-2";
    rows.remove(3);
    rows.remove(12);

    // A key the unique index holds in another case is refused, as the program refuses it.
    const ToolRun duplicate = Tool(
        File(), "INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME) VALUES (200, 'ÿVONNE', 'x');", true);
    EXPECT_TRUE(duplicate.err.contains("UNIQUE constraint failed")) << duplicate.err.toStdString();

    ExpectTheProgramFindsEveryRow();
    TAdsQuery count(connection);
    count.SetSQL("SELECT count(*) AS N FROM CARDUS2");
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), rows.size());
}

// A file of an earlier release, in either order and journal mode, is brought to the program's
// collation at its first open; other programs then follow the rule through the extension.
TEST_P(OtherProgramsTest, AFileOfAnEarlierReleaseIsBroughtToTheProgramsCollation)
{
    for (const OldOrder order : { OldOrder::EngineAToZ, OldOrder::RuleUnderNoCase }) {
        for (const char* mode : { "delete", "wal" }) {
            SCOPED_TRACE(std::string(mode) + (order == OldOrder::EngineAToZ ? " A-Z" : " rule"));
            connection.Disconnect();
            MakeEarlierRelease(File(), order, mode);
            const ToolRun old = Tool(
                File(), "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%';", false);
            ASSERT_NE(old.out.value(0), "0");
            connection.Connect();
            ExpectTheProgramFindsEveryRow();
            connection.Disconnect();
            const ToolRun now = Tool(File(),
                "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%NOCASE%';\nPRAGMA integrity_check;\n"
                "PRAGMA journal_mode;\nSELECT USERNUM FROM CARDUS2 WHERE LASTNAME = 'ÿVONNE';",
                true);
            EXPECT_EQ(now.out, QStringList({ "0", "ok", "wal", "6" })) << now.err.toStdString();
        }
    }
}

// Two keys of a unique index that the earlier release told apart and the rule takes for one stop
// the open: it names the index and the two rows and leaves the file byte for byte as it was, in
// either journal mode. The README's command, with the row the refusal names, mends it.
TEST_P(OtherProgramsTest, AUniqueIndexThatCannotBeBuiltIsRefusedUnchangedAndTheReadmeMendsIt)
{
    for (const char* mode : { "delete", "wal" }) {
        SCOPED_TRACE(mode);
        connection.Disconnect();
        MakeEarlierRelease(File(), OldOrder::EngineAToZ, mode);
        const ToolRun added = Tool(File(),
            "INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME) VALUES (50, 'ÿvonne', 'Bo');"
            "SELECT rowid FROM CARDUS2 WHERE USERNUM IN (6, 50) ORDER BY USERNUM;",
            false);
        ASSERT_TRUE(added.err.isEmpty()) << added.err.toStdString();
        ASSERT_EQ(added.out.size(), 2);
        const QString first = added.out[0], second = added.out[1];
        const auto before = FolderBytes(folder.path());

        QString message;
        try {
            connection.Connect();
            ADD_FAILURE() << "the open went on with two equal keys in a unique index";
        } catch (const EAdsDatabaseError& error) {
            EXPECT_EQ(error.Kind(), AdsErrorKind::DuplicateKey);
            message = error.Message();
        }
        EXPECT_TRUE(
            message.contains(QRegularExpression(R"(unique index IX\$ALIAS\$[0-9a-f]+ of table CARDUS2)")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(
            QString("rowid %1 (LASTNAME 'Ÿvonne') and rowid %2 (LASTNAME 'ÿvonne')").arg(first, second)))
            << message.toStdString();
        EXPECT_TRUE(message.contains("file is unchanged")) << message.toStdString();
        EXPECT_EQ(FolderBytes(folder.path()), before);

        // The README's command, with the row the refusal names.
        QProcess tool;
        tool.start("sqlite3",
            { File(),
                QString("REINDEX NOCASE; UPDATE CARDUS2 SET LASTNAME = 'Ÿvonne B.' WHERE rowid = %1;")
                    .arg(second) });
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        rows.insert(50, "Ÿvonne B.");
        ExpectTheProgramFindsEveryRow();
        // The next round starts again from the program's own file.
        TAdsQuery remove(connection);
        remove.SetSQL("DELETE FROM CARDUS2 WHERE USERNUM = 50");
        remove.ExecSQL();
        rows.remove(50);
    }
}

INSTANTIATE_TEST_SUITE_P(Local, OtherProgramsTest, ::testing::Values(TAdsServerType::Local), AdsBackendName);

} // namespace
