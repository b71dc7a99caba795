// The conversion wizard driven through its window on the offscreen platform: an early installation
// written as DBF files is converted into a fresh database folder, and the program starts on it.
#include "migration/FolderList.h"
#include "migration/ServliftForm.h"
#include "migration/ServliftInstallation.h"

#include "app/Startup.h"
#include "data/Conversions.h"
#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "texts/WizardStrings.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Loads a wizard string by id and passes it through TrimTrailingControls before it is compared
// with widget texts. Where the raw string is needed, such as the first message box of a replacing
// run, the tests call LoadWizardString directly.
QString Text(int id)
{
    return TrimTrailingControls(LoadWizardString(id));
}

// Each test gets its own source and destination temp folders, a recorder that captures message
// boxes and replays queued answers, and a ServliftInstallation that writes the early DBF
// installation and knows the rows it should become. SetUp and TearDown set and undo the
// environment and registry values the program reads.
class ServliftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The destination page is expected to preset this folder, and Destination() connects to
        // whatever this variable holds at call time. Tests that point it at a fresh folder
        // therefore redirect both the wizard and their own checks.
        qputenv("TALVEX_DATABASE", destination.path().toUtf8());
        // The same word the first test later feeds through PasswordInput, followed by a line end,
        // when the program starts.
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        // The default location password that LOCATIONS rows are expected to hold after their
        // stored text is unscrambled.
        vcl::Registry::WriteString(
            "Config", "DefaultLocationPassword", ServliftInstallation::kDefaultPassword);
        // String ids resolve against LanguageOffset. The language test raises it to 15000, so
        // SetUp and TearDown both reset it to keep it from leaking into other tests.
        LanguageOffset = 0;
    }
    void TearDown() override
    {
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
        vcl::Registry::DeleteValue("Config", "DefaultLocationPassword");
        // Removes the language value the language test writes, so ReadLanguage in later runs does
        // not see it.
        vcl::Registry::DeleteValue("3.02", "Language");
        LanguageOffset = 0;
    }

    // A missing widget records a non-fatal failure naming it, and the null pointer is returned as
    // is to the caller.
    template <typename T> static T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    static void Click(QWidget& form, const char* name) { Child<QPushButton>(form, name)->click(); }
    // The object name of the current tab tells which wizard step is showing, for example
    // TSSelSource, TSSelDest or TSFinish.
    static QString PageName(QWidget& form)
    {
        return Child<QTabWidget>(form, "PageControl1")->currentWidget()->objectName();
    }
    static QString Status(QWidget& form) { return Child<QLabel>(form, "lblStatus")->text(); }
    // The finish memo split on '\n'. The tests expect a first line and then one further line per
    // reported problem or notice.
    static QStringList MemoLines(QWidget& form)
    {
        return Child<QPlainTextEdit>(form, "memoFinish")->toPlainText().split('\n');
    }
    // Both buttons stay enabled after a run with failures. After a run with none, the first test
    // expects both to be disabled.
    static bool FinishAndBackEnabled(QWidget& form)
    {
        return Child<QPushButton>(form, "btnFinish")->isEnabled()
            && Child<QPushButton>(form, "btnFinishBack")->isEnabled();
    }

    // From the start page to the Finish page; the destination is the preset database folder.
    void ToFinishPage(TServliftForm& form, const QString& from)
    {
        form.show();
        Click(form, "btnStartNext");
        ASSERT_EQ(PageName(form), "TSSelSource");
        // The source folder is the only choice made. The destination is left at its preset.
        Child<TFolderList>(form, "DirListSource")->SetDirectory(from);
        Click(form, "btnSrcNext");
        ASSERT_EQ(PageName(form), "TSSelDest");
        // The destination list must already show the folder from TALVEX_DATABASE, which is checked
        // before moving on.
        EXPECT_EQ(
            Child<TFolderList>(form, "DirListDest")->Directory(), qEnvironmentVariable("TALVEX_DATABASE"));
        Click(form, "btnDestNext");
        ASSERT_EQ(PageName(form), "TSFinish");
    }
    // Drives the wizard to the Finish page and starts the conversion. Results are read afterwards
    // from the status label, the memo and the recorded boxes.
    void Migrate(TServliftForm& form, const QString& from)
    {
        ToFinishPage(form, from);
        Click(form, "btnFinish");
    }

    static QList<QVariantList> ReadRows(ads::TAdsConnection& connection, const ExpectedTable& table)
    {
        QList<QVariantList> rows;
        ads::TAdsTable t(connection, table.table);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            QVariantList row;
            for (const DbfColumn& c : table.columns) {
                ads::TAdsField& f = t.FieldByName(c.name);
                switch (c.type) {
                case 'C':
                    row << f.AsString();
                    break;
                case 'N':
                case 'I':
                    row << f.AsInteger();
                    break;
                case 'L':
                    row << f.AsBool();
                    break;
                case 'D':
                    row << f.AsDate();
                    break;
                default:
                    row << f.AsBlob();
                    break;
                }
            }
            rows << row;
        }
        return rows;
    }

    // Every table holds the expected rows: count and checksum of the written columns.
    static void ExpectTables(ads::TAdsConnection& connection, const QList<ExpectedTable>& tables)
    {
        // Row count and checksum are compared for each table. Only when the checksums differ does
        // it fall back to comparing cell by cell with Canonical, up to the shorter of the two row
        // counts, so the failure names the column and row.
        for (const ExpectedTable& table : tables) {
            SCOPED_TRACE(table.table.toStdString());
            const QList<QVariantList> rows = ReadRows(connection, table);
            EXPECT_EQ(rows.size(), table.rows.size());
            EXPECT_EQ(Checksum(table.columns, rows), Checksum(table.columns, table.rows));
            if (Checksum(table.columns, rows) != Checksum(table.columns, table.rows))
                for (int r = 0; r < std::min(rows.size(), table.rows.size()); ++r)
                    for (int c = 0; c < table.columns.size(); ++c) {
                        const char type = table.columns[c].type;
                        // value(c) yields an empty QVariant when an expected row has fewer entries
                        // than there are columns, so such a cell compares as empty instead of
                        // indexing past the end.
                        EXPECT_EQ(Canonical(type, rows[r][c]), Canonical(type, table.rows[r].value(c)))
                            << table.columns[c].name.toStdString() << " row " << r;
                    }
        }
    }

    // A connection of the test's own to the destination.
    std::unique_ptr<ads::TAdsConnection> Destination()
    {
        // The connect path is read from the environment at call time. The caller owns the
        // connection, and in Contents(*Destination()) the temporary lives until the whole
        // expression is done.
        auto connection = std::make_unique<ads::TAdsConnection>();
        connection->SetConnectPath(qEnvironmentVariable("TALVEX_DATABASE"));
        connection->Connect();
        return connection;
    }

    TempFolder source;
    TempFolder destination;
    // Records the text of every message box and answers them in turn from the replies queued with
    // Answer; Clear empties the recorded texts between cases.
    vcl::MessageBoxRecorder boxes;
    // Writes the early installation into a folder and supplies Expected() and the jpeg stored in
    // the first card.
    ServliftInstallation installation;
};

