// The Cards page of the Dorvelle panel dialog against a simulated Dorvelle node: Program Cards and
// Program Limited Use go out byte for byte and say they were carried out only when the panel
// acknowledged them; Display reads the range in numbered blocks and lists it with the card holders'
// names, and a repeated block, a skipped block, silence and Abort end it as they should.
#include "config/Prop47TqPagesFixture.h"

#include "services/CardHolderServices.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

using namespace tqpagestest;

namespace {

// Fixture for the Cards page. SetUpSite adds two card holders that the Display listing is checked
// against.
class Prop47TqCardsTest : public TqPagesLine {
protected:
    void SetUpSite() override
    {
        TqPagesLine::SetUpSite();
        using downloadsites::AddRow;
        // Holder 12 is in Main, with spaces around the first name, which the listing shows
        // trimmed. Holder 13 is in another location and must never be named.
        AddRow(db(), "CARDUS2.DBF",
            { { "LOCATION", "Main" }, { "USERNUM", 12 }, { "FIRSTNAME", " Sean " }, { "LASTNAME", "O'Brien" } });
        AddRow(db(), "CARDUS2.DBF",
            { { "LOCATION", "Elsewhere" }, { "USERNUM", 13 }, { "FIRSTNAME", "Not" }, { "LASTNAME", "Here" } });
    }

    // Puts cards into a zone in the simulated card memory, as the panel's keypad would.
    void ProgramZone(int first, int last, int zone)
    {
        // Tq, the PC node, the zone, the type, two zero bytes, then first and last high byte
        // first. For example, 10 to 14 gives 0x00 0x0A 0x00 0x0E.
        sim::ReceivedMessage program;
        program.bytes = { Tq, comm::PcNode, std::uint8_t(zone), MessageType::ProgramCards, 0, 0, std::uint8_t(first >> 8),
            std::uint8_t(first), std::uint8_t(last >> 8), std::uint8_t(last), 0, 0 };
        cardMemory.Answer(program);
    }

    // Clicks Display for the range; the listing when one was shown.
    std::optional<CardStatusListing> Display(TProp47TqForm& form, int first, int last)
    {
        // Reset first, so a Display that shows nothing returns nullopt.
        listing.reset();
        form.ShowCardList = [this](const CardStatusListing& shown) { listing = shown; };
        form.DisplayCardStartEdit->setText(QString::number(first));
        form.DisplayCardEndEdit->setText(QString::number(last));
        form.DisplayCardBtn->click();
        // Waits up to 30 s for CardDisplayDone, then keeps the line running 2.5 s more before
        // returning what was captured.
        StepUntil([&] { return main.CardDisplayDone; }, 30000);
        Run(2500);
        return listing;
    }

    std::optional<CardStatusListing> listing;
};

TEST_F(Prop47TqCardsTest, ProgramCardsGoesOutByteForByteAndIsConfirmedByTheAcknowledgement)
{
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    form.ProgZoneEdit->setText("7");
    form.ProgStartEdit->setText("100");
    form.ProgEndEdit->setText("110");
    boxes.Answer(vcl::mrYes);
    form.SendProgCardsBtn->click();
    Run(300);
    const std::vector<Bytes> sent = SentToTq(MessageType::ProgramCards);
    ASSERT_EQ(sent.size(), 1u);
    // Zone 7, then 16, then the bytes at 4 and 5, copied from the message itself and so not
    // checked, then 100 and 110 high byte first.
    EXPECT_EQ(Body(sent[0]), (Bytes { Tq, comm::PcNode, 7, 16, sent[0][4], sent[0][5], 0, 100, 0, 110 }));
    std::map<int, int> zones;
    for (int card = 100; card <= 110; ++card)
        zones[card] = 7;
    // Every card from 100 to 110 is in zone 7, and no others are.
    EXPECT_EQ(cardMemory.CardsWithAccess(Tq), zones);
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(409));
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4186) + "100 to 110 in 46TQ+ Gate in location Main");
    // The location is marked for a full send after the programming.
    EXPECT_EQ(explorer.calls.last(), "MarkFullSendNeeded Main");

    // A refusing panel keeps its memory, a silent one says nothing for 3 s: neither is reported as done.
    for (bool silent : { false, true }) {
        SCOPED_TRACE(silent ? "silent" : "refusing");
        // One pass has the panel refuse and the other has it stay silent. Neither changes the card
        // memory, and both end with the same message naming the reader.
        cardMemory.SetRefuseProgramming(Tq, !silent);
        cardMemory.SetSilent(Tq, silent);
        boxes.Clear();
        boxes.Answer(vcl::mrYes);
        form.ProgZoneEdit->setText("3");
        form.SendProgCardsBtnClick();
        Run(100);
        EXPECT_EQ(cardMemory.CardsWithAccess(Tq), zones);
        EXPECT_EQ(boxes.Texts().last(), LoadLangString(3118).arg("Gate"));
    }
}

