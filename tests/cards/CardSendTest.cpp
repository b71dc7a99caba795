// The card send on the real engine, the main window's message pump and simulated readers behind two
// converters on loopback TCP, every timer on the test clock. "North" is a plain converter with a
// model-1 reader (Front, node 5), a model-3 reader (Back, node 7) and an extended reader (Gate, node 8)
// that gets no PINs without a panel gateway; "South" is a panel gateway with an extended PIN panel
// (Panel, node 6) and a model-3 reader (Side) on node 5 again. After each send the readers' card
// tables must equal, card for card, what the database gives them.
#include "cards/CardLineFixture.h"
#include "data/DownloadLists.h"
#include "data/DownloadSites.h"
#include "cards/AutomationMailbox.h"
#include "sim/ReaderCards.h"
#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"
#include "platform/vcl/IniFile.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <set>

using namespace downloadsites;
namespace MessageType = comm::MessageType;

namespace {

// A reader of the site: its line, node, model and name.
struct SiteReader {
    const char* name;
    int line;
    // The node alone does not identify a reader: Front and Side both use node 5, one on each line,
    // so every helper below picks the line first and then addresses the node on it.
    int node;
    int model;
    const char* panel;
};
// The line value indexes both lineSlots and readers: 0 is north, which the base fixture puts in
// slot 0, and 1 is south, which the constructor appends.
const SiteReader Readers[] = {
    { "Front", 0, 5, 1, "" },
    { "Back", 0, 7, 3, "" },
    { "Gate", 0, 8, 4, "P2" },
    { "Panel", 1, 6, 4, "P1" },
    { "Side", 1, 5, 3, "" },
};

class CardSendLine : public CardLineFixture {
protected:
    // Runs before SetUp, which connects every entry of lineSlots, so south has to be appended here
    // to get a port, a connection slot and its group.
    CardSendLine()
    {
        // SetUp copies gatewayType to the engine's channel only after the line has connected, so
        // setting it here is early enough.
        north.gatewayType = 0; // a plain converter
        lineSlots.push_back(&south);
        for (std::size_t i = 0; i < lineSlots.size(); ++i)
            lineSlots[i]->AnswerFrom(readers[i]);
        host.pins = true;
        host.state.UserPriv = PrivFull;
        // With the trailing slash, the mailbox path built in the last test lands in this same
        // folder.
        host.state.DatabaseFolder = folder.path() + '/';
        host.state.ProgramFolder = folder.path() + '/';
    }

    void SetUpSite() override
    {
        // The lambda reads clock only when it is called, so it works even though SetUp creates the
        // test clock after SetUpSite. A pause moves time in whole 10 ms steps: 35 ms from 0 runs
        // steps to 10, 20, 30 and 40, stopping at 40.
        cards->PauseWithMessages = [this](int ms) {
            const std::int64_t until = clock->Elapsed() + ms;
            while (clock->Elapsed() < until)
                Step();
        };
        // FillSite writes each reader's COM_HANDEL from slot.handle, which Connect has already set
        // by the time SetUpSite runs.
        FillSite();
        // Opened after the rows are written; the tests later append, edit and delete card holders
        // through this table.
        dm->AplCrdUsr.Open();
    }

    static const SiteReader& Reader(const QString& name)
    {
        for (const SiteReader& r : Readers)
            if (name == r.name)
                return r;
        // An unknown name throws, so a misspelt reader fails the test instead of being read from
        // the wrong entry.
        throw std::out_of_range(name.toStdString());
    }
    CardLine& LineOf(const QString& reader) { return *lineSlots[std::size_t(Reader(reader).line)]; }
    sim::ReaderCards& SimOf(const QString& reader) { return readers[std::size_t(Reader(reader).line)]; }
    std::uint8_t NodeOf(const QString& reader) { return std::uint8_t(Reader(reader).node); }
    std::vector<sim::Bytes> SentTo(const QString& reader, std::uint8_t type)
    {
        return LineOf(reader).Sent(type, NodeOf(reader));
    }
    // Card number to zone, as the simulated reader behind that line now holds it for that node.
    std::map<int, int> Held(const QString& reader) { return SimOf(reader).CardsWithAccess(NodeOf(reader)); }
    std::uint32_t StampOf(const QString& reader) { return SimOf(reader).Stamp(NodeOf(reader)); }
    // Sent and SentTo read everything a bus has received, so clearing here limits later checks to
    // the traffic after this call.
    void ClearTraffic()
    {
        for (CardLine* slot : lineSlots)
            slot->bus.Clear();
    }

