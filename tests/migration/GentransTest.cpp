// The copy migration driven through its window on the offscreen platform: an old installation written
// as DBF files goes into a fresh database folder, the program starts on it and shows the same rows.
#include "migration/FolderList.h"
#include "migration/GentransForm.h"
#include "migration/OldInstallation.h"

#include "app/Startup.h"
#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Each test points the program's database at the destination folder and supplies the admin
// password through the environment; message boxes are recorded by boxes instead of being shown.
class GentransTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any form is built, so the wizard preselects destination as the target
        // (checked in Migrate) and the started program opens it.
        qputenv("TALVEX_DATABASE", destination.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    }
    void TearDown() override
    {
        // Removed again so that no later test inherits this fixture's database or password.
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    // Uses EXPECT rather than ASSERT, so a missing child is reported by name and null is returned
    // to the caller.
    template <typename T> static T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    static void Click(QWidget& form, const char* name) { Child<QPushButton>(form, name)->click(); }
    // The wizard steps are tabs of PageControl1, so the current tab tells which step is showing.
    static QWidget* Page(QWidget& form) { return Child<QTabWidget>(form, "PageControl1")->currentWidget(); }

    // Runs the wizard from the start page to the end of Finish.
    void Migrate(TGentransForm& form, const QString& from)
    {
        form.show();
        Click(form, "btnStartNext");
        // A failed ASSERT here ends only Migrate; the calling test carries on with its own checks.
        ASSERT_EQ(Page(form)->objectName(), "TSSelSource");
        Child<TFolderList>(form, "DirListSource")->SetDirectory(from);
        Click(form, "btnSrcNext");
        ASSERT_EQ(Page(form)->objectName(), "TSSelDest");
        // The destination page is prefilled from TALVEX_DATABASE, which SetUp set to destination.
        EXPECT_EQ(Child<TFolderList>(form, "DirListDest")->Directory(), destination.path());
        Click(form, "btnDestNext");
        ASSERT_EQ(Page(form)->objectName(), "TSFinish");
        // The finish page echoes the chosen source folder before the run starts.
        EXPECT_EQ(Child<QLineEdit>(form, "edtSourcePath")->text(), from);
        Click(form, "btnFinish");
    }

    // Rows of a table in the database, in record order, in the fixture's columns.
    static QList<QVariantList> ReadRows(ads::TAdsConnection& connection, const QString& table,
        const QList<DbfColumn>& columns, int limit = -1)
    {
        QList<QVariantList> rows;
        ads::TAdsTable t(connection, table);
        t.Open();
        // With the default -1 the count only decrements further and never reaches 0, so every row
        // is read; a limit of 3 stops after three rows.
        for (t.First(); !t.Eof() && limit != 0; t.Next(), --limit) {
            QVariantList row;
            for (const DbfColumn& c : columns) {
                ads::TAdsField& f = t.FieldByName(c.name);
                // Fixture type letters pick the accessor: 'N' and 'I' read as integers, and any
                // letter not listed (memo, binary) is compared as a blob.
                switch (c.type) {
                case 'C': row << f.AsString(); break;
                case 'N':
                case 'I': row << f.AsInteger(); break;
                case 'L': row << f.AsBool(); break;
                case 'D': row << f.AsDate(); break;
                default: row << f.AsBlob(); break;
                }
            }
            rows << row;
        }
        return rows;
    }

    static QString SqlName(const OldTable& table)
    {
        // Files whose names begin with QVTransArc are looked up under the transaction-archive user
        // table name; every other table keeps its file name.
        return table.file.startsWith("QVTransArc")
            ? ads::UserTableName(ads::TAdsUserTable::TransactionArchive, "QVTransArc")
            : table.file;
    }

    void ExpectCopied(ads::TAdsConnection& connection, const QList<OldTable>& tables)
    {
        for (const OldTable& table : tables) {
            SCOPED_TRACE(table.file.toStdString());
            // The program logs its start in ACTV_LOG: the migrated rows come first.
            const bool growing = table.file.startsWith("ACTV_LOG");
            // The start gives card holders without a known badge layout the first one, clears the
            // connection marks of locations that no workstation holds any more, and enciphers the recorder
            // passwords an older installation kept in clear (the camera tests check their values).
            static const QStringList setByTheStart
                = { "BADGE_TPL", "CONNECTED", "CONNECT_BY", "CONNECT_WS", "CONNECT_HB", "SRVR_PASS" };
            QList<DbfColumn> columns = table.columns;
            QList<QVariantList> expected = table.rows;
            // Walks backwards so that removeAt does not shift columns still to be visited; the
            // same index is dropped from each expected row to keep them aligned.
            for (int i = int(columns.size()) - 1; i >= 0; --i)
                if (setByTheStart.contains(columns[i].name)) {
                    columns.removeAt(i);
                    for (QVariantList& row : expected)
                        row.removeAt(i);
                }
            // ACTV_LOG is read only up to the fixture's row count, because the start appends
            // entries after the migrated rows.
            const auto rows = ReadRows(connection, SqlName(table), columns, growing ? table.rows.size() : -1);
            EXPECT_EQ(rows.size(), expected.size());
            // Rows are compared through a checksum over the kept columns rather than cell by cell.
            EXPECT_EQ(Checksum(columns, rows), Checksum(columns, expected));
        }
    }

    TempFolder source;
    TempFolder destination;
    // Records every message box text and answers the boxes with whatever Answer set.
    vcl::MessageBoxRecorder boxes;
};

