// The about box: texts, branding and the hidden key sequence.
#include "mainwin/AboutBox.h"

#include "texts/LangStrings.h"
#include "mainwin/AboutBoxKeys.h"
#include "mainwin/MainForm.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "support/NonRegularFile.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh main form and message box recorder. TearDown removes OemConfig.ini beside
// the program whether a test left it as a file or as a folder.
class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QFile::remove(vcl::WritableFileBesideProgram("OemConfig.ini"));
        QDir(vcl::WritableFileBesideProgram("OemConfig.ini")).removeRecursively();
    }

    TQVMainForm form;
    vcl::MessageBoxRecorder boxes;
};

// The memo must hold exactly 15 lines: the first and last are fixed strings and the second is
// blank.
TEST_F(AboutBoxTest, ShowsProductVersionAndContacts)
{
    form.ProgramTitle = "TALVEX";
    TAboutBox box(&form);
    EXPECT_EQ(box.windowTitle(), "About TALVEX");
    EXPECT_EQ(box.Label3->text(), LoadLangString(3230) + "TALVEX");
    EXPECT_TRUE(box.Version->text().endsWith(QApplication::applicationVersion()));
    EXPECT_EQ(box.OKButton->text(), LoadLangString(1650));
    const QStringList memo = box.Memo1->toPlainText().split('\n');
    ASSERT_EQ(memo.size(), 15);
    EXPECT_EQ(memo[0], LoadLangString(3240));
    EXPECT_EQ(memo[1], "");
    EXPECT_EQ(memo[14], LoadLangString(3252));
    EXPECT_FALSE(box.Memo1->isHidden());
}

// The branding file's lines are read as name, picture, e-mail and web address, and the spaces
// around the e-mail do not keep it out of the mailto link. With the picture missing, the icon and
// contact memo are hidden, the title label moves to x 12 and the box is 294 high.
TEST_F(AboutBoxTest, BrandingWithAMissingPictureHidesItAndTheContactTexts)
{
    QFile file(vcl::WritableFileBesideProgram("OemConfig.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Brand Access\n/nowhere/brand.bmp\n help@brand.example \nhttps://brand.example\n");
    file.close();

    TAboutBox box(&form);
    EXPECT_TRUE(box.ProgramIcon->isHidden());
    EXPECT_EQ(box.Label3->x(), 12);
    EXPECT_TRUE(box.OvcURL1->text().contains("mailto:help@brand.example"));
    EXPECT_TRUE(box.OvcURL2->text().contains("https://brand.example"));
    EXPECT_TRUE(box.Memo1->isHidden());
    EXPECT_EQ(box.height(), 294);
}

// For every kind of non-regular file, placed either as the branding file itself or as the picture
// it names, the box is built in under a second and shows exactly one message: string 4837 followed
// by the refused path.
TEST_F(AboutBoxTest, ABrandingFileOrPictureThatIsNotARegularFileIsRefusedAtOnceByName)
{
    TempFolder folder;
    const QString oem = vcl::WritableFileBesideProgram("OemConfig.ini");
    const QString picture = folder.file("brand.png");
    for (const NonRegularKind kind : kNonRegularKinds) {
        SCOPED_TRACE(NonRegularKindName(kind));
        // When pictureRefused is false no branding file is written, so the non-regular entry takes
        // the branding file's own name.
        for (const bool pictureRefused : { false, true }) {
            boxes.Clear();
            QFile::remove(oem);
            QDir(oem).removeRecursively();
            if (pictureRefused) {
                QFile file(oem);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("Brand Access\n" + QFile::encodeName(picture) + "\nhelp@brand.example\n");
            }
            const QString refused = pictureRefused ? picture : oem;
            ASSERT_TRUE(PlaceNonRegularFile(kind, refused));
            QElapsedTimer held;
            held.start();
            TAboutBox box(&form);
            // Under 1000 ms, so building the box does not wait on the non-regular entry.
            EXPECT_LT(held.elapsed(), 1000);
            EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4837) + refused });
            // A refused branding file leaves the box unbranded; a refused picture leaves it out.
            EXPECT_EQ(box.Memo1->isHidden(), pictureRefused);
            EXPECT_EQ(box.ProgramIcon->isHidden(), pictureRefused);
            QFile::remove(refused);
            QDir(refused).removeRecursively();
        }
    }
}

// A run of keys counts only when it starts with the first key, and a key out of order leaves the
// count at 0. Only the full sequence shows the credit text, and it is shown once.
TEST_F(AboutBoxTest, OnlyTheWholeKeySequenceShowsTheCredits)
{
    TAboutBox box(&form);
    box.FormKeyPress('l'); // not the first key: nothing counts
    EXPECT_EQ(box.CreditKeyCount, 0);
    box.FormKeyPress(AboutCreditKeys[0]);
    box.FormKeyPress('x');
    box.FormKeyPress(AboutCreditKeys[2]);
    EXPECT_EQ(box.CreditKeyCount, 0);
    EXPECT_TRUE(boxes.Shown().empty());

    for (char key : AboutCreditKeys)
        box.FormKeyPress(key);
    EXPECT_EQ(boxes.Texts(), QStringList { AboutCreditText });
}

// With no remote support program present, clicking the link only shows string 4983.
TEST_F(AboutBoxTest, RemoteSupportWithoutAProgramSaysSo)
{
    TAboutBox box(&form);
    box.RzURLLabel1Click();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4983) });
}

} // namespace
