// The badge designer offscreen on a real database: the start and its preview, picking a template,
// moving to another holder, the mirrored boxes, the offset check and the font dialog's limits.
#include "reports/BadgeFixture.h"
#include "reports/BadgeWidgets.h"
#include "platform/report/Preview.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

// TestClock makes the designer's timers run on virtual time. Show makes the designer active and
// advances 250 ms, the moment the next test shows the first preview appearing.
class BadgeDesigner : public BadgeFixture {
protected:
    // Shows the designer and lets its first preview happen.
    void Show()
    {
        labels->show();
        QApplication::setActiveWindow(labels.get());
        clock.Advance(250);
    }
    void TearDown() override
    {
        // The designer is hidden before the fixture's own teardown runs.
        labels->hide();
        BadgeFixture::TearDown();
    }
    vcl::TestClock clock;
};

TEST_F(BadgeDesigner, ShowsTheHoldersTemplateAndItsPreviewAQuarterSecondLater)
{
    labels->SaveTemplate("Night", false); // holder 101 now uses it
    labels->LoadTemplateList();
    labels->edtStaticText->setText("Night");
    // The template is saved again after the static text is set, so loading it shows "Night" in
    // that field.
    labels->SaveTemplate("Night", false);
    labels->show();
    EXPECT_EQ(labels->cBoxLayout->currentText(), "Night");
    EXPECT_EQ(labels->windowTitle(), "Badges: Template - Night");
    EXPECT_EQ(labels->edtStaticText->text(), "Night");
    EXPECT_EQ(labels->frxPreview1->PageCount(), 0);
    // At 249 ms there is no page yet, and the 250th millisecond brings it. Timer1 is then off, so
    // the preview is built once.
    clock.Advance(249);
    EXPECT_EQ(labels->frxPreview1->PageCount(), 0);
    clock.Advance(1);
    ASSERT_EQ(labels->frxPreview1->PageCount(), 1);
    EXPECT_FALSE(labels->Timer1->Enabled());
    // The Back tab shows the back page.
    labels->PageControl1->setCurrentWidget(labels->TSBadgeBack);
    EXPECT_FALSE(labels->Page1Visible);
    EXPECT_TRUE(labels->Page2Visible);
    EXPECT_EQ(labels->frxPreview1->PageCount(), 1);
}

TEST_F(BadgeDesigner, PickingATemplateGivesItToTheHolderPostedUnlessFromTheHolderDialog)
{
    labels->LoadTemplateList();
    labels->SaveTemplate("Spare", false);
    // For each of the two cases, every holder's BADGE_TPL is reset to the default and the dataset
    // refreshed, so each pass starts alike.
    for (bool fromHolder : { false, true }) {
        dm->TalvexConnection.Execute("UPDATE CARDUS2 SET BADGE_TPL = ?", { DefaultName() });
        dm->AplCrdUsr.Refresh();
        GoToHolder(102);
        labels->OpenedFromCardHolder = fromHolder;
        if (fromHolder)
            dm->AplCrdUsr.Edit();
        Show();
        labels->cBoxLayout->setCurrentIndex(labels->cBoxLayout->findText("Spare"));
        // activated is emitted by hand because setCurrentIndex alone emits only
        // currentIndexChanged.
        emit labels->cBoxLayout->activated(labels->cBoxLayout->currentIndex());
        // The database gets "Spare" only when the designer was not opened from the holder dialog.
        // In both cases the dataset field holds it, and the open edit is cancelled afterwards.
        EXPECT_EQ(StoredTemplate(102), fromHolder ? DefaultName() : "Spare") << fromHolder;
        EXPECT_EQ(dm->AplCrdUsr.FieldByName("BADGE_TPL").AsString().trimmed(), "Spare");
        EXPECT_TRUE(boxes.Shown().empty());
        if (fromHolder)
            dm->AplCrdUsr.Cancel();
        labels->hide();
    }
}