TEST_F(Prop47TqCardsTest, ProgramCardsRefusesEveryBadEditBeforeTheFirstMessage)
{
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    struct Case {
        const char *zone, *start, *end;
        int text;
    } refused[] = {
        { "16", "1", "5", 430 },
        { "x", "1", "5", 429 },
        { "3", "500", "100", 4400 },
        { "3", "0", "40", 436 },
        { "3", "1", "65504", 437 },
        { "3", "", "40", 436 },
    };
    // Each bad set of fields gives exactly one message and no message to the panel: zone 16, a
    // zone that is not a number, a reversed range, start 0, end 65504 and an empty start.
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start + " " + c.end);
        line.bus.Clear();
        boxes.Clear();
        form.ProgZoneEdit->setText(c.zone);
        form.ProgStartEdit->setText(c.start);
        form.ProgEndEdit->setText(c.end);
        form.SendProgCardsBtnClick();
        Run(100);
        EXPECT_TRUE(SentToTq(MessageType::ProgramCards).empty());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
    }
    // No at the question sends nothing either.
    form.ProgZoneEdit->setText("3");
    form.ProgStartEdit->setText("1");
    form.ProgEndEdit->setText("65503");
    boxes.Answer(vcl::mrNo);
    form.SendProgCardsBtnClick();
    Run(100);
    EXPECT_TRUE(SentToTq(MessageType::ProgramCards).empty());
}

TEST_F(Prop47TqCardsTest, LimitedUseGoesOutByteForByteAndKeepsAnUnconfirmedRange)
{
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    // Uses mode makes the value field writable.
    form.UsesButton->click();
    EXPECT_FALSE(form.ProgLimUseValueEdit->isReadOnly());
    form.ProgLimUseStartEdit->setText("10");
    // Leaving the start field with 10 puts 10 in the end field.
    form.ProgLimUseStartEditExit();
    EXPECT_EQ(form.ProgLimUseEndEdit->text(), "10");
    // 4001 cards are one Program Limited Use.
    form.ProgLimUseEndEdit->setText("4010");
    form.ProgLimUseValueEdit->setText("300");
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtn->click();
    Run(300);
    const std::vector<Bytes> sent = SentToTq(MessageType::ProgramLimitedUse);
    ASSERT_EQ(sent.size(), 1u);
    // After 31 and the two unchecked bytes come 0 and 3, then the value 300 as 0x01 0x2C, the
    // start 10 as 0x00 0x0A and the end 4010 as 0x0F 0xAA.
    EXPECT_EQ(Body(sent[0]),
        (Bytes { Tq, comm::PcNode, 0, 31, sent[0][4], sent[0][5], 0, 3, 0x01, 0x2C, 0, 10, 0x0F, 0xAA }));
    // Cards 10 to 4010 hold the entry {3, 300}. Card 4011 has none.
    EXPECT_EQ(limitedUse.Entry(Tq, 10), (std::pair { 3, 300 }));
    EXPECT_EQ(limitedUse.Entry(Tq, 4010), (std::pair { 3, 300 }));
    EXPECT_FALSE(limitedUse.Entry(Tq, 4011));
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(409));
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4187) + "10 to 4010 in 46TQ+ Gate in location Main");
    // A confirmed send empties the start field.
    EXPECT_TRUE(form.ProgLimUseStartEdit->text().isEmpty());

    // A refusing panel keeps card 20 at {3, 300}, and the start field keeps "20".
    limitedUse.SetRefusing(Tq, true);
    form.CounterButton->click();
    form.ProgLimUseStartEdit->setText("20");
    form.ProgLimUseEndEdit->setText("30");
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtnClick();
    Run(100);
    EXPECT_EQ(limitedUse.Entry(Tq, 20), (std::pair { 3, 300 }));
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(3118).arg("Gate"));
    EXPECT_EQ(form.ProgLimUseStartEdit->text(), "20");

    // Refused before the question: a range of more than 4001 cards, a reversed one, a card out of range.
    struct Case {
        const char *start, *end;
        int text;
    } refused[] = { { "10", "4011", 4188 }, { "30", "20", 4400 }, { "", "20", 4398 }, { "1", "65504", 437 } };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        line.bus.Clear();
        boxes.Clear();
        form.ProgLimUseStartEdit->setText(c.start);
        form.ProgLimUseEndEdit->setText(c.end);
        form.ProgLimUseBtnClick();
        Run(100);
        EXPECT_TRUE(SentToTq(MessageType::ProgramLimitedUse).empty());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
    }

    // Letters typed into the value stop the send before the question.
    form.UsesButton->click();
    form.ProgLimUseStartEdit->setText("100");
    form.ProgLimUseEndEdit->setText("110");
    form.ProgLimUseValueEdit->setFocus();
    form.ProgLimUseValueEdit->selectAll();
    QTest::keyClicks(form.ProgLimUseValueEdit, "abc");
    line.bus.Clear();
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    form.ProgLimUseBtn->click();
    Run(300);
    EXPECT_TRUE(SentToTq(MessageType::ProgramLimitedUse).empty());
    // The message is built with 0 and 500. The start field is kept.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4895).arg(0).arg(500) });
    EXPECT_EQ(form.ProgLimUseStartEdit->text(), "100");
}