    // With no pin, TAGNUM stays null, and ExpectedPins skips the holder.
    void AddHolderPin(int card, const QString& group, const QVariant& pin = {})
    {
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Main" }, { "USERNUM", card }, { "USRGRP_ID", group }, { "TAGNUM", pin } });
    }

    // Staff opens every reader, Guests the PIN panel and Side only; every reader has its "Void Users"
    // row with zone 0, as the explorer adds it. Cards across the whole range, the model-1 reader's top
    // card and the last card among them.
    void FillSite()
    {
        AddLocation(db(), "Main");
        AddLocation(db(), "Annex");
        for (const SiteReader& r : Readers) {
            const CardLine& slot = *lineSlots[std::size_t(r.line)];
            AddRow(db(), "READERS.DBF",
                { { "LOCATION", "Main" }, { "READER_ID", r.name }, { "NODE_ID", r.node },
                    { "GROUP_ID", slot.group }, { "COM_HANDEL", slot.handle }, { "COMM_OK", true },
                    { "RDR_TYPE", r.model }, { "SW_REV", 314 }, { "PANEL_SN", r.panel } });
            // Every reader starts with the stamp 0x12345678; a reader that missed a send is
            // recognised because it still holds this value.
            readers[std::size_t(r.line)].AddReader(std::uint8_t(r.node), 0x12345678);
            AddAccess(db(), "Main", LoadLangString(128), r.name, r.node, 0);
        }
        // The last argument is the zone that Expected reads back as TIME_ZONE. Guests have no rows
        // for Front, Back or Gate, so those readers should hold no Guests card.
        AddAccess(db(), "Main", "Staff", "Front", 5, 2);
        AddAccess(db(), "Main", "Staff", "Panel", 6, 3);
        AddAccess(db(), "Main", "Staff", "Back", 7, 4);
        AddAccess(db(), "Main", "Staff", "Gate", 8, 6);
        AddAccess(db(), "Main", "Staff", "Side", 5, 7);
        AddAccess(db(), "Main", "Guests", "Panel", 6, 5);
        AddAccess(db(), "Main", "Guests", "Side", 5, 2);
        AddHolderPin(1, "Staff", 1234);
        // This PIN does not fit a signed 32-bit int; ExpectedPins keeps it through the quint32
        // cast.
        AddHolderPin(2, "Guests", 4000000000u);
        // Cards 10, 13, ..., 259, 84 in all: odd ones are Staff and even ones Guests, which makes
        // 13 and 19 Staff and 16 and 22 Guests.
        for (int card = 10; card < 260; card += 3)
            AddHolderPin(card, card % 2 ? "Staff" : "Guests");
        // 41 is not one of the loop's cards, so this adds a separate Staff holder with PIN 77.
        AddHolderPin(41, "Staff", 77);
        AddHolderPin(1000, "Staff");
        AddHolderPin(65503, "Staff", 5);
        // One above Front's top card: Expected includes it for Back, Gate, Panel and Side but not
        // for Front.
        AddHolderPin(65504, "Staff");
        AddHolderPin(65535, "Guests");
        // Another location: the LOCATION filter in Expected and ExpectedPins leaves this row out.
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Annex" }, { "USERNUM", 3 }, { "USRGRP_ID", "Staff" } });
    }

