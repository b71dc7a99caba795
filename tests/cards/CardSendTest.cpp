// The card send on the real engine, the main window's message pump and simulated readers behind a
// converter on loopback TCP, every timer on the test clock: a model-1 reader (node 5), an extended
// PIN panel (node 6) and a model-3 reader (node 7) of "Main". After each send the readers' card
// tables must equal, card for card, what the database gives them.
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModuleFixture.h"
#include "data/DownloadLists.h"
#include "data/DownloadSites.h"
#include "mainwin/MainForm.h"
#include "services/AutomationMailbox.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderCards.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using namespace downloadsites;
namespace MessageType = comm::MessageType;

namespace {

constexpr char Password[] = "Secret1";

bool RealTimeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        vcl::ProcessMessages();
    }
    return true;
}

struct SendHost : RecordingHost {
    bool pins = true;
    bool PinSendOn() const override { return pins; }
};

class CardSendLine : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        DM = dm.get();
        for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
            table->ClearAll();
        host.state.UserPriv = PrivFull;
        host.state.DatabaseFolder = folder.path() + '/';
        host.state.ProgramFolder = folder.path() + '/';
        job = std::make_unique<TfrmTagUpdateWait>(&host);
        frmTagUpdateWait = job.get();
        cards = std::make_unique<TTagUserForm>(&host);
        dm->CardChanges = cards.get();
        Neighbours.CardHolders = cards.get();
        Neighbours.CardHolderReplies = cards.get();

        bus.SetPassword(Password);
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            std::vector<sim::Bytes> answers = readers.Answer(message).value_or(std::vector<sim::Bytes> {});
            for (const sim::Bytes& answer : answers)
                answerBytes += sim::PanelBus::Frame(answer).size();
            ++handled;
            return answers;
        });
        engine.InitNetworkCom();
        handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
        ASSERT_NE(handle, comm::OpenFailed);
        ASSERT_TRUE(RealTimeUntil([&] { return engine.getTcpConnectState(handle); }));
        ASSERT_TRUE(converter.WaitForConnected(10s));
        ASSERT_TRUE(RealTimeUntil([&] { return !engineHost.RandWaitTimerEnabled(); }));
        engine.Channel(handle)->gatewayType = 1; // the converter is a panel gateway
        main.ProtocolEngine = &engine;
        main.ConnectionSlots[0].PortHandle = handle;
        main.ConnectionSlots[0].GroupName = "North";
        cards->Engine = &engine;
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        cards->UserListLocation = "Main";
        cards->PauseWithMessages = [this](int ms) {
            const std::int64_t until = clock->Elapsed() + ms;
            while (clock->Elapsed() < until)
                Step();
        };

        FillSite();
        dm->AplCrdUsr.Open();

        clock = std::make_unique<vcl::TestClock>();
        engine.TimingThread().SetTimeSource(
            [] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount())); });
        lastWrite = engine.Channel(handle)->rx.WriteIndex();
        clock->SetSettle([this] { Settle(); });
        main.Timer1->SetEnabled(true);
        (void)engine.getTxLightStatus();
    }

    void TearDown() override
    {
        main.Timer1->SetEnabled(false);
        clock.reset();
        engine.closeTALVEXCom(handle);
        ConnectedLocationNode = nullptr;
        cards.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        DM = nullptr;
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }

    void AddSiteReader(const QString& name, int node, int model, const QString& panel = {})
    {
        AddRow(db(), "READERS.DBF",
            { { "LOCATION", "Main" }, { "READER_ID", name }, { "NODE_ID", node }, { "GROUP_ID", "North" },
                { "COM_HANDEL", handle }, { "COMM_OK", true }, { "RDR_TYPE", model }, { "SW_REV", 314 },
                { "PANEL_SN", panel } });
        readers.AddReader(std::uint8_t(node), 0x12345678);
    }

    void AddHolderPin(int card, const QString& group, const QVariant& pin = {})
    {
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Main" }, { "USERNUM", card }, { "USRGRP_ID", group }, { "TAGNUM", pin } });
    }

    // Staff opens every reader, Guests the PIN panel only; cards across the whole range, the model-1
    // reader's top card and the last card among them.
    void FillSite()
    {
        AddLocation(db(), "Main");
        AddLocation(db(), "Annex");
        AddSiteReader("Front", 5, 1);
        AddSiteReader("Panel", 6, 4, "P1");
        AddSiteReader("Back", 7, 3);
        AddAccess(db(), "Main", "Staff", "Front", 5, 2);
        AddAccess(db(), "Main", "Staff", "Panel", 6, 3);
        AddAccess(db(), "Main", "Staff", "Back", 7, 4);
        AddAccess(db(), "Main", "Guests", "Panel", 6, 5);
        AddAccess(db(), "Main", "Guests", "Back", 7, 0);
        AddAccess(db(), "Main", "Guests", "Front", 5, 0);
        // Every access group names every reader, with zone 0 where it gives no access.
        for (const auto& [name, node] : { std::pair { "Front", 5 }, { "Panel", 6 }, { "Back", 7 } })
            AddAccess(db(), "Main", LoadLangString(128), name, node, 0);
        AddHolderPin(1, "Staff", 1234);
        AddHolderPin(2, "Guests", 4000000000u);
        for (int card = 10; card < 260; card += 3)
            AddHolderPin(card, card % 2 ? "Staff" : "Guests");
        AddHolderPin(40, "Staff", 77);
        AddHolderPin(1000, "Staff");
        AddHolderPin(65503, "Staff", 5);
        AddHolderPin(65504, "Staff");
        AddHolderPin(65535, "Guests");
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Annex" }, { "USERNUM", 3 }, { "USRGRP_ID", "Staff" } });
    }

    // card -> zone each reader must hold, from the card holders and the access-group rows.
    std::map<int, int> Expected(int node)
    {
        const int top = node == 5 ? 65503 : 65535;
        std::map<QString, int> zoneOf;
        ads::TAdsTable access(db(), "USRGRPRDR.DBF");
        access.Open();
        for (access.First(); !access.Eof(); access.Next())
            if (access.FieldByName("NODE_ID").AsInteger() == node)
                zoneOf[access.FieldByName("GROUP_ID").AsString().trimmed()] = int(access.FieldByName("TIME_ZONE").AsInteger());
        std::map<int, int> out;
        ads::TAdsTable users(db(), "CARDUS2.DBF");
        users.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "Main" });
        users.SetFiltered(true);
        users.Open();
        for (users.First(); !users.Eof(); users.Next()) {
            const int card = int(users.FieldByName("USERNUM").AsInteger());
            const auto zone = zoneOf.find(users.FieldByName("USRGRP_ID").AsString().trimmed());
            if (card >= 1 && card <= top && zone != zoneOf.end() && zone->second != 0)
                out[card] = zone->second;
        }
        return out;
    }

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

    void Step()
    {
        clock->Advance(10);
        Settle();
    }

    void Settle()
    {
        if (!engine.getTxLightStatus())
            return;
        ++written;
        ASSERT_TRUE(RealTimeUntil([&] { return handled >= written; })) << "frame " << written << " not received";
        ASSERT_TRUE(RealTimeUntil([&] { return Arrived() >= answerBytes; })) << "answers not arrived";
    }

    std::size_t Arrived()
    {
        const std::size_t write = engine.Channel(handle)->rx.WriteIndex();
        arrived += (write + comm::RxRing::Size - lastWrite) % comm::RxRing::Size;
        lastWrite = write;
        return arrived;
    }

    void RunJob(std::int64_t limitMs = 600000)
    {
        const std::int64_t end = clock->Elapsed() + limitMs;
        while (cards->CardSendRunning() && clock->Elapsed() < end && !HasFatalFailure())
            Step();
        EXPECT_FALSE(cards->CardSendRunning()) << "still busy after " << limitMs << " ms";
    }

    void SendFull()
    {
        boxes.Answer(vcl::mrYes);
        cards->btnSendAllClick();
        RunJob();
    }

    void ExpectReadersCurrent()
    {
        for (int node : { 5, 6, 7 })
            EXPECT_EQ(readers.CardsWithAccess(std::uint8_t(node)), Expected(node)) << "node " << node;
    }

    // Messages of a type the PC sent to a node, in order.
    std::vector<sim::Bytes> SentTo(int node, std::uint8_t type)
    {
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[0] == node && m.bytes[3] == type)
                out.push_back(m.bytes);
        return out;
    }

    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    SendHost host;
    comm::QtEngineHost engineHost;
    comm::TQVProtocolForm engine { engineHost };
    sim::PanelBus bus;
    sim::TcpPanelSimulator converter { bus };
    sim::ReaderCards readers;
    std::atomic<std::size_t> handled { 0 };
    std::atomic<std::size_t> answerBytes { 0 };
    std::size_t written = 0;
    std::size_t arrived = 0;
    std::size_t lastWrite = 0;
    comm::PortHandle handle = 0;
    TQVMainForm main;
    QTreeWidgetItem location;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> cards;
    std::unique_ptr<vcl::TestClock> clock;
};