TEST_F(GentransTest, OldInstallationArrivesWholeAndTheProgramStartsOnIt)
{
    // Returns each written table with its columns and rows, which ExpectCopied later compares
    // against.
    const QList<OldTable> tables = WriteOldInstallation(source.path());
    QDir(source.path()).mkpath("User_photos/sub");
    // An explicit length keeps the bytes after the embedded zero; the subfolder checks that photos
    // are copied below the top level too.
    source.write("User_photos/1001.jpg", QByteArray("\xFF\xD8 photo \x00 bytes", 17));
    source.write("User_photos/sub/2002.jpg", QByteArray("\xFF\xD8 second", 9));
    // Run 1 migrates into the folder run 0 filled, and the program edited, so it must ask before
    // replacing and then copy everything again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        boxes.Clear();
        if (run == 1)
            boxes.Answer(vcl::mrYes); // the destination holds tables now: replace them
        TGentransForm form;
        Migrate(form, source.path());
        // After a run the status label and the finish memo show the same wizard text, and Finish
        // is disabled.
        EXPECT_EQ(Child<QLabel>(form, "lblStatus")->text(), LoadWizardString(4502));
        EXPECT_EQ(Child<QPlainTextEdit>(form, "memoFinish")->toPlainText(), LoadWizardString(4502));
        EXPECT_FALSE(Child<QPushButton>(form, "btnFinish")->isEnabled());
        // Only run 1 shows a box: the replace question that Answer(mrYes) accepted.
        EXPECT_EQ(boxes.Texts(), run == 1 ? QStringList { LoadWizardString(4540) } : QStringList {});
        for (const char* photo : { "User_photos/1001.jpg", "User_photos/sub/2002.jpg" })
            EXPECT_EQ(destination.read(photo), source.read(photo)) << photo;

        boxes.Clear();
        TTalvexProgram program;
        // The password is read from this stream and matches TALVEX_ADMIN_PASSWORD from SetUp.
        QString password = "scripted\n";
        QTextStream input(&password);
        // The start must report Running; if it does not, the recorded box texts are printed to
        // explain why.
        ASSERT_EQ(StartTalvex(program, { "ADMIN", "-" },
                      QString("GentransTest-%1").arg(QCoreApplication::applicationPid()),
                      [&input](TQVMainForm& main) { main.PasswordInput = &input; }),
            TStartResult::Running)
            << boxes.Texts().join('\n').toStdString();
        // A start on migrated data must not raise any message box.
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
        EXPECT_TRUE(program.MainForm->isVisible());
        ExpectCopied(DM->TalvexConnection, tables);

        // Today's layout: the narrow reader columns hold what today's program writes.
        ads::TAdsTable config(DM->TalvexConnection, "RDRCFG.DBF");
        config.Open();
        config.First();
        config.Edit();
        // These writes only have to post; run 1 then migrates over the edited tables again.
        config.FieldByName("BAUDRATE").SetInteger(9600);
        config.FieldByName("RELAY_TIME").SetInteger(250);
        config.FieldByName("RDR_TYPE").SetInteger(300);
        config.Post();
        ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
        readers.Open();
        readers.First();
        readers.Edit();
        readers.FieldByName("RDR_NUM").SetInteger(12);
        readers.FieldByName("RDR_TYPE").SetInteger(40);
        readers.Post();
    }
}