    // card -> zone a reader must hold, from the card holders and the access-group rows.
    std::map<int, int> Expected(const QString& reader)
    {
        // For example, card 65504 (Staff) is expected on Back with zone 4 but dropped for Front,
        // because Front is model 1.
        const int top = Reader(reader).model == 1 ? 65503 : 65535;
        std::map<QString, int> zoneOf;
        ads::TAdsTable access(db(), "USRGRPRDR.DBF");
        access.Open();
        // If several rows name the same group for this reader, the last one read sets the zone.
        for (access.First(); !access.Eof(); access.Next())
            if (access.FieldByName("READER_ID").AsString().trimmed() == reader)
                zoneOf[access.FieldByName("GROUP_ID").AsString().trimmed()] = int(access.FieldByName("TIME_ZONE").AsInteger());
        std::map<int, int> out;
        ads::TAdsTable users(db(), "CARDUS2.DBF");
        users.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "Main" });
        users.SetFiltered(true);
        users.Open();
        for (users.First(); !users.Eof(); users.Next()) {
            const int card = int(users.FieldByName("USERNUM").AsInteger());
            const auto zone = zoneOf.find(users.FieldByName("USRGRP_ID").AsString().trimmed());
            // A card is expected only if it is in 1..top and its group has a non-zero zone on this
            // reader. For example, card 16 (Guests) gets zone 2 on Side and nothing on Front.
            if (card >= 1 && card <= top && zone != zoneOf.end() && zone->second != 0)
                out[card] = zone->second;
        }
        return out;
    }

    // Covers every Main holder with a non-null, non-zero TAGNUM, whatever the reader or top card;
    // the first test compares this with the PIN panel only.
    std::map<int, std::uint32_t> ExpectedPins()
    {
        std::map<int, std::uint32_t> out;
        ads::TAdsTable users(db(), "CARDUS2.DBF");
        users.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "Main" });
        users.SetFiltered(true);
        users.Open();
        for (users.First(); !users.Eof(); users.Next())
            if (!users.FieldByName("TAGNUM").IsNull() && users.FieldByName("TAGNUM").AsInteger() != 0)
                out[int(users.FieldByName("USERNUM").AsInteger())] = quint32(users.FieldByName("TAGNUM").AsInteger());
        return out;
    }

    QVariant LocationField(const char* field)
    {
        ads::TAdsTable locations(db(), "LOCATIONS.DBF");
        locations.Open();
        locations.Locate("LOCATION", { "Main" });
        return locations.FieldByName(field).Value();
    }

    // The default allows ten minutes of virtual time, that is up to 60000 steps of 10 ms.
    void RunJob(std::int64_t limitMs = 600000)
    {
        RunWhile([&] { return cards->CardSendRunning(); }, limitMs);
    }

    void SendFull()
    {
        // The answer is queued before the click, so the box that the click shows is answered Yes
        // without stopping the run.
        boxes.Answer(vcl::mrYes);
        cards->btnSendAllClick();
        RunJob();
    }

    void ExpectReadersCurrent()
    {
        for (const SiteReader& r : Readers)
            EXPECT_EQ(Held(r.name), Expected(r.name)) << r.name;
    }

    CardLine& north = line;
    CardLine south { "South", 1 }; // a panel gateway
    // Index 0 is behind north and index 1 behind south, matching SiteReader.line.
    std::array<sim::ReaderCards, 2> readers; // behind north and south
};

TEST_F(CardSendLine, AFullSendLeavesEveryReaderEqualToTheDatabaseWithTheNewStampAndThePins)
{
    SendFull();

    ExpectReadersCurrent();
    const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
    // Only the upper 16 bits are compared, so the time of day inside the stamp does not matter.
    EXPECT_EQ(stamp >> 16, CardSendTimeStamp(QDateTime(QDate(2026, 1, 5), QTime(9, 0))) >> 16); // the day of the send
    for (const SiteReader& r : Readers)
        EXPECT_EQ(StampOf(r.name), stamp) << r.name;
    // PINs reach the extended panel behind the gateway only.
    EXPECT_EQ(SimOf("Panel").PinsSet(6), ExpectedPins());
    EXPECT_EQ(SimOf("Panel").PinClears(6), 1);
    for (const char* reader : { "Gate", "Front", "Side" })
        EXPECT_TRUE(SentTo(reader, MessageType::SetPinRange).empty()) << reader;
    // After a successful full send the mark is empty; edits make it "T" and an abort makes it "F".
    EXPECT_TRUE(LocationField("SENDCOK").toString().trimmed().isEmpty());
    const QString answer = download::AnswerTableName("Main");
    EXPECT_TRUE(!ads::TableExists(db(), answer) || TableRows(db(), answer).isEmpty());
    EXPECT_TRUE(host.Item("btnSendFull")->isVisible());
    EXPECT_FALSE(host.Item("btnSendChanges")->isVisible());
    EXPECT_TRUE(job->DetailLines().contains(LoadLangString(205)));
    // Extended readers get bit 7 on every card message, the others never; the model-1 reader never a
    // card above 65503.
    for (const char* reader : { "Panel", "Gate", "Side", "Back" })
        for (const sim::Bytes& m : SentTo(reader, MessageType::SetCardStatus))
            EXPECT_EQ(bool(m[2] & 0x80), Reader(reader).model >= 4) << reader;
    // Bytes 8 and 9 carry the card number, high byte first.
    for (const sim::Bytes& m : SentTo("Front", MessageType::ProgramCards))
        EXPECT_LE(m[8] << 8 | m[9], 65503);
    EXPECT_EQ(host.warnings, QStringList {});
}