TEST_F(Prop47TqCardsTest, DisplayListsTheRangeWithNamesAndTakesARepeatedBlockOnce)
{
    // Cards 10 to 14 are put in zone 5.
    ProgramZone(10, 14, 5);
    limitedUse.SetEntry(Tq, 12, 4, 0);
    limitedUse.SetEntry(Tq, 13, 3, 1);
    limitedUse.SetEntry(Tq, 1, 3, 9); // zone 0: no limited use shown
    cardStatus.AddReader(Tq, { 4, 4, false, 7 });
    cardStatus.RepeatBlock(Tq, 1);
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    // Block 1 arrives twice, yet the listing still has one line per card, 16 in all, and no block
    // is refused.
    const auto shown = Display(form, 1, 16);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Caption, LoadLangString(417) + "Gate");
    ASSERT_EQ(shown->Lines.size(), 16);
    // Card 1 is in zone 0, so it shows no limited use count and no name.
    EXPECT_EQ(shown->Lines[0], "       1      0    " + QString("%1      ").arg(LoadLangString(426), -14));
    // Card 12 in zone 5 shows " >500" and its holder's trimmed name. Card 13 shows "    0" and no
    // name.
    EXPECT_EQ(shown->Lines[11],
        "      12      5    " + QString("%1 ").arg(LoadLangString(1224), -14) + " >500   Sean O'Brien");
    EXPECT_EQ(shown->Lines[12], "      13      5    " + QString("%1 ").arg(LoadLangString(1223), -14) + "    0");
    EXPECT_FALSE(shown->Lines.join("\n").contains("Here"));
    EXPECT_EQ(cardStatus.Refused(Tq), 0);
    EXPECT_TRUE(main.CardDisplayDone);
}

TEST_F(Prop47TqCardsTest, SkippedBlockSilenceAndAbortEndTheDisplay)
{
    // Block 2 never comes. After the question is answered No, nothing is listed, one block is
    // refused, and the job status and the last message report the end.
    cardStatus.AddReader(Tq, { 4, 4, false, 1 });
    cardStatus.SkipBlock(Tq, 2);
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    boxes.Answer(vcl::mrNo);
    EXPECT_FALSE(Display(form, 1, 16));
    EXPECT_EQ(cardStatus.Refused(Tq), 1);
    EXPECT_TRUE(job->lblStatus->text().endsWith(LoadLangString(424)));
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(428));

    // Silence: four renewed acceptances 2 s apart, then the time-out after 10 s.
    cardStatus.AddReader(Tq, { 4, 4, false, 1 });
    cardStatus.SetSilent(Tq, true);
    boxes.Clear();
    line.bus.Clear();
    form.DisplayCardBtnClick();
    // At 9.9 s the display is still running. By 10.1 s it has ended with one message, after four
    // Acks.
    Run(9900);
    EXPECT_FALSE(main.CardDisplayDone);
    Run(200);
    EXPECT_TRUE(main.CardDisplayDone);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(431) });
    EXPECT_EQ(SentToTq(MessageType::Ack).size(), 4u);

    // Abort from the job dialog while a block is late: no more acceptances, nothing listed.
    cardStatus.SetSilent(Tq, false);
    cardStatus.AddReader(Tq, { 4, 4, false, 1 });
    // Block 1 is held back, so the display is still waiting when Abort comes.
    cardStatus.WithholdBlock(Tq, 1, 1);
    listing.reset();
    form.DisplayCardBtnClick();
    Run(300);
    ASSERT_FALSE(main.CardDisplayDone);
    EXPECT_EQ(cardStatus.BlocksSent(Tq), 1);
    EXPECT_TRUE(job->AbortRunningJob());
    EXPECT_TRUE(main.CardDisplayDone);
    const std::size_t acks = SentToTq(MessageType::Ack).size();
    // Over 5 s no Ack follows the abort, nothing is listed, and the simulated reader is still
    // answering.
    Run(5000);
    EXPECT_EQ(SentToTq(MessageType::Ack).size(), acks);
    EXPECT_FALSE(listing);
    EXPECT_TRUE(cardStatus.Answering(Tq));
}

TEST_F(Prop47TqCardsTest, DisplayRefusesARangeOverFiveThousandAndRestoresTheEnd)
{
    TProp47TqForm& form = MakeOn(&TProp47TqForm::CardsSheet);
    form.DisplayCardStartEdit->setText("1");
    // 100 is what the end field goes back to when 5001 is refused.
    form.SavedDisplayEnd = 100;
    form.DisplayCardEndEdit->setText("5001");
    form.DisplayCardBtnClick();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(411) });
    EXPECT_EQ(form.DisplayCardEndEdit->text(), "100");
    EXPECT_TRUE(SentToTq(MessageType::RequestCardStatus).empty());
    form.DisplayCardEndEdit->setText("5000");
    // 5000 is taken when the end field is left.
    EXPECT_TRUE(form.DisplayCardEndEditExit());
}

} // namespace