TEST_F(GentransTest, MissingTablesAndBadgeFilesAreListedUnderTheFailureText)
{
    // HOLIDAYS is left out of the old installation, and BadgeLayouts.adt is not a real table,
    // which gives two failures.
    WriteOldInstallation(source.path(), { "HOLIDAYS" });
    source.write("BadgeLayouts.adt", "not a table");
    TGentransForm form;
    Migrate(form, source.path());
    EXPECT_EQ(Child<QLabel>(form, "lblStatus")->text(), LoadWizardString(4501));
    const QStringList lines = Child<QPlainTextEdit>(form, "memoFinish")->toPlainText().split('\n');
    // Three lines: the failure text, then one line per failed file in the order checked below.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], LoadWizardString(4501));
    EXPECT_TRUE(lines[1].startsWith("Migration of 'HOLIDAYS.dbf' failed.")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Migration of 'BadgeLayouts.adt' failed.")) << lines[2].toStdString();
    // After failures the operator may go back and run again.
    EXPECT_TRUE(Child<QPushButton>(form, "btnFinishBack")->isEnabled());

    ads::TAdsConnection connection;
    connection.SetConnectPath(destination.path());
    connection.Connect();
    // Tables that read still arrive, even though other files failed.
    EXPECT_TRUE(ads::TableExists(connection, "TZONE.DBF"));
    EXPECT_FALSE(ads::TableExists(connection, "HOLIDAYS.DBF"));
}

TEST_F(GentransTest, DamagedSourceStopsTheRunBeforeAnythingIsWritten)
{
    // A destination with its own database, replaced only when the whole source reads.
    WriteOldInstallation(destination.path());
    {
        TGentransForm first;
        // First migrates the destination onto itself so that it holds a database file before the
        // damaged run.
        Migrate(first, destination.path());
    }
    // Byte snapshot of the database file, compared at the end to prove nothing was written.
    const QByteArray before = destination.read(ads::kDatabaseFileName);

    WriteOldInstallation(source.path());
    QFile readers(source.file("READERS.dbf"));
    ASSERT_TRUE(readers.open(QIODevice::ReadWrite));
    // Cutting 40 bytes off READERS.dbf makes it shorter than its header says, so reading it fails.
    readers.resize(readers.size() - 40);
    readers.close();
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    TGentransForm form;
    Migrate(form, source.path());
    EXPECT_EQ(Child<QLabel>(form, "lblStatus")->text(), LoadWizardString(4501));
    // The two boxes are the replace question, answered Yes, and then the read error for the cut
    // file.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[1].startsWith("READERS.dbf: short file: ")) << boxes.Texts()[1].toStdString();
    EXPECT_EQ(destination.read(ads::kDatabaseFileName), before);
}

TEST_F(GentransTest, DamagedMemoPointersAndNumbersStopFinishWithTheReadersError)
{
    struct Case {
        const char* name;
        QVariantList cells;
        QString message;
    };
    // Cells go to CAM_NOTE, CAM_PORT, CAM_NUM and CAM_RATE in that order; each case spoils one of
    // them and expects exactly one box with the reader's message.
    const Case cases[] = {
        { "memo block whose offset wraps", { MemoBlock(18446744073709551608ULL), 1, 1, 0.5 },
            "VideoCom.fpt: memo of row 1, column CAM_NOTE lies past the end of the file (block 18446744073709551608)" },
        { "nan", { {}, Raw("nan"), 1, 0.5 }, "VideoCom.dbf: row 1, column CAM_PORT: bad number \"nan\"" },
        { "minus infinity", { {}, Raw("-inf"), 1, 0.5 }, "VideoCom.dbf: row 1, column CAM_PORT: bad number \"-inf\"" },
        { "beyond 64 bits", { {}, Raw("123456789012345678901"), 1, 0.5 },
            "VideoCom.dbf: row 1, column CAM_PORT: bad number \"123456789012345678901\", beyond a whole number of 64 bits" },
        { "double not a number", { {}, 1, 1, std::numeric_limits<double>::quiet_NaN() },
            "VideoCom.dbf: row 1, column CAM_RATE: bad number (not finite)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder from;
        TempFolder to;
        // Each case gets its own target folder; TearDown still removes the variable afterwards.
        qputenv("TALVEX_DATABASE", to.path().toUtf8());
        // VideoCom is left out of the generated installation so that the table written just below
        // takes its place.
        WriteOldInstallation(from.path(), { "VideoCom" });
        DbfWriter camera({ { "CAM_NOTE", 'M', 20 }, { "CAM_PORT", 'N', 21 }, { "CAM_NUM", 'I', 4 },
            { "CAM_RATE", 'B', 8, 2 } });
        // With blocks of 1 byte the block number is the file offset, and block
        // 18446744073709551608 is 8 short of 2^64, so adding a memo length wraps past 64 bits.
        camera.SetMemoBlockSize(1);
        camera.Row(c.cells);
        // Saved with .dbf and .fpt extensions, the file names the expected messages quote.
        camera.Save(from.path(), "VideoCom", ".dbf", ".fpt");
        boxes.Clear();
        TGentransForm form;
        form.show();
        Click(form, "btnStartNext");
        Child<TFolderList>(form, "DirListSource")->SetDirectory(from.path());
        Click(form, "btnSrcNext");
        Click(form, "btnDestNext");
        Click(form, "btnFinish");
        EXPECT_EQ(Child<QLabel>(form, "lblStatus")->text(), LoadWizardString(4501));
        EXPECT_EQ(boxes.Texts(), QStringList { c.message });
        // The failing read stops Finish before the target folder gets a database file.
        EXPECT_FALSE(QFile::exists(to.file(ads::kDatabaseFileName)));
    }
}

} // namespace