TEST_F(CardSendLine, AFullSendLeavesEveryReaderEqualToTheDatabaseWithTheNewStampAndThePins)
{
    SendFull();

    ExpectReadersCurrent();
    const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
    EXPECT_EQ(stamp >> 16, CardSendTimeStamp(QDateTime(QDate(2026, 1, 5), QTime(9, 0))) >> 16); // the day of the send
    for (int node : { 5, 6, 7 })
        EXPECT_EQ(readers.Stamp(std::uint8_t(node)), stamp) << node;
    EXPECT_EQ(readers.PinsSet(6), ExpectedPins());
    EXPECT_EQ(readers.PinClears(6), 1);
    EXPECT_TRUE(LocationField("SENDCOK").toString().trimmed().isEmpty());
    const QString answer = download::AnswerTableName("Main");
    EXPECT_TRUE(!ads::TableExists(db(), answer) || TableRows(db(), answer).isEmpty());
    EXPECT_TRUE(job->DetailLines().contains(LoadLangString(205)));
    // Extended readers get bit 7 on every card message; the model-1 reader never a card above 65503.
    for (const sim::Bytes& m : SentTo(6, MessageType::SetCardStatus))
        EXPECT_TRUE(m[2] & 0x80);
    for (const sim::Bytes& m : SentTo(5, MessageType::ProgramCards))
        EXPECT_LE(m[8] << 8 | m[9], 65503);
    EXPECT_EQ(host.warnings, QStringList {});
}

