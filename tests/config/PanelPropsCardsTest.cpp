// The Cards tab of the panel properties dialog against a simulated card memory: Program Cards and
// Program Limited Use change exactly their range, Display lists the range with the card holders' names
// from the database, and bad blocks, silence and Abort end the display as they should.
#include "config/PanelPropsFixture.h"

#include "texts/LangStrings.h"

#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

using namespace panelpropstest;

namespace {

class PanelPropsCardsTest : public PanelPropsLine {
protected:
    void SetUpSite() override
    {
        PanelPropsLine::SetUpSite();
        using downloadsites::AddRow;
        // Two card holders: user 1203 at Main and user 1204 at Elsewhere. The display test expects
        // only the Main holder's name to be listed.
        AddRow(db(), "CARDUS2.DBF",
            { { "LOCATION", "Main" }, { "USERNUM", 1203 }, { "FIRSTNAME", "Sean" }, { "LASTNAME", "O'Brien" } });
        AddRow(db(), "CARDUS2.DBF",
            { { "LOCATION", "Elsewhere" }, { "USERNUM", 1204 }, { "FIRSTNAME", "Not" }, { "LASTNAME", "Here" } });
    }

    // The Display with its range; the list's lines when it was shown.
    QStringList Display(TfrmPropQVACB& form, int first, int last, std::int64_t limitMs = 60000)
    {
        // Reset so that a display that never shows a list gives back an empty list.
        shownLines.reset();
        // Captures the caption and lines instead of opening the list view.
        form.ShowCardList = [this](const QString& caption, const QStringList& lines) {
            shownCaption = caption;
            shownLines = lines;
        };
        form.DisplayCardStartEdit->setText(QString::number(first));
        form.DisplayCardEndEdit->setText(QString::number(last));
        form.DisplayCardBtn->click();
        // Pumps events until the main window marks the display done, or until limitMs runs out.
        RunWhile([&] { return !main.CardDisplayDone; }, limitMs);
        Run(2500); // the watchdog's last tick tidies up
        // An empty result cannot tell "nothing shown" from "an empty list shown"; the Abort case
        // below checks shownLines directly for that reason.
        return shownLines.value_or(QStringList {});
    }

    // Puts cards into a zone in the simulated reader's memory, as Program Cards does.
    void ProgramZone(std::uint8_t node, int first, int last, int zone)
    {
        sim::ReceivedMessage program;
        // Byte 0 is the node, byte 1 PcNode, byte 2 the zone, byte 3 the message type, then two
        // zero bytes. The first and last cards follow as high byte then low byte, for example 1200
        // gives 4 and 176, and two zero bytes close the message.
        program.bytes = { node, comm::PcNode, std::uint8_t(zone), MessageType::ProgramCards, 0, 0, std::uint8_t(first >> 8),
            std::uint8_t(first), std::uint8_t(last >> 8), std::uint8_t(last), 0, 0 };
        // Applied straight to the simulated card memory, without going over the line.
        cardMemory.Answer(program);
    }

    std::optional<QStringList> shownLines;
    QString shownCaption;
};

TEST_F(PanelPropsCardsTest, ProgramCardsChangesExactlyItsRangeAndAsksForAFullSend)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    form.ProgZoneEdit->setText("7");
    form.ProgStartEdit->setText("100");
    form.ProgEndEdit->setText("110");
    // Answers the confirmation question with Yes.
    boxes.Answer(vcl::mrYes);
    form.SendProgCardsBtn->click();
    Run(300);
    // The whole map must match, so cards 100 to 110 each have zone 7 and no card outside that
    // range has access.
    EXPECT_EQ(cardMemory.CardsWithAccess(Lpx), ([] {
        std::map<int, int> zones;
        for (int card = 100; card <= 110; ++card)
            zones[card] = 7;
        return zones;
    })());
    // A completed program asks for a full send to location Main.
    EXPECT_EQ(explorer.calls.last(), "MarkFullSendNeeded Main");
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4186) + "100 to 110 in Front Door in location Main");
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(409));

    // Refused before anything is sent: a zone the panel has not, a reversed range, a card out of range.
    struct Case {
        const char *zone, *start, *end;
        int text;
    } refused[] = {
        { "20", "1", "5", 430 },
        { "x", "1", "5", 429 },
        { "3", "50", "40", 4400 },
        { "3", "0", "40", 436 },
        { "3", "1", "70000", 438 },
    };
    for (const Case& c : refused) {
        // The bus and the boxes are cleared per row, so each check covers only that one attempt.
        line.bus.Clear();
        boxes.Clear();
        form.ProgZoneEdit->setText(c.zone);
        form.ProgStartEdit->setText(c.start);
        form.ProgEndEdit->setText(c.end);
        form.SendProgCardsBtnClick();
        Run(100);
        EXPECT_TRUE(line.Sent(MessageType::ProgramCards).empty()) << c.zone << " " << c.start << " " << c.end;
        // Only the refusal appears, so no confirmation question was asked.
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
    }
    // No at the question sends nothing either.
    form.ProgZoneEdit->setText("3");
    form.ProgStartEdit->setText("1");
    form.ProgEndEdit->setText("2");
    form.SendProgCardsBtnClick();
    Run(100);
    EXPECT_TRUE(line.Sent(MessageType::ProgramCards).empty());
}