TEST_F(CardSendLine, AChangesSendCarriesOnlyChangedCardsAndAResetReaderGetsTheFullImage)
{
    SendFull();
    ASSERT_TRUE(LocationField("SENDCOK").toString().trimmed().isEmpty());
    struct Case {
        const char* name;
        bool unattended;
        int added, regrouped, deleted, joined; // 13 and 19 are Staff, 16 and 22 Guests
    };
    const Case cases[] = {
        { "attended: the question, answered All", false, 500, 13, 1000, 16 },
        { "unattended: no question", true, 501, 19, 41, 22 },
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edits are made while the location is disconnected: no reader has a port.
        ASSERT_TRUE(dm->ExecSql("test", "UPDATE [READERS.DBF] SET COM_HANDEL = 0", {}, rows));
        ads::TAdsTable& users = dm->AplCrdUsr;
        users.Append();
        users.FieldByName("USERNUM").SetInteger(c.added);
        users.FieldByName("USRGRP_ID").SetString("Staff");
        users.Post();
        for (const auto& [card, group] : { std::pair { c.regrouped, "Guests" }, { c.joined, "Staff" } }) {
            ASSERT_TRUE(users.Locate("USERNUM", { card }));
            users.Edit();
            users.FieldByName("USRGRP_ID").SetString(group);
            users.Post();
        }
        ASSERT_TRUE(users.Locate("USERNUM", { c.deleted }));
        users.Delete();
        // The edits alone have marked the location as having changes to send.
        ASSERT_EQ(LocationField("SENDCOK").toString().trimmed(), "T");
        for (const CardLine* slot : lineSlots)
            ASSERT_TRUE(dm->ExecSql("test", "UPDATE [READERS.DBF] SET COM_HANDEL = ? WHERE GROUP_ID = ?",
                { slot->handle, slot->group }, rows));

        // Only Back loses its memory, so only Back should get ProgramCards, while the others get
        // change blocks.
        SimOf("Back").ResetMemory(7);
        ClearTraffic();
        boxes.Clear();
        boxes.Answer(vcl::mrAll);
        cards->btnRefreshRdrClick();
        // Set after the click but before any step, so the running job sees this case's mode.
        host.state.Unattended = c.unattended;
        RunJob();

        ExpectReadersCurrent();
        const std::set<int> changed { c.added, c.regrouped, c.deleted, c.joined };
        for (const char* reader : { "Front", "Gate", "Panel", "Side" }) {
            SCOPED_TRACE(reader);
            EXPECT_TRUE(SentTo(reader, MessageType::ProgramCards).empty());
            EXPECT_EQ(SentTo(reader, MessageType::RequestTimeStamp).size(), 1u);
            EXPECT_EQ(SentTo(reader, MessageType::SetTimeStamp).size(), 1u);
            const std::vector<sim::Bytes> blocks = SentTo(reader, MessageType::SetCardStatus);
            EXPECT_FALSE(blocks.empty());
            for (const sim::Bytes& m : blocks) {
                // Bytes 10 and 11 give the block's first card and byte 8 its count. The first card
                // changed at or after it must fall inside the block: for first 13 and count 1, 13
                // is in the set.
                const int first = m[10] << 8 | m[11];
                const auto inside = changed.lower_bound(first);
                EXPECT_TRUE(inside != changed.end() && *inside <= first + m[8] - 1) << "block from " << first;
            }
        }
        EXPECT_FALSE(SentTo("Back", MessageType::ProgramCards).empty()); // the full image
        if (c.unattended) {
            EXPECT_TRUE(boxes.Shown().empty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_TRUE(boxes.Shown()[0].text.startsWith(LoadLangString(353) + "Back"));
        }
        const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
        for (const SiteReader& r : Readers)
            EXPECT_EQ(StampOf(r.name), stamp) << r.name;
        // Reset so that the attended case starts from the default mode.
        host.state.Unattended = false;
    }
}

TEST_F(CardSendLine, ASilentReaderIsRetriedThreeTimesKeepsItsStampAndGetsTheFullImageNextTime)
{
    // Back stays silent for the whole first send; the change send below goes out after it answers
    // again.
    SimOf("Back").SetSilent(7, true);
    SendFull();

    const QStringList lines = job->DetailLines();
    EXPECT_EQ(lines.count(LoadLangString(217)), 3);
    EXPECT_EQ(lines.count(LoadLangString(367)), 1);
    // The missed send leaves Back's initial stamp in place, which is why the next send gives it
    // the full image.
    EXPECT_EQ(StampOf("Back"), 0x12345678u);
    EXPECT_EQ(host.warnings, QStringList { LoadLangString(340) });

    SimOf("Back").SetSilent(7, false);
    ads::TAdsTable& users = dm->AplCrdUsr;
    users.Append();
    users.FieldByName("USERNUM").SetInteger(600);
    users.FieldByName("USRGRP_ID").SetString("Staff");
    users.Post();
    boxes.Answer(vcl::mrYes);
    cards->btnRefreshRdrClick();
    RunJob();
    ExpectReadersCurrent();
    EXPECT_EQ(StampOf("Back"), quint32(LocationField("TIMESTAMP1").toLongLong()));
}

TEST_F(CardSendLine, ARefusedBlockGoesAgainAndTheNextFollowsBothAsFirstBlocks)
{
    SimOf("Front").RefuseNextBlock(5);
    SendFull();
    ExpectReadersCurrent();
    const std::vector<sim::Bytes> blocks = SentTo("Front", MessageType::SetCardStatus);
    // At least three blocks are needed: the refused one, its resend and the next block.
    ASSERT_GE(blocks.size(), 3u);
    // The first block was refused: it goes again, and the block after it, both with sequence 0.
    EXPECT_EQ(blocks[1][10] << 8 | blocks[1][11], blocks[0][10] << 8 | blocks[0][11]);
    for (int i : { 1, 2 }) {
        // Bytes 6 and 7 give the sequence number, high byte first.
        EXPECT_EQ(blocks[size_t(i)][6] << 8 | blocks[size_t(i)][7], 0) << i;
        EXPECT_EQ(blocks[size_t(i)][2] & 1, 0) << i;
    }
}

TEST_F(CardSendLine, AnAcknowledgementFromAnotherNodeChangesNothing)
{
    // Back's acknowledgements now come from node 9 rather than node 7.
    SimOf("Back").SetAnswerNode(7, 9);
    SendFull();
    EXPECT_EQ(job->DetailLines().count(LoadLangString(367)), 1);
    EXPECT_EQ(SentTo("Back", MessageType::SetCardStatus).size(), 4u); // the first block and its three resends
    EXPECT_EQ(StampOf("Back"), 0x12345678u);
    EXPECT_EQ(Held("Front"), Expected("Front"));
}

TEST_F(CardSendLine, AbortAndYesEndsWithinATickAndMarksAFullSend)
{
    boxes.Answer(vcl::mrYes);
    cards->btnSendAllClick();
    // Steps until ScdDone reaches 0, or the send ends, or 60 s of virtual time have passed.
    while (cards->CardSendRunning() && cards->ScdDone != 0 && clock->Elapsed() < 60000)
        Step();
    ASSERT_EQ(cards->ScdDone, 0);
    boxes.Answer(vcl::mrYes);
    cards->AbortCardSend();
    const std::int64_t asked = clock->Elapsed();
    RunJob();
    // 260 ms is 26 steps of 10 ms after the abort was asked.
    EXPECT_LE(clock->Elapsed() - asked, 260);
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(253));
    EXPECT_EQ(LocationField("SENDCOK").toString().trimmed(), "F");

    // A one-reader send is refused while a full send is owed.
    ClearTraffic();
    cards->SendUsersToReader(north.handle, 5);
    EXPECT_FALSE(cards->CardSendRunning());
    // Neither bus received anything after the clear.
    EXPECT_EQ(north.bus.ReceivedCount() + south.bus.ReceivedCount(), 0u);
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
}