TEST_F(BadgeDesigner, NextAndPreviousOfferToSaveThenMoveTheHolder)
{
    Show();
    // The changed prefix makes Next ask about saving. Answering No moves to holder 102 and loads
    // that holder's template, which empties the field.
    labels->edtTitlePrefix->setText("Rank");
    boxes.Answer(vcl::mrNo);
    QTest::mouseClick(labels->btnNext, Qt::LeftButton);
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts().value(0).startsWith("Changes were made to the badge template '" + DefaultName()));
    EXPECT_EQ(dm->AplCrdUsr.FieldByName("USERNUM").AsInteger(), 102);
    EXPECT_EQ(labels->edtTitlePrefix->text(), ""); // the next holder's template loaded afresh

    // From the holder dialog its own commands move.
    int moved = 0;
    // With OpenedFromCardHolder set, the buttons call HolderPrevious and HolderNext instead of
    // moving the dataset. btnLast leads to HolderPrevious, so moved ends at -1.
    labels->OpenedFromCardHolder = true;
    labels->HolderPrevious = [&] { --moved; };
    labels->HolderNext = [&] { ++moved; };
    QTest::mouseClick(labels->btnLast, Qt::LeftButton);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(boxes.Texts().size(), 1); // nothing changed, nothing asked
}

TEST_F(BadgeDesigner, MirroredAndExclusiveBoxes)
{
    Show();
    // Each punch-hole box mirrors the other, for both ticking and unticking.
    for (QCheckBox* clicked : { labels->cBoxPunchHole, labels->cBoxPunchHole2 }) {
        QCheckBox* other = clicked == labels->cBoxPunchHole ? labels->cBoxPunchHole2 : labels->cBoxPunchHole;
        clicked->click();
        EXPECT_TRUE(other->isChecked());
        clicked->click();
        EXPECT_FALSE(other->isChecked());
    }
    EXPECT_TRUE(labels->cBoxmagStripe->isHidden());
    // Badge type 3 reveals both magnetic stripe boxes, and ticking one unticks the other.
    labels->cBoxBadgeType->setCurrentIndex(3);
    EXPECT_EQ(labels->BadgeType, 3);
    EXPECT_FALSE(labels->cBoxmagStripe->isHidden());
    EXPECT_FALSE(labels->cBoxmagStripeBottom->isHidden());
    labels->cBoxmagStripe->click();
    labels->cBoxmagStripeBottom->click();
    EXPECT_FALSE(labels->cBoxmagStripe->isChecked());
    labels->cBoxmagStripe->click();
    EXPECT_FALSE(labels->cBoxmagStripeBottom->isChecked());
    // The static barcode field is usable only when the barcode is based on index 5.
    for (int index = 0; index < 6; ++index) {
        labels->cBoxBCBasedOn->setCurrentIndex(index);
        EXPECT_EQ(labels->edtStaticBC->isEnabled(), index == 5) << index;
    }
    labels->cBoxUseWallpaper->click();
    EXPECT_TRUE(labels->btnWallpaper->isEnabled());
    EXPECT_FALSE(labels->cBoxGradient->isEnabled());
}

TEST_F(BadgeDesigner, AnOffsetThatIsNoIntegerIsRefusedAndKeepsTheFocus)
{
    Show();
    // Leaving either offset box checks its text. "1.5" and "x" bring the message and keep the
    // focus in the box, while "-3" is taken.
    for (QComboBox* box : { labels->cBoxPrintLeftAdj, labels->cBoxPrintTopAdj }) {
        for (const QString& typed : { QString("1.5"), QString("x"), QString("-3") }) {
            boxes.Clear();
            box->setFocus();
            box->setEditText(typed);
            labels->edtStaticText->setFocus(); // leaving the box
            const bool refused = typed != "-3";
            EXPECT_EQ(boxes.Texts(), refused ? QStringList { "Must be an integer value" } : QStringList()) << typed.toStdString();
            EXPECT_EQ(QApplication::focusWidget() == box, refused) << typed.toStdString();
        }
    }
    // leftAdj keeps the last accepted text, "-3".
    EXPECT_EQ(labels->CurrentTemplate().leftAdj, "-3");
}

// Return rebuilds the preview without closing the designer. The card text is the prefix, a space
// and 101.
TEST_F(BadgeDesigner, EnterInAPrefixRebuildsThePreviewAndStaysInTheField)
{
    Show();
    labels->PageControl1->setCurrentWidget(labels->TSBadgeFront);
    labels->edtCardNumPrefix->setFocus();
    labels->edtCardNumPrefix->setText("No.");
    QTest::keyClick(labels->edtCardNumPrefix, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), labels->edtCardNumPrefix);
    EXPECT_TRUE(labels->isVisible());
    bool found = false;
    for (const report::PreparedBand& band : labels->frxPreview1->Report().pages.at(0).bands)
        for (const report::PreparedText& text : band.texts)
            found |= text.text == "No. 101";
    EXPECT_TRUE(found);
}

