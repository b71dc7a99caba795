// The about box: texts, branding and the hidden key sequence.
#include "mainwin/AboutBox.h"

#include "texts/LangStrings.h"
#include "mainwin/AboutBoxKeys.h"
#include "mainwin/MainForm.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(vcl::WritableFileBesideProgram("OemConfig.ini")); }

    TQVMainForm form;
    vcl::MessageBoxRecorder boxes;
};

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

TEST_F(AboutBoxTest, RemoteSupportWithoutAProgramSaysSo)
{
    TAboutBox box(&form);
    box.RzURLLabel1Click();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4983) });
}

} // namespace