TEST_F(CardSendLine, AChangesSendCarriesOnlyChangedCardsAndAResetReaderGetsTheFullImageAfterTheQuestion)
{
    SendFull();
    ASSERT_TRUE(LocationField("SENDCOK").toString().trimmed().isEmpty());
    const int clearsBefore = int(SentTo(5, MessageType::ProgramCards).size());

    ads::TAdsTable& users = dm->AplCrdUsr;
    users.Append();
    users.FieldByName("USERNUM").SetInteger(500);
    users.FieldByName("USRGRP_ID").SetString("Staff");
    users.Post();
    ASSERT_TRUE(users.Locate("USERNUM", { 13 }));
    users.Edit();
    users.FieldByName("USRGRP_ID").SetString("Guests");
    users.Post();
    ASSERT_TRUE(users.Locate("USERNUM", { 1000 }));
    users.Delete();
    ASSERT_EQ(LocationField("SENDCOK").toString().trimmed(), "T");

    readers.ResetMemory(7);
    bus.Clear();
    boxes.Clear();
    boxes.Answer(vcl::mrAll);
    cards->btnRefreshRdrClick();
    RunJob();

    ExpectReadersCurrent();
    EXPECT_EQ(int(SentTo(5, MessageType::ProgramCards).size()), 0) << clearsBefore;
    EXPECT_EQ(SentTo(5, MessageType::RequestTimeStamp).size(), 1u);
    EXPECT_FALSE(SentTo(5, MessageType::SetCardStatus).empty());
    EXPECT_FALSE(SentTo(7, MessageType::ProgramCards).empty()); // the full image
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(LoadLangString(353) + "Back"));
    const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
    for (int node : { 5, 6, 7 })
        EXPECT_EQ(readers.Stamp(std::uint8_t(node)), stamp) << node;
}

TEST_F(CardSendLine, ASilentReaderIsRetriedThreeTimesKeepsItsStampAndGetsTheFullImageNextTime)
{
    readers.SetSilent(7, true);
    SendFull();

    const QStringList lines = job->DetailLines();
    EXPECT_EQ(lines.count(LoadLangString(217)), 3);
    EXPECT_EQ(lines.count(LoadLangString(367)), 1);
    EXPECT_EQ(readers.Stamp(7), 0x12345678u);
    EXPECT_EQ(host.warnings, QStringList { LoadLangString(340) });

    readers.SetSilent(7, false);
    ads::TAdsTable& users = dm->AplCrdUsr;
    users.Append();
    users.FieldByName("USERNUM").SetInteger(600);
    users.FieldByName("USRGRP_ID").SetString("Staff");
    users.Post();
    boxes.Answer(vcl::mrYes);
    cards->btnRefreshRdrClick();
    RunJob();
    ExpectReadersCurrent();
    EXPECT_EQ(readers.Stamp(7), quint32(LocationField("TIMESTAMP1").toLongLong()));
}