TEST_F(PanelPropsCardsTest, LimitedUseChangesExactlyItsRange)
{
    TfrmPropQVACB& form = Make(Lpxe, 4);
    // Entries at 9 and 4011 sit just outside the range 10 to 4010, which checks that the edges are
    // left untouched.
    limitedUse.SetEntry(Lpxe, 9, 1, 40);
    limitedUse.SetEntry(Lpxe, 4011, 1, 40);
    // The uses choice makes the value field editable.
    form.UsesButton->click();
    EXPECT_FALSE(form.ProgLimUseValueEdit->isReadOnly());
    form.ProgLimUseStartEdit->setText("10");
    // Leaving the start field with the end field empty copies the start into the end.
    form.ProgLimUseStartEditExit();
    EXPECT_EQ(form.ProgLimUseEndEdit->text(), "10");
    // A click into the end selects it whole, so typing replaces the copied start.
    QTest::mouseClick(form.ProgLimUseEndEdit, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(form.ProgLimUseEndEdit->selectedText(), "10");
    form.ProgLimUseEndEdit->setText("4010"); // 4000 apart: the most at a time
    form.ProgLimUseValueEdit->setText("900");
    // 900 is brought down to 500 when the value field is left.
    form.ProgLimUseValueEditExit();
    EXPECT_EQ(form.ProgLimUseValueEdit->text(), "500");
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtn->click();
    Run(300);
    // The first, a middle and the last card of the range all get the pair (3, 500).
    for (int card : { 10, 2000, 4010 })
        EXPECT_EQ(limitedUse.Entry(Lpxe, card), (std::pair { 3, 500 })) << card;
    EXPECT_EQ(limitedUse.Entry(Lpxe, 9), (std::pair { 1, 40 }));
    EXPECT_EQ(limitedUse.Entry(Lpxe, 4011), (std::pair { 1, 40 }));
    // After a send the range start field is emptied.
    EXPECT_TRUE(form.ProgLimUseStartEdit->text().isEmpty());
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4187) + "10 to 4010 in Loading Bay in location Main");

    struct Case {
        const char *start, *end;
        int text;
    } refused[] = { { "", "5", 4398 }, { "5", "", 4399 }, { "9", "5", 4400 }, { "1", "4002", 4188 } };
    for (const Case& c : refused) {
        line.bus.Clear();
        boxes.Clear();
        form.ProgLimUseStartEdit->setText(c.start);
        form.ProgLimUseEndEdit->setText(c.end);
        form.ProgLimUseBtnClick();
        // Checked before Run, so the refusal is raised synchronously inside the click handler.
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
        Run(100);
        EXPECT_TRUE(line.Sent(MessageType::ProgramLimitedUse).empty());
    }
}

// Typed as the operator types: letters in the value stop the send before the question, and nothing reaches
// the line; a whole number goes out byte for byte and the range edits are emptied after it.
TEST_F(PanelPropsCardsTest, LimitedUseValueInLettersSendsNothing)
{
    TfrmPropQVACB& form = Make(Lpxe, 4);
    form.PageControl1->setCurrentWidget(form.CardsSheet);
    form.UsesButton->click();
    // Focus, select all and then key clicks replace the field's contents with key events, as an
    // operator typing would.
    const auto type = [](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    type(form.ProgLimUseStartEdit, "100");
    type(form.ProgLimUseEndEdit, "110");
    type(form.ProgLimUseValueEdit, "abc");
    line.bus.Clear();
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtn->click();
    Run(300);
    EXPECT_TRUE(line.Sent(MessageType::ProgramLimitedUse).empty());
    // A single message formatted with 0 and 500, and no question was asked, since nothing was
    // sent.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4895).arg(0).arg(500) });
    // The focus goes back to the value field and the range is kept, so the operator can correct
    // just the value.
    EXPECT_TRUE(form.ProgLimUseValueEdit->hasFocus());
    EXPECT_EQ(form.ProgLimUseStartEdit->text(), "100");
    // Nothing was stored for card 100.
    EXPECT_FALSE(limitedUse.Entry(Lpxe, 100));

    boxes.Clear();
    type(form.ProgLimUseValueEdit, "7");
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtn->click();
    Run(300);
    const std::vector<sim::Bytes> sent = line.Sent(MessageType::ProgramLimitedUse);
    ASSERT_EQ(sent.size(), 1u);
    // The last two bytes are left out, and bytes 4 and 5 are copied from the sent message, so none
    // of those four is checked. The remaining pairs are high and low bytes: 0 3, then the value 7,
    // the start 100 and the end 110.
    EXPECT_EQ(sim::Bytes(sent[0].begin(), sent[0].end() - 2),
        (sim::Bytes { Lpxe, comm::PcNode, 0, 31, sent[0][4], sent[0][5], 0, 3, 0, 7, 0, 100, 0, 110 }));
    // A card inside the range, 105, gets the typed value 7.
    EXPECT_EQ(limitedUse.Entry(Lpxe, 105), (std::pair { 3, 7 }));
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(409));
    EXPECT_TRUE(form.ProgLimUseStartEdit->text().isEmpty());
    EXPECT_TRUE(form.ProgLimUseEndEdit->text().isEmpty());
}

