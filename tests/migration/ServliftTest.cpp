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
#include <gtest/gtest.h>

namespace {

QString Text(int id)
{
    return TrimTrailingControls(LoadLangString(id));
}

class ServliftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TALVEX_DATABASE", destination.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        vcl::Registry::WriteString("Config", "DefaultLocationPassword", ServliftInstallation::kDefaultPassword);
        LanguageOffset = 0;
    }
    void TearDown() override
    {
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
        vcl::Registry::DeleteValue("Config", "DefaultLocationPassword");
        vcl::Registry::DeleteValue("3.02", "Language");
        LanguageOffset = 0;
    }

    template <typename T> static T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    static void Click(QWidget& form, const char* name) { Child<QPushButton>(form, name)->click(); }
    static QString PageName(QWidget& form)
    {
        return Child<QTabWidget>(form, "PageControl1")->currentWidget()->objectName();
    }
    static QString Status(QWidget& form) { return Child<QLabel>(form, "lblStatus")->text(); }
    static QStringList MemoLines(QWidget& form)
    {
        return Child<QPlainTextEdit>(form, "memoFinish")->toPlainText().split('\n');
    }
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
        Child<TFolderList>(form, "DirListSource")->SetDirectory(from);
        Click(form, "btnSrcNext");
        ASSERT_EQ(PageName(form), "TSSelDest");
        EXPECT_EQ(Child<TFolderList>(form, "DirListDest")->Directory(), destination.path());
        Click(form, "btnDestNext");
        ASSERT_EQ(PageName(form), "TSFinish");
    }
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
                case 'C': row << f.AsString(); break;
                case 'N': row << f.AsInteger(); break;
                case 'L': row << f.AsBool(); break;
                case 'D': row << f.AsDate(); break;
                default: row << f.AsBlob(); break;
                }
            }
            rows << row;
        }
        return rows;
    }

    // Every table holds the expected rows: count and checksum of the written columns.
    static void ExpectTables(ads::TAdsConnection& connection, const QList<ExpectedTable>& tables)
    {
        for (const ExpectedTable& table : tables) {
            SCOPED_TRACE(table.table.toStdString());
            const QList<QVariantList> rows = ReadRows(connection, table);
            EXPECT_EQ(rows.size(), table.rows.size());
            EXPECT_EQ(Checksum(table.columns, rows), Checksum(table.columns, table.rows));
            if (Checksum(table.columns, rows) != Checksum(table.columns, table.rows))
                for (int r = 0; r < std::min(rows.size(), table.rows.size()); ++r)
                    for (int c = 0; c < table.columns.size(); ++c) {
                        const char type = table.columns[c].type;
                        EXPECT_EQ(Canonical(type, rows[r][c]), Canonical(type, table.rows[r].value(c)))
                            << table.columns[c].name.toStdString() << " row " << r;
                    }
        }
    }

    // A connection of the test's own to the destination.
    std::unique_ptr<ads::TAdsConnection> Destination()
    {
        auto connection = std::make_unique<ads::TAdsConnection>();
        connection->SetConnectPath(destination.path());
        connection->Connect();
        return connection;
    }

    TempFolder source;
    TempFolder destination;
    vcl::MessageBoxRecorder boxes;
    ServliftInstallation installation;
};

TEST_F(ServliftTest, EarlyInstallationIsConvertedAndTheProgramStartsOnIt)
{
    installation.Write(source.path());
    TServliftForm form;
    EXPECT_EQ(form.windowTitle(), Text(4521));
    Migrate(form, source.path());
    EXPECT_EQ(Status(form), Text(4502)) << MemoLines(form).join('\n').toStdString();
    EXPECT_EQ(MemoLines(form), QStringList { Text(4502) });
    EXPECT_FALSE(Child<QPushButton>(form, "btnFinish")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(form, "btnFinishBack")->isEnabled());
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();

    TTalvexProgram program;
    QString password = "scripted\n";
    QTextStream input(&password);
    ASSERT_EQ(StartTalvex(program, { "ADMIN", "-" },
                  QString("ServliftTest-%1").arg(QCoreApplication::applicationPid()),
                  [&input](TQVMainForm& main) { main.PasswordInput = &input; }),
        TStartResult::Running)
        << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(program.MainForm->isVisible());
    ExpectTables(DM->TalvexConnection, installation.Expected());

    ads::TAdsTable cards(DM->TalvexConnection, "CARDUS2.DBF");
    cards.Open();
    QList<QByteArray> photos;
    for (cards.First(); !cards.Eof(); cards.Next())
        photos << cards.FieldByName("U_PHOTO").AsBlob();
    EXPECT_EQ(photos, (QList<QByteArray> { installation.jpeg, "0", "0" }));
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    for (locations.First(); !locations.Eof(); locations.Next()) {
        QByteArray stored = locations.FieldByName("PASSWORD").AsString().toLatin1();
        const int length = int(stored.size());
        stored.append('\0');
        ScramblePassword(stored.data(), length);
        EXPECT_EQ(QString::fromLatin1(stored.constData()), ServliftInstallation::kDefaultPassword);
    }
}

} // namespace