TEST_F(ServliftTest, EarlyInstallationIsConvertedAndTheProgramStartsOnIt)
{
    installation.Write(source.path());
    TServliftForm form;
    // The window title comes from the wizard string table.
    EXPECT_EQ(form.windowTitle(), Text(4521));
    Migrate(form, source.path());
    // The status a run without failures is expected to show. The memo is printed as the diagnostic
    // if it differs.
    EXPECT_EQ(Status(form), Text(4502)) << MemoLines(form).join('\n').toStdString();
    // A clean run leaves exactly one memo line, equal to the status.
    EXPECT_EQ(MemoLines(form), QStringList { Text(4502) });
    EXPECT_FALSE(Child<QPushButton>(form, "btnFinish")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(form, "btnFinishBack")->isEnabled());
    // Any box shown during a clean run is a failure, and its text is printed.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();

    TTalvexProgram program;
    QString password = "scripted\n";
    QTextStream input(&password);
    // The program is started with the arguments ADMIN and -, an instance name made unique by the
    // process id, and a callback that points the main form's PasswordInput at a stream holding the
    // password from SetUp. It must end up Running.
    ASSERT_EQ(StartTalvex(program, { "ADMIN", "-" },
                  QString("ServliftTest-%1").arg(QCoreApplication::applicationPid()),
                  [&input](TQVMainForm& main) { main.PasswordInput = &input; }),
        TStartResult::Running)
        << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(program.MainForm->isVisible());
    // DM's connection is the one the started program opened on the converted database. Its tables
    // must match what the installation expects.
    ExpectTables(DM->TalvexConnection, installation.Expected());

    ads::TAdsTable cards(DM->TalvexConnection, "CARDUS2.DBF");
    cards.Open();
    QList<QByteArray> photos;
    for (cards.First(); !cards.Eof(); cards.Next())
        photos << cards.FieldByName("U_PHOTO").AsBlob();
    // Three cards in order: the first holds the installation's jpeg, and the other two hold "0".
    EXPECT_EQ(photos, (QList<QByteArray> { installation.jpeg, "0", "0" }));
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    for (locations.First(); !locations.Eof(); locations.Next()) {
        // The stored password is copied to Latin-1 with a terminator appended, because
        // ScramblePassword works in place on a char buffer of the given length. Applying it to the
        // stored text gives back the plain password.
        QByteArray stored = locations.FieldByName("PASSWORD").AsString().toLatin1();
        const int length = int(stored.size());
        stored.append('\0');
        ScramblePassword(stored.data(), length);
        EXPECT_EQ(QString::fromLatin1(stored.constData()), ServliftInstallation::kDefaultPassword);
    }
}