TEST_F(PanelPropsCardsTest, DatePickerGivesTheValue)
{
    TfrmPropQVACB& form = Make(Lpx, 3, false);
    const QDate today = QDate::currentDate();
    struct Case {
        int type;
        int days;
        QString value;
    } cases[] = { { 0, 5, "6" }, { 0, 600, "500" }, { 2, 20, "3" }, { 0, -1, "0" } };
    for (const Case& c : cases) {
        form.SetLimitedUseType(c.type);
        form.RzDateTimeEdit1->setDate(today.addDays(c.days));
        // The change handler is called directly after the date is set, so the value comes from
        // that handler.
        form.RzDateTimeEdit1Change();
        EXPECT_EQ(form.ProgLimUseValueEdit->text(), c.value) << c.type << " " << c.days;
    }
}

TEST_F(PanelPropsCardsTest, DisplayListsTheRangeWithTheHoldersNames)
{
    ProgramZone(Lpx, 1200, 1205, 7);
    limitedUse.SetEntry(Lpx, 1203, 4, 0);
    limitedUse.SetEntry(Lpx, 1204, 4, 500);
    limitedUse.SetEntry(Lpx, 1205, 0, 11);
    // Card 1300 has no zone, so its line is expected to contain "No".
    limitedUse.SetEntry(Lpx, 1300, 0, 11); // its status is 0: "No"
    TfrmPropQVACB& form = Make(Lpx, 3);
    // Cards 1 to 5000 give 5000 lines, and card n is at index n-1.
    const QStringList lines = Display(form, 1, 5000);
    ASSERT_EQ(lines.size(), 5000);
    EXPECT_EQ(shownCaption, LoadLangString(417) + "Front Door");
    EXPECT_EQ(lines[0], "       1      0    No                  ");
    // Card 1203's holder is at Main, so the name is appended. Card 1204's holder is at Elsewhere,
    // so its line ends without a name.
    EXPECT_EQ(lines[1202], "    1203      7    COUNTER         >500   Sean O'Brien");
    EXPECT_EQ(lines[1203], "    1204      7    COUNTER            1"); // another location's holder
    EXPECT_EQ(lines[1204], "    1205      7    DAYS              10");
    EXPECT_TRUE(lines[1299].contains("No"));
    EXPECT_EQ(cardStatus.Refused(Lpx), 0);
    EXPECT_EQ(cardStatus.BlocksSent(Lpx), 25 + 100);
    // The job dialog is hidden once the display is done.
    EXPECT_FALSE(job->isVisible());
}

TEST_F(PanelPropsCardsTest, LimitedUseBlocksFirstAndRepeatedBlocksAreStoredOnce)
{
    cardStatus.AddReader(Lpxe, { 200, 50, true, 7 });
    // Blocks 2 and 5 arrive twice, yet the counts below stay at 400, so duplicates are stored only
    // once.
    cardStatus.RepeatBlock(Lpxe, 2);
    cardStatus.RepeatBlock(Lpxe, 5);
    ProgramZone(Lpxe, 1, 400, 2);
    limitedUse.SetEntry(Lpxe, 400, 0, 11);
    TfrmPropQVACB& form = Make(Lpxe, 4);
    const QStringList lines = Display(form, 1, 400);
    ASSERT_EQ(lines.size(), 400);
    EXPECT_EQ(lines[399], "     400      2    DAYS              10");
    // Both counts equal the 400 cards of the range.
    EXPECT_EQ(form.StatusCardCount, 400);
    EXPECT_EQ(form.LimitedUseCount, 400);
}

