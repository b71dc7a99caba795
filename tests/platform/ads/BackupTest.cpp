#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backup.h"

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
    RestoreDatabase(connection, file);
    readers.Refresh();
    EXPECT_EQ(readers.RecordCount(), 2);
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door,Lift");

    EXPECT_THROW(RestoreDatabase(connection, folder.file("missing.backup")), EAdsDatabaseError);
    EXPECT_THROW(BackupDatabase(connection, "/proc/no/such/place/x.backup"), EAdsDatabaseError);
}

ADS_ON_BOTH_BACKENDS(BackupTest);
