#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backup.h"
#include "platform/ads/Schema.h"

#include <QFile>
#include <QFileInfo>

using namespace ads;

using BackupTest = AdsFixture;

TEST_P(BackupTest, ABackupTakenWhileTablesAreOpenRestoresTheirRows)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Door", "Main");
    AddReader(readers, 2, "Lift", "Main");

    const QString file = folder.file("Backup/TALVEXDATA.backup");
    BackupDatabase(connection, file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".part"));

    AddReader(readers, 3, "Gate", "Main");
    // A table made after the backup (with a field of each type) is gone after the restore.
    CreateTable(connection, "LATER.DBF", "NAME,Char,10;NOTES,Memo;ON,Logical;SINCE,Date;PHOTO,Blob");
    RestoreDatabase(connection, file);
    readers.Refresh();
    EXPECT_EQ(readers.RecordCount(), 2);
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door,Lift");
    EXPECT_FALSE(TableExists(connection, "LATER.DBF"));
    AddReader(readers, 4, "Side", "Main");
    EXPECT_EQ(readers.RecordCount(), 3);

    EXPECT_THROW(RestoreDatabase(connection, folder.file("missing.backup")), EAdsDatabaseError);
    EXPECT_THROW(BackupDatabase(connection, "/proc/no/such/place/x.backup"), EAdsDatabaseError);
}

ADS_ON_BOTH_BACKENDS(BackupTest);

TEST_P(BackupTest, AFailedRestoreLeavesTheDatabaseAsItWas)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Door", "Main");
    CreateTable(connection, "LATER.DBF", "NAME,Char,10");

    const QString damaged = folder.file("damaged.backup");
    folder.write("damaged.backup", QByteArray(8192, 'x'));
    EXPECT_THROW(RestoreDatabase(connection, damaged), EAdsDatabaseError);

    // A backup that breaks off in the middle of its rows.
    const QString file = folder.file("whole.backup");
    BackupDatabase(connection, file);
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    folder.write("cut.backup", whole.read(whole.size() * 3 / 4));
    EXPECT_THROW(RestoreDatabase(connection, folder.file("cut.backup")), EAdsDatabaseError);

    readers.Refresh();
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door");
    EXPECT_TRUE(TableExists(connection, "LATER.DBF"));
}