TEST_F(PanelPropsCardsTest, BadBlocksSilenceAndAbortEndTheDisplay)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    // A block numbered out of turn: refused, and the operator may try again (No here).
    cardStatus.SkipBlock(Lpx, 2);
    // Declines the offer to try again, so nothing is listed.
    boxes.Answer(vcl::mrNo);
    EXPECT_TRUE(Display(form, 1, 1000).isEmpty());
    EXPECT_EQ(cardStatus.Refused(Lpx), 1);
    EXPECT_TRUE(boxes.Texts().contains(LoadLangString(428)));
    // The job dialog's status label ends with the message for the refused block.
    EXPECT_TRUE(job->lblStatus->text().endsWith(LoadLangString(424)));

    // A block held back for two acknowledgements: the re-sent acknowledgements bring it.
    cardStatus.AddReader(Lpx, {});
    // Block 1 is held back for two acknowledgements. The display still finishes with all 1000
    // lines and raises no message box.
    cardStatus.WithholdBlock(Lpx, 1, 2);
    boxes.Clear();
    EXPECT_EQ(Display(form, 1, 1000).size(), 1000);
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Silent for five ticks: the time-out ends it.
    cardStatus.AddReader(Lpx, {});
    // Block 1 is held back far longer than the time-out, so the display ends with a single
    // time-out message.
    cardStatus.WithholdBlock(Lpx, 1, 100);
    EXPECT_TRUE(Display(form, 1, 1000).isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(431) });
    EXPECT_FALSE(job->isVisible());

    // Abort in the job dialog: the next block is refused and nothing is listed.
    cardStatus.AddReader(Lpx, {});
    // Started inline rather than through Display, so that Abort can be pressed while the display
    // is running.
    shownLines.reset();
    form.ShowCardList = [this](const QString&, const QStringList& lines) { shownLines = lines; };
    form.DisplayCardStartEdit->setText("1");
    form.DisplayCardEndEdit->setText("1000");
    form.DisplayCardBtn->click();
    // Abort comes straight after the start. Run then gives the remaining timers their time.
    job->btnAbort->click();
    Run(5000);
    EXPECT_FALSE(shownLines.has_value());
    // Only one block is sent and it is refused, yet the display is still marked done and the job
    // dialog is hidden.
    EXPECT_EQ(cardStatus.Refused(Lpx), 1);
    EXPECT_EQ(cardStatus.BlocksSent(Lpx), 1);
    EXPECT_TRUE(main.CardDisplayDone);
    EXPECT_FALSE(job->isVisible());
}

TEST_F(PanelPropsCardsTest, DisplayRangeEntryIsChecked)
{
    TfrmPropQVACB& form = Make(Lpx, 3, false);
    struct Case {
        const char *start, *end;
        int text;
        const char* endAfter;
    } cases[] = {
        { "1", "5001", 411, "00100" },
        { "200", "100", 412, "00100" },
        { "70000", "70001", 435, "70001" },
    };
    for (const Case& c : cases) {
        boxes.Clear();
        line.bus.Clear();
        // Both saved values are reset before each row, so every refusal starts from the same saved
        // range.
        form.DisplayStartSaved = "00001";
        form.DisplayEndSaved = "00100";
        form.DisplayCardStartEdit->setText(c.start);
        form.DisplayCardEndEdit->setText(c.end);
        form.DisplayCardBtnClick();
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) }) << c.start << "-" << c.end;
        Run(50);
        // A refused range sends no card status request.
        EXPECT_TRUE(line.Sent(MessageType::RequestCardStatus).empty());
    }
    EXPECT_EQ(form.DisplayCardStartEdit->text(), "1"); // the start edit's saved number, without zeros
}

TEST_F(PanelPropsCardsTest, ListShowsInTheCardHoldersListForm)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    QStringList listed;
    // Captures the list dialog's title and the text of its CardsRichEdit, and returns 0 as the
    // dialog's result.
    viewShown = [&](QDialog& view) {
        listed << view.windowTitle();
        listed << view.findChild<QTextEdit*>("CardsRichEdit")->toPlainText();
        return 0;
    };
    form.DisplayCardStartEdit->setText("1203");
    form.DisplayCardEndEdit->setText("1204");
    form.DisplayCardBtn->click();
    RunWhile([&] { return !main.CardDisplayDone; }, 10000);
    Run(300);
    // Exactly one list dialog was shown, which gives one title and one body.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], LoadLangString(417) + "Front Door");
    EXPECT_TRUE(listed[1].contains("Sean O'Brien"));
}

} // namespace