// Tables of the destination as the test reads them: name, row count and checksum of all columns.
QStringList Contents(ads::TAdsConnection& connection)
{
    QStringList lines;
    // The tables are the wizard's own table names plus VIDEOCOM. Tables the destination lacks are
    // skipped, so the list reflects only what exists.
    for (const QString& name : TServliftForm::TableNames() + QStringList { "VIDEOCOM" }) {
        if (!ads::TableExists(connection, name + ".DBF"))
            continue;
        ExpectedTable table { name + ".DBF", {}, {} };
        // Columns come from the table's actual structure rather than from an expectation, so every
        // column counts toward the checksum.
        for (const ads::TAdsFieldDef& field : ads::ReadStructure(connection, table.table).fields)
            table.columns << OldColumn(field);
        QList<QVariantList> rows;
        ads::TAdsTable t(connection, table.table);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            QVariantList row;
            for (const DbfColumn& c : table.columns)
                row << t.FieldByName(c.name).Value();
            rows << row;
        }
        // Each line is "NAME rowcount checksum". Comparing two such lists catches any change in
        // any table.
        lines << QString("%1 %2 %3")
                     .arg(name)
                     .arg(rows.size())
                     .arg(QString::fromLatin1(Checksum(table.columns, rows)));
    }
    return lines;
}