TEST_F(BadgeDesigner, TheFontButtonsEditTheirStyleWithinTheSizeLimit)
{
    Show();
    // ExecDialog replaces the font dialog's run, and AskColour replaces the colour question. Both
    // are restored at the end.
    const auto savedAsk = BadgeColourPicker::AskColour;
    struct Case {
        QPushButton* button;
        BadgeText item;
        int largest;
    };
    // The size limit is 18 for the name and 12 for the card and back texts. A request for 30 is
    // clamped to that limit by the spin box.
    for (const Case& c : { Case { labels->btnNameFont, BadgeText::Name, 18 }, Case { labels->btnCardFont, BadgeText::Card, 12 },
             Case { labels->btnBackFont, BadgeText::Back, 12 } }) {
        BadgeFontDialog::ExecDialog = [&](BadgeFontDialog& dialog) {
            EXPECT_EQ(dialog.edtSize->maximum(), c.largest);
            dialog.edtSize->setValue(30);
            dialog.cBoxItalic->setChecked(true);
            dialog.cBoxStrikeOut->setChecked(true);
            dialog.cmbFace->setEditText("DejaVu Serif");
            BadgeColourPicker::AskColour = [](const QColor&, QWidget*) { return std::optional<QColor>(QColor(1, 2, 3)); };
            dialog.colour->click();
            return int(QDialog::Accepted);
        };
        c.button->click();
        const BadgeTextStyle& style = labels->Styles[static_cast<int>(c.item)];
        EXPECT_EQ(style.size, c.largest);
        // Ticking italic and strike-out gives a style value of 1 | 2 | 8.
        EXPECT_EQ(style.style, 1 | 2 | 8);
        EXPECT_EQ(style.font, "DejaVu Serif");
        // QColor(1, 2, 3) is stored with red in the low byte and blue in the high byte, giving
        // 0x030201.
        EXPECT_EQ(style.colour, 0x030201);
    }
    const BadgeTextStyle before = labels->Styles[static_cast<int>(BadgeText::Title)];
    // A rejected dialog leaves the Title style unchanged, even though its size was set to 5.
    BadgeFontDialog::ExecDialog = [](BadgeFontDialog& dialog) {
        dialog.edtSize->setValue(5);
        return int(QDialog::Rejected);
    };
    labels->btnTitleFont->click();
    EXPECT_EQ(labels->Styles[static_cast<int>(BadgeText::Title)], before);
    // The hooks are cleared so that later tests use the real dialogs.
    BadgeFontDialog::ExecDialog = nullptr;
    BadgeColourPicker::AskColour = savedAsk;
}

namespace {

// No caption of the designer is cut, in English, French and German: each shown check box, button and label
// is as wide as its text needs.
TEST_F(BadgeFixture, TheDesignersCaptionsShowWholeInEachLanguage)
{
    // LanguageOffset is global, so it is saved and restored after the loop.
    const int saved = LanguageOffset;
    for (int language : { 0, 2, 3 }) {
        SCOPED_TRACE(language);
        LanguageOffset = language * LanguageBlockSize;
        TlabelsDlg designer;
        designer.show();
        EXPECT_LE(designer.width(), 1280) << "it still fits a 1280 x 1024 screen";
        EXPECT_LE(designer.height(), 1024);
        for (int page = 0; page < designer.PageControl1->count(); ++page) {
            designer.PageControl1->setCurrentIndex(page);
            // processEvents lets the newly shown page lay out before widths are read.
            QApplication::processEvents();
            for (QWidget* control : designer.findChildren<QWidget*>()) {
                // Only visible buttons and labels are checked. A width at least as large as
                // minimumSizeHint means the caption is not cut.
                if (!control->isVisible() || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control)))
                    continue;
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_GE(control->width(), control->minimumSizeHint().width());
            }
        }
    }
    LanguageOffset = saved;
}

} // namespace
