#pragma once
// The card-holder engine with the real protocol engine and the main window's message pump, against
// simulated readers behind converters on loopback TCP, over a real database; every timer on the test
// clock. The line "North" is open in slot 0; a fixture that needs more lines adds them to lineSlots before
// SetUp. The connected location is "Main". Time moves in 10 ms steps; a frame the engine wrote is
// delivered and answered, and the answers have reached the engine, before time moves on (also inside the
// waits of the code under test), so reply time-outs see only the readers' own silence.
//
//     class HolidayLine : public CardLineFixture {
//         HolidayLine() { line.AnswerFrom(holidays); }
//         void SetUpSite() override { ... rows and forms, before the test clock starts ... }
//         sim::ReaderHolidays holidays;
//     };
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModuleFixture.h"
#include "mainwin/MainForm.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/MessageDecoder.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RealTimeUntil.h"
#include "support/RecordingNeighbours.h"
#include "support/SettleLines.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QTreeWidgetItem>
#include <chrono>
#include <functional>
#include <optional>

// A converter on loopback TCP with its simulated readers, and the engine's port on it.
struct CardLine {
    static constexpr char Password[] = "Secret1";

    explicit CardLine(QString group, std::optional<int> gatewayType = {})
        : group(std::move(group))
        , gatewayType(gatewayType)
    {
        bus.SetPassword(Password);
    }

    // The readers answer as the model says.
    template <typename Readers> void AnswerFrom(Readers& readers)
    {
        bus.SetResponder([&readers](const sim::ReceivedMessage& message) {
            return readers.Answer(message).value_or(std::vector<sim::Bytes> {});
        });
    }

    // Messages of a type the PC sent on this line, to any node or to one, in order.
    std::vector<sim::Bytes> Sent(std::uint8_t type, std::optional<int> node = {}) const
    {
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == type && (!node || m.bytes[0] == *node))
                out.push_back(m.bytes);
        return out;
    }

    QString group; // the connection group of its slot
    std::optional<int> gatewayType; // given to the engine's channel once connected
    sim::PanelBus bus;
    sim::TcpPanelSimulator converter { bus };
    comm::PortHandle handle = 0;
};

// The main window of the card-holder engine; runState makes it use another state (the pump's own, so that
// both share their flags).
struct CardLineHost : RecordingHost {
    TMainFormState* runState = nullptr;
    TMainFormState& RunState() override { return runState ? *runState : state; }
};

// A frame the PC wrote, with the virtual time at which it was settled.
struct SentFrame {
    std::int64_t at;
    sim::DecodedMessage message;
};

class CardLineFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        DM = dm.get();
        for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
            table->ClearAll();
        job = std::make_unique<TfrmTagUpdateWait>(&host);
        frmTagUpdateWait = job.get();
        cards = std::make_unique<TTagUserForm>(&host);
        dm->CardChanges = cards.get();
        Neighbours.CardHolders = cards.get();
        Neighbours.CardHolderReplies = cards.get();

        engine.InitNetworkCom();
        for (std::size_t slot = 0; slot < lineSlots.size(); ++slot)
            ASSERT_NO_FATAL_FAILURE(Connect(*lineSlots[slot], slot));
        neighbours.explorerReplies.lastSlot = int(lineSlots.size()) - 1; // the pump reads every link
        ASSERT_TRUE(RealTimeUntil([&] { return !engineHost.RandWaitTimerEnabled(); }));
        for (const CardLine* open : lineSlots)
            if (open->gatewayType)
                engine.Channel(open->handle)->gatewayType = *open->gatewayType;
        main.ProtocolEngine = &engine;
        cards->Engine = &engine;
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        cards->UserListLocation = "Main";

        ASSERT_NO_FATAL_FAILURE(SetUpSite());

        clock = std::make_unique<vcl::TestClock>();
        engine.TimingThread().SetTimeSource([] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount()));
        });
        clock->SetSettle([this] { Settle(); });
        main.Timer1->SetEnabled(true);
        (void)engine.getTxLightStatus();
    }

    // The test's own rows, readers and forms, made before the test clock starts.
    virtual void SetUpSite() { }

    void TearDown() override
    {
        main.Timer1->SetEnabled(false);
        clock.reset();
        for (const CardLine* open : lineSlots)
            engine.closeTALVEXCom(open->handle);
        ConnectedLocationNode = nullptr;
        cards.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        DM = nullptr;
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }

    void Step()
    {
        clock->Advance(10);
        Settle();
    }

    // Steps until done() holds, for at most limitMs of virtual time.
    void StepUntil(const std::function<bool()>& done, std::int64_t limitMs = 2000)
    {
        const std::int64_t end = clock->Elapsed() + limitMs;
        while (!done() && clock->Elapsed() < end && !HasFatalFailure())
            Step();
    }

    // Steps while busy() holds; a failure when it still does after limitMs.
    void RunWhile(const std::function<bool()>& busy, std::int64_t limitMs)
    {
        StepUntil([&] { return !busy(); }, limitMs);
        EXPECT_FALSE(busy()) << "still busy after " << limitMs << " ms";
    }

    // Once the engine has written a frame: the lines settle, and with recordSent the new frames of the
    // line "North" are kept in sent.
    void Settle()
    {
        if (!engine.getTxLightStatus())
            return;
        std::vector<const sim::SimLink*> links;
        for (const CardLine* open : lineSlots)
            links.push_back(&open->converter);
        ASSERT_TRUE(SettleLines(links)) << "the lines did not settle";
        if (!recordSent)
            return;
        const std::vector<sim::DecodedMessage> all = sim::DecodeReceived(line.bus);
        for (std::size_t i = decoded; i < all.size(); ++i)
            sent.push_back({ clock->Elapsed(), all[i] });
        decoded = all.size();
    }

    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    CardLineHost host;
    comm::QtEngineHost engineHost;
    comm::TQVProtocolForm engine { engineHost };
    CardLine line { "North" };
    std::vector<CardLine*> lineSlots { &line };
    bool recordSent = false;
    std::vector<SentFrame> sent;
    TQVMainForm main;
    QTreeWidgetItem location;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> cards;
    std::unique_ptr<vcl::TestClock> clock;

private:
    void Connect(CardLine& open, std::size_t slot)
    {
        open.handle = engine.SetupTALVEXComOpen(
            CardLine::Password, 0, 0, "127.0.0.1", std::to_string(open.converter.Port()), 1, 1);
        ASSERT_NE(open.handle, comm::OpenFailed);
        ASSERT_TRUE(RealTimeUntil([&] { return engine.getTcpConnectState(open.handle); }));
        ASSERT_TRUE(open.converter.WaitForConnected(std::chrono::seconds(10)));
        main.ConnectionSlots[slot].PortHandle = open.handle;
        main.ConnectionSlots[slot].GroupName = open.group;
    }

    std::size_t decoded = 0; // messages of the line "North" already in sent
};