TEST_F(ServliftTest, BadRowsAnsweredYesOrNoAreListedAndTheLaterStepsRun)
{
    // answer is the reply to the bad-row question, and rowsKept is the record count the table must
    // end with.
    struct Case {
        const char* name;
        QString table; // the table with a bad second row
        int answer;
        int rowsKept;
    };
    // 3 holidays, 90 transactions.
    const QList<Case> cases = { { "holiday, Yes", "HOLIDAYS", vcl::mrYes, 2 },
        { "holiday, No", "HOLIDAYS", vcl::mrNo, 1 }, { "transaction, Yes", "QVTRANS", vcl::mrYes, 89 },
        { "transaction, No", "QVTRANS", vcl::mrNo, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder old;
        TempFolder fresh;
        // Every case converts into its own empty folder.
        qputenv("TALVEX_DATABASE", fresh.path().toUtf8());
        // The full installation is written first, and then the one table under test is
        // overwritten.
        installation.Write(old.path());
        if (c.table == "HOLIDAYS") {
            // Already per location, so the upgrade keeps the layout: a number too wide for the new table.
            DbfWriter holidays({ { "NUMBER", 'N', 4 }, { "DATE", 'D', 8 }, { "YEARLY", 'L', 1 },
                { "DESCR", 'C', 80 }, { "LOCATION", 'C', 30 } });
            for (int r = 0; r < 3; ++r)
                holidays.Row({ r == 1 ? 1234 : r + 1, QDate(2025, 1, r + 1), true, "Day", "North" });
            holidays.Save(old.path(), "HOLIDAYS", ".dbf");
        } else {
            DbfWriter trans({ { "NODE_ID", 'N', 3 }, { "READER_ID", 'C', 20 }, { "LOCATION", 'C', 30 },
                { "HOUR", 'N', 2 }, { "MINUTE", 'N', 2 }, { "TRANSDATE", 'D', 8 }, { "TRANS_TYPE", 'N', 3 },
                { "USER_ID", 'N', 6 }, { "LASTNAME", 'C', 20 }, { "FIRSTNAME", 'C', 20 },
                { "TRANS_CAT", 'N', 1 } });
            for (int r = 0; r < 90; ++r)
                trans.Row({ 1, "Door", "North", 1, 2, QDate(2025, 1, 1), r == 1 ? 123 : r, 0, "", "", 1 });
            trans.Save(old.path(), "QVTRANS", ".dbf");
        }
        boxes.Clear();
        // Exactly one answer is queued, for the single question expected.
        boxes.Answer(c.answer);
        TServliftForm form;
        form.show();
        Click(form, "btnStartNext");
        Child<TFolderList>(form, "DirListSource")->SetDirectory(old.path());
        Click(form, "btnSrcNext");
        Click(form, "btnDestNext");
        Click(form, "btnFinish");
        // The question is compared as literal English because LanguageOffset is 0 here.
        const QString question = c.table == "HOLIDAYS"
            ? "Bad holiday in source file.  Continue migrating holidays?"
            : "Bad transaction in source file.  Continue migrating transactions?";
        EXPECT_EQ(boxes.Texts(), QStringList { question });
        EXPECT_EQ(Status(form), Text(4501));
        EXPECT_TRUE(FinishAndBackEnabled(form));
        const QStringList lines = MemoLines(form);
        // The memo holds a first line plus one line naming the table and "row 2", which is the
        // 1-based number of r == 1.
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[1].startsWith(Text(4507) + c.table + ".DBF, row 2" + Text(4508)))
            << lines[1].toStdString();

        auto connection = Destination();
        ads::TAdsTable table(*connection, c.table + ".DBF");
        table.Open();
        EXPECT_EQ(table.RecordCount(), c.rowsKept);
        // The later steps ran.
        for (const char* later : { "QVTRANS", "READERS", "USRGRPRDR" })
            EXPECT_TRUE(ads::TableExists(*connection, QString(later) + ".DBF")) << later;
    }
}