TEST_F(CardSendLine, AOneReaderSendGivesAResetReaderTheArchiveAndTheLocationsStamp)
{
    SendFull();
    const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
    // Side shares its node with Front on the other converter: only Side is addressed.
    SimOf("Side").ResetMemory(5);
    ClearTraffic();
    // The handle chooses the converter, so node 5 on south reaches Side and not Front.
    cards->SendUsersToReader(south.handle, 5);
    RunJob();
    EXPECT_EQ(Held("Side"), Expected("Side"));
    EXPECT_EQ(StampOf("Side"), stamp);
    // A one-reader send leaves the location's stamp as it was.
    EXPECT_EQ(quint32(LocationField("TIMESTAMP1").toLongLong()), stamp);
    for (const char* reader : { "Front", "Back", "Gate", "Panel" })
        EXPECT_TRUE(SentTo(reader, MessageType::SetCardStatus).empty()) << reader;
}

TEST_F(CardSendLine, AFullSendAfterAConnectThatLeftAGroupClosedKeepsTheFullSendMark)
{
    int rows = 0;
    // The full-send mark is set before the send, and the neighbour then reports the connect as
    // incomplete.
    ASSERT_TRUE(dm->ExecSql("test", "UPDATE [LOCATIONS.DBF] SET SENDCOK = 'F'", {}, rows));
    neighbours.explorer.connectIncomplete = true;
    SendFull();
    ExpectReadersCurrent();
    // Unlike the first test, the mark survives the full send.
    EXPECT_EQ(LocationField("SENDCOK").toString().trimmed(), "F");
    EXPECT_EQ(StampOf("Front"), quint32(LocationField("TIMESTAMP1").toLongLong()));
}

