// The reader icon chooser on the offscreen platform, shown through the configuration part as the
// explorer reaches it.
#include "config/ChangeIcon.h"
#include "config/ConfigPart.h"

#include "support/ChosenLanguage.h"
#include "texts/LangStrings.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

TEST(ChangeIconTest, EntriesShowTheirPicturesAndCaptions)
{
    TfrmChangeIcon chooser;
    chooser.FormShow();
    ASSERT_EQ(chooser.ListView1->count(), 16);
    ASSERT_EQ(chooser.ImageList1.size(), 16);
    const int pictures[] = { 3, 4, 5, 6, 7, 8, 9, 2, 1, 10, 11, 12, 13, 0, 14, 15 };
    for (int entry = 0; entry < 16; ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(TfrmChangeIcon::PictureOfEntry(entry), pictures[entry]);
        // The sixteenth, a second keypad, reads as the first one does.
        EXPECT_EQ(chooser.ListView1->item(entry)->text(), LoadLangString(entry < 15 ? 3641 + entry : 3649));
    }
    EXPECT_EQ(chooser.Label1->text(), LoadLangString(3640));
    EXPECT_EQ(chooser.OKBtn->text(), LoadLangString(1650));
}

// Each caption shows whole in the chosen language on a tile of its own: no tile runs into another.
TEST(ChangeIconTest, EveryCaptionShowsWholeOnItsOwnTileInEachLanguage)
{
    for (const CheckedLanguage& language : CheckedLanguages) {
        SCOPED_TRACE(language.name);
        ChosenLanguage chosen(language.number);
        TfrmChangeIcon chooser;
        chooser.show();
        chooser.ListView1->doItemsLayout();
        QListWidget* list = chooser.ListView1;
        // The item view keeps this much of a tile beside the caption's text.
        const int textMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (int entry = 0; entry < list->count(); ++entry) {
            QListWidgetItem* item = list->item(entry);
            SCOPED_TRACE(item->text().toStdString());
            EXPECT_EQ(item->text(), LoadLangString(entry < 15 ? 3641 + entry : 3649));
            const QRect tile = list->visualItemRect(item);
            EXPECT_LE(TextWidth(list->font(), item->text()) + textMargin, tile.width());
            for (int other = entry + 1; other < list->count(); ++other)
                EXPECT_FALSE(tile.intersects(list->visualItemRect(list->item(other))))
                    << "runs into " << list->item(other)->text().toStdString();
        }
        // At least a row of tiles fits across the list without scrolling sideways.
        EXPECT_LE(list->gridSize().width(), list->viewport()->width());
    }
}

TEST(ChangeIconTest, ClickingAnEntryChoosesItsPictureAndNothingSelectedKeepsThePreset)
{
    TfrmChangeIcon chooser;
    chooser.SelectedIcon = 7;
    chooser.ListView1Click();
    EXPECT_EQ(chooser.SelectedIcon, 7);
    chooser.ListView1->item(13)->setSelected(true);
    chooser.ListView1Click();
    EXPECT_EQ(chooser.SelectedIcon, 0);
}

TEST(ChangeIconTest, TheConfigurationPartGivesTheChosenPictureOnOkOnly)
{
    TConfigPart part;
    QString caption;
    part.ExecChangeIcon = [&](TfrmChangeIcon& chooser) {
        caption = chooser.windowTitle();
        chooser.ListView1->item(13)->setSelected(true);
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(part.ChooseReaderIcon("Change Icon: "), std::optional<int>(0));
    EXPECT_EQ(caption, "Change Icon: ");

    part.ExecChangeIcon = [](TfrmChangeIcon& chooser) {
        chooser.ListView1->item(2)->setSelected(true);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(part.ChooseReaderIcon("x"), std::nullopt);
    // OK without a selected entry chooses nothing.
    part.ExecChangeIcon = [](TfrmChangeIcon&) { return int(QDialog::Accepted); };
    EXPECT_EQ(part.ChooseReaderIcon("x"), std::nullopt);
}

} // namespace

namespace {

// The panel dialogs preset the reader's picture, (RDR_IMG - 10) / 2: OK without a click gives it back;
// a number that is no picture presets nothing.
TEST(ChangeIconTest, APresetPictureComesBackOnOkWithoutAClick)
{
    TConfigPart part;
    part.ExecChangeIcon = [](TfrmChangeIcon&) { return int(QDialog::Accepted); };
    const struct {
        int rdrImg;
        std::optional<int> chosen;
    } cases[] = { { 10, 0 }, { 12, 1 }, { 40, 15 }, { 42, std::nullopt }, { 8, std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rdrImg);
        EXPECT_EQ(part.ChooseReaderIcon("x", (c.rdrImg - 10) / 2), c.chosen);
    }
}

} // namespace