TEST_F(ServliftTest, FailuresThatEndTheRunLeaveTheDestinationAsItWas)
{
    struct Case {
        const char* name;
        // damage rewrites part of a freshly written installation, and message is the prefix of the
        // second message box.
        std::function<void(const QString& folder)> damage;
        QString message; // how the message box starts
    };
    const QList<Case> cases = {
        { "truncated table",
            [](const QString& folder) {
                QFile file(QDir(folder).filePath("READERS.dbf"));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                // Cuts the last 30 bytes off READERS.dbf.
                file.resize(file.size() - 30);
            },
            "READERS.dbf: short file" },
        { "wrong header length",
            [](const QString& folder) {
                DbfWriter writer({ { "NAME", 'C', 10 }, { "NUM", 'N', 4 } });
                writer.Row({ "x", 1 });
                // The header length field claims 32 bytes more than the writer produces.
                writer.OverrideHeaderLength(writer.HeaderLength() + 32);
                writer.Save(folder, "GROUPS", ".dbf");
            },
            "GROUPS.dbf: " },
        { "memo pointer past the end",
            [](const QString& folder) {
                // The old memo file is removed so that Save writes CARDUS2 with a new one. The
                // second row's memo refers to block 9999.
                QFile::remove(QDir(folder).filePath("CARDUS2.fpt"));
                DbfWriter writer({ { "USERNUM", 'N', 10 }, { "U_PHOTO", 'M', 10 } });
                writer.Row({ 5, QByteArray("\xFF\xD8", 2) });
                writer.Row({ 6, MemoBlock(9999) });
                writer.Save(folder, "CARDUS2", ".dbf", ".fpt");
            },
            "CARDUS2.dbf: " },
        { "zone value too wide for the new table",
            [](const QString& folder) {
                QList<DbfColumn> columns;
                for (const ads::TAdsFieldDef& field : OldTZoneLayout())
                    columns << OldColumn(field);
                // SUN_AM is widened to 10 so that row 2 can hold 123456789. The other rows hold 5.
                columns[0].width = 10; // SUN_AM
                DbfWriter writer(columns);
                for (int r = 0; r < 3; ++r) {
                    QVariantList row;
                    for (int i = 0; i < columns.size(); ++i)
                        row << OldValue(columns[i], r, i);
                    row[0] = r == 1 ? 123456789 : 5;
                    writer.Row(row);
                }
                writer.Save(folder, "TZONE", ".dbf");
            },
            "TZONE.DBF, row 2: " },
    };
    // A destination with a database of its own, which the operator agrees to replace.
    installation.Write(source.path());
    {
        TServliftForm first;
        Migrate(first, source.path());
        ASSERT_EQ(Status(first), Text(4502));
    }
    // A byte snapshot of the database file, taken after the first run, against which each failed
    // case is compared.
    const QByteArray before = destination.read(ads::kDatabaseFileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder old;
        installation.Write(old.path());
        c.damage(old.path());
        boxes.Clear();
        // The single Yes answers the first box, which is wizard string 4540 compared untrimmed.
        // The second box is the error.
        boxes.Answer(vcl::mrYes);
        TServliftForm form;
        Migrate(form, old.path());
        ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join('\n').toStdString();
        EXPECT_EQ(boxes.Texts()[0], LoadWizardString(4540));
        EXPECT_TRUE(boxes.Texts()[1].startsWith(c.message)) << boxes.Texts()[1].toStdString();
        EXPECT_EQ(Status(form), Text(4501));
        EXPECT_TRUE(FinishAndBackEnabled(form));
        // Even with replacement agreed to, a failing run must leave the database file byte for
        // byte as it was.
        EXPECT_EQ(destination.read(ads::kDatabaseFileName), before);
    }
    // Into a fresh folder a failed run leaves no database behind.
    TempFolder old;
    TempFolder fresh;
    // The last case (the too-wide zone value) is repeated into an empty folder.
    qputenv("TALVEX_DATABASE", fresh.path().toUtf8());
    installation.Write(old.path());
    cases.back().damage(old.path());
    TServliftForm form;
    Migrate(form, old.path());
    EXPECT_EQ(Status(form), Text(4501));
    // Nothing at all may be left in that folder. Any file names are printed on failure.
    EXPECT_TRUE(QDir(fresh.path()).entryList(QDir::Files).isEmpty())
        << QDir(fresh.path()).entryList().join(' ').toStdString();
}

