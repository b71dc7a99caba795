/*
 * Checks how the program resolves paths. The database folder comes from the environment first,
 * then the stored setting, then a default. A user's writable copy of a file wins over the one
 * beside the program. Serial port numbers map to devices unless a setting overrides them. Each
 * test undoes the environment and setting changes it makes, since they outlast the test.
 */
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Registry.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vcl;

TEST(AppPaths, DatabaseFolderFromEnvironmentThenSettingThenDefault)
{
    qunsetenv("TALVEX_DATABASE");
    Registry::DeleteValue("Config", "DatabaseFolder");
    EXPECT_TRUE(DatabaseFolder().endsWith("/Talvex/Database"));
    Registry::WriteString("Config", "DatabaseFolder", "/srv/talvex");
    EXPECT_EQ(DatabaseFolder(), "/srv/talvex");
    qputenv("TALVEX_DATABASE", "/tmp/db");
    EXPECT_EQ(DatabaseFolder(), "/tmp/db");
    qunsetenv("TALVEX_DATABASE");
    Registry::DeleteValue("Config", "DatabaseFolder");
}

TEST(AppPaths, FilesBesideTheProgramPreferTheUsersCopy)
{
    const QString name = "OemConfig.ini";
    // Before a user copy exists, the name resolves inside the configuration folder.
    EXPECT_EQ(FileBesideProgram(name), QDir(ConfigFolder()).filePath(name));
    const QString written = WritableFileBesideProgram(name);
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Once the writable copy exists, lookups return it instead.
    EXPECT_EQ(FileBesideProgram(name), written);
    QFile::remove(written);
}

TEST(AppPaths, SerialPortsMapThroughSettings)
{
    // With no setting, port 1 gives /dev/ttyS0.
    EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
    Registry::WriteString("Com", "Port3", "/dev/pts/7");
    EXPECT_EQ(SerialDevicePath(3), "/dev/pts/7");
    Registry::DeleteValue("Com", "Port3");
}