TEST_F(CardSendLine, AnUnansweredInOutRequestIsAskedThreeTimesMoreThenTheReaderGoesOffLine)
{
    DM->ApllReaders.Open();
    ASSERT_TRUE(DM->ApllReaders.Locate("READER_ID", { "Back" }));
    // The in-out step is set up by hand: port, node and card of Back, with a 5 s general timer for
    // the time-outs.
    cards->InOutPort = north.handle;
    cards->InOutNode = 7;
    cards->InOutCard = 401;
    cards->InOutStepDone = false;
    cards->InOutTicks = 1; // the refresh's step is under way
    cards->TmrInOutEvent->SetEnabled(true);
    cards->tmrGeneral->SetInterval(5000);
    cards->tmrGeneral->SetEnabled(true);
    // Runs until the step is aborted, with at most 30 s of virtual time.
    while (!cards->InOutAborted && clock->Elapsed() < 30000)
        Step();
    cards->TmrInOutEvent->SetEnabled(false);

    EXPECT_TRUE(cards->InOutAborted);
    EXPECT_GE(clock->Elapsed(), 20000); // four time-outs of 5 s
    const std::vector<sim::Bytes> asked = SentTo("Back", MessageType::RequestInOutStatus);
    ASSERT_EQ(asked.size(), 3u);
    for (const sim::Bytes& m : asked)
        EXPECT_EQ(m[6] << 8 | m[7], 401);
    const QStringList lines = job->DetailLines();
    EXPECT_EQ(lines.count(LoadLangString(217)), 3);
    EXPECT_EQ(lines.count(LoadLangString(367)), 1);
    EXPECT_TRUE(neighbours.explorer.calls.contains("SetReaderOnline Back 7 0"));
}

TEST_F(CardSendLine, AnUnattendedSendWithoutReadersAbortsWithoutABoxAndWritesTheMailbox)
{
    int rows = 0;
    // With no readers left, the automatic send has nothing to send to.
    ASSERT_TRUE(dm->ExecSql("test", "DELETE FROM [READERS.DBF]", {}, rows));
    cards->StartAutoCardSend();
    RunJob();
    EXPECT_TRUE(boxes.Shown().empty());
    // The mailbox is looked up in the same folder that the constructor gave the host as program
    // and database folder.
    vcl::TIniFile ini(TAutomationMailbox::PathFor(folder.path() + '/'));
    EXPECT_EQ(ini.ReadString("card send", "result", {}), "Aborted card send");
    EXPECT_TRUE(ini.ReadBool("card send", "error", false));
}

} // namespace