TEST_F(ServliftTest, LocationsWithAnOldProgramsPasswordGetTheDefaultAndALineEach)
{
    installation.Write(source.path());
    QList<DbfColumn> columns;
    for (const ads::TAdsFieldDef& field : OldLocationsLayout())
        columns << OldColumn(field);
    DbfWriter writer(columns);
    const QStringList names = { "North", "Süd", "West" };
    // Three locations in order, the middle one with an empty stored password.
    const QStringList stored = { "k#9~Q", "", "A;b" };
    for (int r = 0; r < 3; ++r) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << OldValue(columns[i], r, i);
        row[0] = names[r];
        // Index 12 of the old layout is PASSWORD.
        row[12] = stored[r]; // PASSWORD
        writer.Row(row);
    }
    writer.Save(source.path(), "LOCATIONS", ".dbf");
    TServliftForm form;
    Migrate(form, source.path());
    EXPECT_EQ(Status(form), Text(4502));
    const QStringList lines = MemoLines(form);
    // A first line plus one line each for North and West, the two with a non-empty stored
    // password. Süd, whose password is empty, gets no line.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("Location 'North': ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Location 'West': ")) << lines[2].toStdString();

    auto connection = Destination();
    ads::TAdsTable locations(*connection, "LOCATIONS.DBF");
    locations.Open();
    QStringList passwords;
    for (locations.First(); !locations.Eof(); locations.Next()) {
        QByteArray text = locations.FieldByName("PASSWORD").AsString().toLatin1();
        const int length = int(text.size());
        text.append('\0');
        ScramblePassword(text.data(), length);
        passwords << QString::fromLatin1(text.constData());
    }
    // Non-empty passwords become the default, and the empty one stays empty.
    EXPECT_EQ(passwords,
        (QStringList { ServliftInstallation::kDefaultPassword, "", ServliftInstallation::kDefaultPassword }));
}

TEST_F(ServliftTest, InstallationWithADataDictionaryIsCopiedAsItIs)
{
    // Per the comment below, GROUPS is the table the installation lacks.
    const QList<OldTable> tables = WriteOldInstallation(source.path(), { "GROUPS" });
    // The presence of talvexdata.add is what makes the source count as an installation with a data
    // dictionary.
    source.write("talvexdata.add", "dictionary");
    TServliftForm form;
    Migrate(form, source.path());
    // The missing table is the one failure.
    EXPECT_EQ(Status(form), Text(4501));
    const QStringList lines = MemoLines(form);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(Text(4507) + "GROUPS.dbf" + Text(4508))) << lines[1].toStdString();
    // The missing table is also reported in one box, built from two wizard strings around the file
    // name.
    EXPECT_EQ(boxes.Texts(), QStringList { Text(4507) + "GROUPS.dbf" + Text(511) });

    auto connection = Destination();
    for (const OldTable& table : tables) {
        // The base name is the file name without its four-character extension, in upper case.
        const QString base = table.file.chopped(4).toUpper();
        // Tables outside the wizard's list and VIDEOCOM must not appear in the destination. The
        // others must match the source rows by checksum.
        if (!(TServliftForm::TableNames().contains(base, Qt::CaseInsensitive) || base == "VIDEOCOM")) {
            EXPECT_FALSE(ads::TableExists(*connection, table.file)) << base.toStdString();
            continue;
        }
        SCOPED_TRACE(base.toStdString());
        const QList<QVariantList> rows
            = ReadRows(*connection, ExpectedTable { table.file, table.columns, {} });
        EXPECT_EQ(Checksum(table.columns, rows), Checksum(table.columns, table.rows));
    }
}

