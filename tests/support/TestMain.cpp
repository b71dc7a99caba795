// Test entry point: every test program runs inside a QApplication on the offscreen platform, with the
// user's configuration and data folders redirected to a private temporary folder.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", QDir(home.path()).filePath("run").toUtf8());
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(QDir(home.path()).filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    app.setOrganizationName("Halvorine");
    app.setApplicationName("Talvex");
    return RUN_ALL_TESTS();
}