TEST_F(CardSendLine, ARefusedBlockGoesAgainAndTheNextFollowsBothAsFirstBlocks)
{
    readers.RefuseNextBlock(5);
    SendFull();
    ExpectReadersCurrent();
    const std::vector<sim::Bytes> blocks = SentTo(5, MessageType::SetCardStatus);
    ASSERT_GE(blocks.size(), 3u);
    // The first block was refused: it goes again, and the block after it, both with sequence 0.
    EXPECT_EQ(blocks[1][10] << 8 | blocks[1][11], blocks[0][10] << 8 | blocks[0][11]);
    for (int i : { 1, 2 }) {
        EXPECT_EQ(blocks[size_t(i)][6] << 8 | blocks[size_t(i)][7], 0) << i;
        EXPECT_EQ(blocks[size_t(i)][2] & 1, 0) << i;
    }
}

TEST_F(CardSendLine, AnAcknowledgementFromAnotherNodeChangesNothing)
{
    readers.SetAnswerNode(7, 9);
    SendFull();
    EXPECT_EQ(job->DetailLines().count(LoadLangString(367)), 1);
    EXPECT_EQ(SentTo(7, MessageType::SetCardStatus).size(), 4u); // the first block and its three resends
    EXPECT_EQ(readers.Stamp(7), 0x12345678u);
    EXPECT_EQ(readers.CardsWithAccess(5), Expected(5));
}

TEST_F(CardSendLine, AbortAndYesEndsWithinATickAndMarksAFullSend)
{
    boxes.Answer(vcl::mrYes);
    cards->btnSendAllClick();
    while (cards->CardSendRunning() && cards->ScdDone != 0 && clock->Elapsed() < 60000)
        Step();
    ASSERT_EQ(cards->ScdDone, 0);
    boxes.Answer(vcl::mrYes);
    cards->AbortCardSend();
    const std::int64_t asked = clock->Elapsed();
    RunJob();
    EXPECT_LE(clock->Elapsed() - asked, 260);
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(253));
    EXPECT_EQ(LocationField("SENDCOK").toString().trimmed(), "F");

    // A one-reader send is refused while a full send is owed.
    bus.Clear();
    cards->SendUsersToReader(handle, 5);
    EXPECT_FALSE(cards->CardSendRunning());
    EXPECT_EQ(bus.ReceivedCount(), 0u);
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
}

TEST_F(CardSendLine, AOneReaderSendGivesAResetReaderTheArchiveAndTheLocationsStamp)
{
    SendFull();
    const quint32 stamp = quint32(LocationField("TIMESTAMP1").toLongLong());
    readers.ResetMemory(6);
    bus.Clear();
    cards->SendUsersToReader(handle, 6);
    RunJob();
    EXPECT_EQ(readers.CardsWithAccess(6), Expected(6));
    EXPECT_EQ(readers.Stamp(6), stamp);
    EXPECT_EQ(quint32(LocationField("TIMESTAMP1").toLongLong()), stamp);
    for (int node : { 5, 7 })
        EXPECT_TRUE(SentTo(node, MessageType::SetCardStatus).empty()) << node;
}

TEST_F(CardSendLine, AnUnattendedSendWithoutReadersAbortsWithoutABoxAndWritesTheMailbox)
{
    int rows = 0;
    ASSERT_TRUE(dm->ExecSql("test", "DELETE FROM [READERS.DBF]", {}, rows));
    cards->StartAutoCardSend();
    RunJob();
    EXPECT_TRUE(boxes.Shown().empty());
    vcl::TIniFile ini(TAutomationMailbox::PathFor(folder.path() + '/'));
    EXPECT_EQ(ini.ReadString("card send", "result", {}), "Aborted card send");
    EXPECT_TRUE(ini.ReadBool("card send", "error", false));
}

} // namespace