TEST_F(ServliftTest, FinishAgainCountsTheTablesAndBackYesFinishRunsAsTheFirstTime)
{
    installation.Write(source.path());
    // A bad holiday skipped makes the first run one with a failure.
    DbfWriter holidays({ { "NUMBER", 'N', 4 }, { "DATE", 'D', 8 }, { "YEARLY", 'L', 1 }, { "DESCR", 'C', 80 },
        { "LOCATION", 'C', 30 } });
    for (int r = 0; r < 3; ++r)
        holidays.Row({ r == 1 ? 5000 : r, QDate(2025, 1, r + 1), false, "Day", "North" });
    holidays.Save(source.path(), "HOLIDAYS", ".dbf");
    boxes.Answer(vcl::mrYes);
    TServliftForm form;
    Migrate(form, source.path());
    ASSERT_EQ(Status(form), Text(4501));
    const QStringList first = Contents(*Destination());

    // Finish again keeps the failure status, and the destination contents must not change.
    Click(form, "btnFinish");
    EXPECT_EQ(Status(form), Text(4501));
    QStringList counted;
    for (const TMigrationFailure& failure : form.Failures())
        counted << failure.name;
    // The names Failures() lists after the second Finish, in this order.
    EXPECT_EQ(counted,
        (QStringList { "CARDUS2.DBF", "TZONE.DBF", "HOLIDAYS.DBF", "LOCATIONS.DBF", "QVTRANS.DBF" }));
    EXPECT_EQ(Contents(*Destination()), first);

    boxes.Clear();
    // Answers are consumed in the order the boxes appear: first the replace question, then the bad
    // holiday.
    boxes.Answer(vcl::mrYes); // replace the destination's tables
    boxes.Answer(vcl::mrYes); // skip the bad holiday again
    Click(form, "btnFinishBack");
    // Going back clears the status and returns to the destination page.
    EXPECT_EQ(Status(form), "");
    ASSERT_EQ(PageName(form), "TSSelDest");
    Click(form, "btnDestNext");
    ASSERT_EQ(PageName(form), "TSFinish");
    Click(form, "btnFinish");
    EXPECT_EQ(boxes.Texts(),
        (QStringList { LoadWizardString(4540), "Bad holiday in source file.  Continue migrating holidays?" }));
    EXPECT_EQ(Status(form), Text(4501));
    // The rerun after Back must give the same tables, row counts and checksums as the first run.
    EXPECT_EQ(Contents(*Destination()), first);
}

TEST_F(ServliftTest, LanguageThreeShowsTheGermanTextsAndStoresGermanZoneNames)
{
    vcl::Registry::WriteInteger("3.02", "Language", 3);
    // ReadLanguage maps registry language 3 to offset 15000. Every Text id below then resolves in
    // that block.
    TServliftForm::ReadLanguage();
    ASSERT_EQ(LanguageOffset, 15000);
    installation.Write(source.path());
    TServliftForm form;
    // Texts of the German block (the offset is 15000 now).
    EXPECT_EQ(form.windowTitle(), Text(4521));
    // The button text must differ from "Next", which shows that the offset block, not the default
    // one, is in use.
    EXPECT_NE(Text(4525), "Next");
    // Button texts are the wizard string followed by ">>".
    EXPECT_EQ(Child<QPushButton>(form, "btnStartNext")->text(), Text(4525) + ">>");
    Migrate(form, source.path());
    EXPECT_EQ(Status(form), Text(4502));
    auto connection = Destination();
    ads::TAdsTable zones(*connection, "TZONE.DBF");
    zones.Open();
    zones.First();
    // With this language, the first zone is stored under this name.
    EXPECT_EQ(zones.FieldByName("ZONE_NAME").AsString(), QString::fromUtf8("Türzeitplan"));
    ExpectTables(*connection, installation.Expected());

    // Languages 7 and -1 both fall back to offset 0.
    for (const int language : { 7, -1 }) {
        vcl::Registry::WriteInteger("3.02", "Language", language);
        TServliftForm::ReadLanguage();
        EXPECT_EQ(LanguageOffset, 0) << language;
    }
}

} // namespace
