// Badge templates through the designer on a real database: Save As, load, overwrite, delete, the
// holders' link, the back-text form and the registry copy.
#include "reports/BadgeFixture.h"
#include "reports/BadgeWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A template with every value off its default; the back text has an empty middle line.
BadgeTemplate Unusual()
{
    BadgeTemplate t;
    t.topAdj = "3";
    t.leftAdj = "-2";
    t.showCard = t.showTitle = t.showDept = t.showEnum = t.showLogo = false;
    t.logoFile = "/pictures/logo.png";
    t.wallpaperFile = "/pictures/paper.jpg";
    t.showWallpaper = true;
    t.staticText = "Visitor";
    t.backgroundColour = 0xFF0000;
    t.gradientType = 6;
    t.badgeType = 5;
    t.nameFormat = 3;
    t.textAlign = 1;
    t.punchHole = true;
    t.cardPrefix = "No.";
    t.titlePrefix = "T:";
    t.deptPrefix = "D:";
    t.employPrefix = "E:";
    t.logoTransparentColour = 0x00FF00;
    t.useTransparent = false;
    t.backText = "Return to------desk---";
    t.useBackText = false;
    t.backTextAlign = 0;
    t.useBarcode = false;
    t.barcodeType = 7;
    t.barcodeField = 2;
    t.staticBarcode = "X9";
    t.magStripeTop = false;
    t.magStripeBottom = true;
    // Each text style gets its own size, colour and last value, so any mix-up between two styles
    // shows as a mismatch.
    for (int i = 0; i < BadgeTextCount; ++i)
        t.styles[i] = BadgeTextStyle { "DejaVu Sans", 6 + i, 0x102030 + i, (i % 15) + 1 };
    return t;
}

} // namespace

TEST(BadgeBackText, EncodesTrimmedLinesAndDecodesThemBack)
{
    struct Case {
        QStringList lines;
        QString stored;
        QStringList loaded;
    };
    // Each line is trimmed and followed by ---. A trailing empty line is written but lost on
    // decode, while an empty middle line survives.
    for (const Case& c : { Case { { " A ", "", "C" }, "A------C---", { "A", "", "C" } },
             Case { { "A", "" }, "A------", { "A" } }, Case { {}, "", {} }, Case { { "One" }, "One---", { "One" } } }) {
        EXPECT_EQ(EncodeBackText(c.lines), c.stored);
        EXPECT_EQ(DecodeBackText(c.stored), c.loaded) << c.stored.toStdString();
    }
    // A stored 0 decodes to no lines, like an empty string.
    EXPECT_EQ(DecodeBackText("0"), QStringList());
}

TEST_F(BadgeFixture, SaveAsStoresEveryValueAndLoadsItBack)
{
    labels->LoadTemplateList();
    const BadgeTemplate wanted = Unusual();
    labels->ShowTemplate(wanted);
    // ShowTemplate followed by CurrentTemplate round-trips every field through the widgets before
    // anything is saved.
    ASSERT_EQ(labels->CurrentTemplate(), wanted);
    // The surrounding blanks are trimmed before the name is stored.
    AnswerName("  Night shift ");
    labels->btnSaveAsClick();

    EXPECT_EQ(TemplateNames(), QStringList({ DefaultName(), "Night shift" }));
    EXPECT_EQ(labels->cBoxLayout->currentText(), "Night shift");
    // Save As gives the new template only to the holder the cursor is on, here 101 from SetUp's
    // First.
    EXPECT_EQ(StoredTemplate(101), "Night shift"); // the new template is the current holder's
    EXPECT_EQ(StoredTemplate(102), DefaultName());
    EXPECT_TRUE(names->edtZone->isVisibleTo(names.get()));

    // Resetting the widgets to the default first means only the load can bring back the wanted
    // values.
    labels->ShowTemplate(BadgeTemplate::Default());
    ASSERT_TRUE(labels->LoadTemplate("Night shift"));
    EXPECT_EQ(labels->CurrentTemplate(), wanted);
    EXPECT_EQ(labels->REditBackText->toPlainText(), "Return to\n\ndesk");
    EXPECT_EQ(labels->windowTitle(), "Badges: Template - Night shift");
    // The badge table's current row is the loaded one, so reading it directly gives the same
    // template.
    EXPECT_EQ(BadgeTemplate::FromRow(dm->AdsBadge), wanted);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(BadgeFixture, OverwritingAsksAndANoStoresNothing)
{
    labels->LoadTemplateList();
    BadgeTemplate changed = labels->CurrentTemplate();
    changed.staticText = "Changed";
    labels->ShowTemplate(changed);
    // No is answered first, then Yes. The changed template is shown again after each load, so both
    // saves meet the overwrite prompt.
    for (int answer : { vcl::mrNo, vcl::mrYes }) {
        boxes.Answer(answer);
        EXPECT_TRUE(labels->SaveTemplate(DefaultName(), true));
        ASSERT_TRUE(labels->LoadTemplate(DefaultName()));
        // After No, the stored default keeps its empty static text.
        EXPECT_EQ(labels->edtStaticText->text(), answer == vcl::mrYes ? "Changed" : "") << answer;
        labels->ShowTemplate(changed);
    }
    EXPECT_EQ(boxes.Texts(), QStringList(2, "Template name '" + DefaultName() + "' already exists, overwrite settings?"));
    // Overwriting never adds a second entry.
    EXPECT_EQ(TemplateNames(), QStringList { DefaultName() });
}

TEST_F(BadgeFixture, DeleteRefusesTheDefaultAndGivesTheDeletedTemplatesHoldersTheDefault)
{
    // The name carries apostrophes, which the saves, the SQL update and the delete below must all
    // handle.
    const QString quoted = "O'Neil's";
    labels->LoadTemplateList();
    labels->SaveTemplate(quoted, false); // the current holder (101) gets it
    GoToHolder(102);
    labels->SaveTemplate("Spare", false);
    // Holder 104 is linked through SQL, outside the designer, so the delete must find holders by
    // the stored name alone.
    dm->TalvexConnection.Execute("UPDATE CARDUS2 SET BADGE_TPL = ? WHERE USERNUM = 104", { quoted });
    labels->LoadTemplateList();
    ASSERT_EQ(StoredTemplate(101), quoted);

    // The default cannot go.
    labels->cBoxLayout->setCurrentIndex(0);
    // Index 0 is the default; deleting it is refused with one box and no question.
    labels->Delete1->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { "Can't delete '" + DefaultName() + "'!" });

    // The holder dialog has holder 101 in edit while its template is deleted.
    GoToHolder(101);
    // Opened from the holder dialog with 101 in edit, the delete must also change that unposted
    // row in place.
    labels->OpenedFromCardHolder = true;
    labels->LoadTemplateList();
    dm->AplCrdUsr.Edit();
    labels->cBoxLayout->setCurrentIndex(labels->cBoxLayout->findText(quoted));
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    labels->Delete1->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { "Delete layout '" + quoted + "', are you sure?" });
    // The deleted template's holders, 101 and 104, fall back to the default; 102's Spare is
    // untouched.
    EXPECT_EQ(TemplateNames(), QStringList({ DefaultName(), "Spare" }));
    EXPECT_EQ(StoredTemplate(104), DefaultName());
    EXPECT_EQ(StoredTemplate(102), "Spare");
    // The edit state survives the delete, and only Post writes the default for 101.
    EXPECT_EQ(dm->AplCrdUsr.State(), ads::TAdsDataSetState::Edit);
    EXPECT_EQ(dm->AplCrdUsr.FieldByName("BADGE_TPL").AsString().trimmed(), DefaultName());
    dm->AplCrdUsr.Post();
    EXPECT_EQ(StoredTemplate(101), DefaultName());
}

