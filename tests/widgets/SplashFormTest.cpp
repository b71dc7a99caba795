// The splash screen's branding and visual style.
#include "widgets/SplashForm.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "texts/LangStrings.h"
#include "support/NonRegularFile.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// TearDown removes OemConfig.ini both as a file and as a folder, since a test may place a folder
// or another non-regular kind there. It also drops the saved style. The recorder keeps the message
// boxes instead of showing them.
class SplashFormTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        const QString oem = vcl::WritableFileBesideProgram("OemConfig.ini");
        QFile::remove(oem);
        QDir(oem).removeRecursively();
        vcl::Registry::DeleteValue("Settings", "appStyle");
    }

    // The lines are brand name, picture path, mail address and web address. The picture path is
    // padded with spaces, and the branded splash below still loads it, so the path must be trimmed
    // when it is read.
    void WriteOemConfig(const QString& picture)
    {
        QFile file(vcl::WritableFileBesideProgram("OemConfig.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("Brand Access\n  %1  \nhelp@brand.example\nhttps://brand.example\n")
                       .arg(picture)
                       .toUtf8());
    }

    vcl::MessageBoxRecorder boxes;
    TempFolder folder;
};

// Three cases: no config file gives the built-in picture; a config file with a valid picture gives
// that picture; a config naming a missing picture turns the splash off.
TEST_F(SplashFormTest, BrandingDecidesThePictureAndWhetherTheSplashShows)
{
    {
        TfrmLMLinkSplash builtIn;
        EXPECT_TRUE(builtIn.ShowSplash);
        EXPECT_FALSE(builtIn.Image1->pixmap().isNull());
    }
    QPixmap red(20, 10);
    red.fill(Qt::red);
    const QString picture = folder.file("brand.png");
    ASSERT_TRUE(red.save(picture));
    WriteOemConfig(picture);
    {
        TfrmLMLinkSplash branded;
        EXPECT_TRUE(branded.ShowSplash);
        EXPECT_EQ(branded.Image1->pixmap().size(), QSize(20, 10));
    }
    WriteOemConfig(folder.file("missing.png"));
    TfrmLMLinkSplash none;
    EXPECT_FALSE(none.ShowSplash);
}

TEST_F(SplashFormTest, ABrandingFileOrPictureThatIsNotARegularFileIsRefusedAtOnceByName)
{
    // For each non-regular kind, the file must be turned down by its name alone. Each refusal
    // shows one box, the string table's text followed by the path. The one-second bound catches
    // any open or read that would wait on such a file.
    for (const NonRegularKind kind : kNonRegularKinds) {
        SCOPED_TRACE(NonRegularKindName(kind));
        const QString oem = vcl::WritableFileBesideProgram("OemConfig.ini");
        {
            // No branding: the built-in splash.
            boxes.Clear();
            // A config file that is not a regular file counts as no branding: the built-in picture
            // fills the whole form.
            ASSERT_TRUE(PlaceNonRegularFile(kind, oem));
            QElapsedTimer held;
            held.start();
            TfrmLMLinkSplash splash;
            EXPECT_LT(held.elapsed(), 1000);
            EXPECT_TRUE(splash.ShowSplash);
            EXPECT_EQ(splash.Image1->pixmap().size(), splash.size());
            EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4837) + oem });
            // Removed both as a file and as a folder, since the kind placed may be either.
            QFile::remove(oem);
            QDir(oem).removeRecursively();
        }
        {
            // A picture that cannot be shown: no splash.
            boxes.Clear();
            const QString picture = folder.file("brand.png");
            ASSERT_TRUE(PlaceNonRegularFile(kind, picture));
            // Here the config file is valid but names a non-regular picture, so there is no splash
            // at all.
            WriteOemConfig(picture);
            QElapsedTimer held;
            held.start();
            TfrmLMLinkSplash splash;
            EXPECT_LT(held.elapsed(), 1000);
            EXPECT_FALSE(splash.ShowSplash);
            EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4837) + picture });
            QFile::remove(picture);
            QDir(picture).removeRecursively();
        }
    }
}

TEST_F(SplashFormTest, StyleFromTheSettingsAndAnUnknownStyleLeavesTheCurrentOne)
{
    // The style saved in the settings is applied when the splash is built, with no message box.
    vcl::Registry::WriteString("Settings", "appStyle", "Fusion");
    TfrmLMLinkSplash splash;
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_TRUE(boxes.Shown().empty());

    // An unknown name leaves the running style in place and shows exactly one box that names the
    // style.
    TfrmLMLinkSplash::ApplyAppStyle("NoSuchStyle");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].contains("NoSuchStyle"));

    // ShowStatus puts the text in Panel2 as given.
    splash.ShowStatus("Creating user database, please wait...");
    EXPECT_EQ(splash.Panel2->text(), "Creating user database, please wait...");
}

} // namespace