TEST_F(BadgeFixture, AHolderWhoseTemplateIsGoneOrUnsetGetsTheFirstListed)
{
    labels->LoadTemplateList();
    BadgeTemplate second = labels->CurrentTemplate();
    second.staticText = "Second";
    labels->ShowTemplate(second);
    labels->SaveTemplate("Second", false);
    // An unknown name, 0 and an empty name each select the first listed template and load it,
    // whose static text is empty.
    for (const QString& stored : { QString("Gone"), QString("0"), QString() }) {
        dm->AplCrdUsr.Edit();
        dm->AplCrdUsr.FieldByName("BADGE_TPL").SetString(stored);
        dm->AplCrdUsr.Post();
        labels->ShowTemplate(second);
        labels->LoadTemplateList();
        EXPECT_EQ(labels->cBoxLayout->currentText(), DefaultName()) << stored.toStdString();
        EXPECT_EQ(labels->edtStaticText->text(), "") << stored.toStdString();
    }
    // Trailing blanks in the stored name still match; case does not.
    dm->TalvexConnection.Execute("UPDATE BADGELAYOUTS SET LAYOUT_NAME = 'Second   ' WHERE LAYOUT_NAME = 'Second'", {});
    EXPECT_TRUE(labels->LoadTemplate("Second"));
    EXPECT_FALSE(labels->LoadTemplate("second"));
}

TEST_F(BadgeFixture, TheRegistryCopyWrittenAtCloseIsWhatTheNextShowReads)
{
    labels->FormShow();
    const BadgeTemplate wanted = Unusual();
    labels->ShowTemplate(wanted);
    labels->twoSidedCardPrint->setChecked(true);
    // No declines saving to the database, yet closing still writes the registry copy.
    boxes.Answer(vcl::mrNo); // the change prompt
    labels->FormClose();
    EXPECT_EQ(boxes.Texts(),
        QStringList { "Changes were made to the badge template '" + DefaultName() + "'.  Do you want to save these changes?" });

    BadgeTemplate read = BadgeTemplate::DesignerStart();
    read.ReadRegistry({});
    // Unusual differs from the defaults in every value, so equality shows each one was read from
    // the registry.
    EXPECT_EQ(read, wanted);
    QSettings key;
    // The keys are read by these exact names; the size 10 and the E: prefix come from Unusual's
    // styles and prefixes.
    EXPECT_EQ(key.value("badgEmploySize").toString(), "10");
    EXPECT_EQ(key.value("badgeStatisFont").toString(), "DejaVu Sans");
    EXPECT_EQ(key.value("badgeEmplowPrefix").toString(), "E:");
    EXPECT_EQ(key.value("badgeBackText").toString(), "Return to------desk---");
    EXPECT_EQ(key.value("twoSidedCardPrint").toString(), "1");
    // BadgeLastLayout holds the name of the template that was loaded, the default.
    EXPECT_EQ(key.value("BadgeLastLayout").toString(), DefaultName());

    // The next show reads the copy first; the holder's template then replaces it.
    dm->TalvexConnection.Execute("DELETE FROM BADGELAYOUTS", {});
    labels->FormShow();
    EXPECT_EQ(labels->CurrentTemplate(), wanted);
    EXPECT_TRUE(labels->twoSidedCardPrint->isChecked());
    // The empty list shows New Template with nothing selected.
    EXPECT_EQ(labels->cBoxLayout->itemText(0), "New Template");
    EXPECT_EQ(labels->cBoxLayout->currentIndex(), -1);
}
