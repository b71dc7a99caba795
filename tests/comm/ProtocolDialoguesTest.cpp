// The modem dial and hang-up against a scripted Hayes modem on a pseudo-terminal, and the gateway logon
// and shutdown against a scripted gateway on loopback TCP. Time-outs run on the host's virtual time.
#include "DialogueHost.h"

#include "comm/GatewayStartSequence.h"
#include "comm/ModemStatus.h"
#include "comm/TQVProtocolForm.h"
#include "platform/vcl/Registry.h"
#include "sim/HayesModem.h"
#include "sim/PanelGateway.h"
#include "sim/PtyPanelSimulator.h"
#include "sim/TcpPanelSimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace comm;
using namespace commtest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr char Password[] = "Secret1";
constexpr int ModemComNumber = 8;
constexpr std::int64_t TwoSeconds = apd::TicksToMs(36); // a 2-s wait: 36 ticks of 1/18.2 s

// With answers cleared the gateway sends nothing back: no prompt during a logon and no
// confirmation of a shutdown.
sim::PanelGateway::Script SilentGateway()
{
    sim::PanelGateway::Script script;
    script.answers = false;
    return script;
}

std::string Text(const sim::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The gateway disconnect frame the engine writes: preamble, source, node 0, PC, flags 0, type 255.
std::string DisconnectFrame()
{
    // Six header bytes plus two zero bytes for AppendCrc16 to fill, framed as the engine frames
    // its own disconnect.
    std::uint8_t message[8] = { 0, PcNode, 0, 255, 0, 0 };
    AppendCrc16(message, sizeof message);
    const auto frame = BuildNetFrame(message, sizeof message);
    return std::string(frame.begin(), frame.end());
}

class DialogueTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so host exists before engine receives it. debugOn(1)
    // turns on the trace lines the tests compare, and the bus takes the password the channels open
    // with.
    DialogueTest()
        : engine(host)
    {
        engine.InitNetworkCom();
        engine.debugOn(1);
        bus.SetPassword(Password);
    }

    // A serial channel to a modem on a pseudo-terminal.
    PortHandle OpenModem(const sim::HayesModem::Script& script)
    {
        pty.reset(); // an earlier line goes before the modem it talks through
        modem = std::make_unique<sim::HayesModem>(script);
        pty = std::make_unique<sim::PtyPanelSimulator>(bus);
        pty->SetFrontEnd(modem.get());
        host.Watch(*pty);
        // Maps com number 8 to the pseudo-terminal's slave path, so opening that number opens the
        // simulated line; the last argument 1 opens the port at once.
        vcl::Registry::WriteString(
            "Com", QString("Port%1").arg(ModemComNumber), QString::fromStdString(pty->SlavePath()));
        const PortHandle handle = engine.SetupTALVEXComOpen(Password, ModemComNumber, 9600, "", "", 0, 1);
        EXPECT_NE(handle, OpenFailed);
        return handle;
    }

    // A TCP channel, connected, to a gateway.
    PortHandle OpenGateway(const sim::PanelGateway::Script& script, const std::string& password = Password)
    {
        tcp.reset();
        gateway = std::make_unique<sim::PanelGateway>(script);
        tcp = std::make_unique<sim::TcpPanelSimulator>(bus);
        tcp->SetFrontEnd(gateway.get());
        host.Watch(*tcp);
        const PortHandle handle
            = engine.SetupTALVEXComOpen(password, 0, 0, "127.0.0.1", std::to_string(tcp->Port()), 1, 1);
        EXPECT_NE(handle, OpenFailed);
        // Polls for up to 30 s of real time until the engine reports the socket connected.
        EXPECT_TRUE(vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 30000));
        EXPECT_TRUE(tcp->WaitForConnected(10s));
        return handle;
    }

    // Another modem or gateway takes over the open line.
    void ReplaceModem(const sim::HayesModem::Script& script)
    {
        auto next = std::make_unique<sim::HayesModem>(script);
        // The line takes the new front end before the old one is destroyed, so it never points at
        // a freed object.
        pty->SetFrontEnd(next.get());
        modem = std::move(next);
    }
    void ReplaceGateway(const sim::PanelGateway::Script& script)
    {
        auto next = std::make_unique<sim::PanelGateway>(script);
        // Same order as for the modem: attach the new gateway first, then let the old one go.
        tcp->SetFrontEnd(next.get());
        gateway = std::move(next);
    }

    // Waits (bounded, real time) until the peer has read everything the engine wrote.
    template <typename Peer> sim::Bytes Written(const Peer& peer, std::size_t atLeast)
    {
        // The wait's result is not checked: on a time-out the bytes read so far are returned, and
        // the caller's comparison fails on them.
        vcl::WaitUntil([&] { return peer.Received().size() >= atLeast; }, 30000);
        return peer.Received();
    }

    std::vector<std::string> Trace()
    {
        std::vector<std::string> lines;
        // Drains every queued trace line. Tests call it once beforehand to drop the lines from
        // earlier steps.
        while (const char* line = engine.getNextDebugStr())
            lines.emplace_back(line);
        return lines;
    }

    // host is declared first so it exists before engine, which is constructed with it.
    DialogueHost host;
    sim::PanelBus bus;
    std::unique_ptr<sim::HayesModem> modem;
    std::unique_ptr<sim::PanelGateway> gateway;
    std::unique_ptr<sim::PtyPanelSimulator> pty;
    std::unique_ptr<sim::TcpPanelSimulator> tcp;
    // Last, so it closes its ports (and the serial port's lock) before the simulated lines go away.
    TQVProtocolForm engine;
};

// ---- Modem ----

TEST_F(DialogueTest, EachDialResultSetsItsStatusOnceAndEndsTheDial)
{
    struct Case {
        const char* answer;
        int status;
        const char* line;
    };
    const Case cases[] = {
        { "CONNECT 9600", ModemStatus::Connect, "Modem Connect: Got CONNECT" },
        { "BUSY", ModemStatus::Busy, "Modem Connect: Got BUSY" },
        { "NO CARRIER", ModemStatus::NoCarrier, "Modem Connect: Got NO CARRIER" },
        { "NO DIALTONE", ModemStatus::NoDialTone, "Modem Connect: Got NO DIALTONE" },
        { "NO ANSWER", ModemStatus::NoAnswer, "Modem Connect: Got NO ANSWER" },
        { "ERROR", ModemStatus::Error, "Modem Connect: Got ERROR" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The script's second field is the modem's answer to the dial command.
        const PortHandle handle = OpenModem({ true, c.answer, "OK" });
        Trace();
        ASSERT_TRUE(engine.dialModem(handle, "5551234"));
        EXPECT_TRUE(engine.gwConnInProg(handle));
        // RunModemTimer runs the timer-driven dial to its end; a result line stops the dial and
        // disables its timer.
        host.RunModemTimer();
        EXPECT_FALSE(host.ModemTimerEnabled());

        EXPECT_EQ(engine.getModemStatus(handle), c.status);
        // A status is handed out once, and the next read gives NothingNew.
        EXPECT_EQ(engine.getModemStatus(handle), ModemStatus::NothingNew);
        EXPECT_EQ(Trace(), std::vector<std::string> { c.line });
        // 21 bytes in all: AT and CR (3), ATE0 and CR (5), and ATDT 5551234 and CR (13).
        EXPECT_EQ(Text(Written(*modem, 21)), "AT\rATE0\rATDT 5551234\r");
        // The caller ends the dialogue when it takes the result.
        EXPECT_TRUE(engine.gwConnInProg(handle));
        // Every answer arrives before a 2-s wait runs out, so no virtual time passes.
        EXPECT_EQ(host.Elapsed(), 0);
        engine.closeTALVEXCom(handle);
    }
}

TEST_F(DialogueTest, AConnectedCallCarriesFramesToThePanels)
{
    const PortHandle handle = OpenModem({});
    ASSERT_TRUE(engine.dialModem(handle, "5551234"));
    host.RunModemTimer();
    ASSERT_EQ(engine.getModemStatus(handle), ModemStatus::Connect);
    // Connection management ends the dialogue and drops the rest of the modem's result line.
    engine.setGwConnInProg(handle, 0);
    engine.flushInputQue(handle);

    NetMessage request(8);
    request.SetHeader(5, PcNode, 0, 7);
    // The request carries the channel's password value, which the bus checks and reports as
    // passwordOk.
    request.SetPasswordValue(engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, request));
    // Polls in real time, up to 30 s, for the frame to reach the simulated panel through the call.
    EXPECT_TRUE(vcl::WaitUntil([&] { return bus.ReceivedCount() == 1; }, 30000));
    EXPECT_TRUE(bus.Received().at(0).passwordOk);
}

TEST_F(DialogueTest, NoModemAnswerFailsTheDialAfterOneWait)
{
    const PortHandle handle = OpenModem({ false, "", "" });
    // When AT gets no answer within one 2-s wait, dialModem fails. Nothing after AT is written,
    // and the dialogue stays marked in progress.
    EXPECT_FALSE(engine.dialModem(handle, "5551234"));
    EXPECT_EQ(Text(Written(*modem, 3)), "AT\r");
    EXPECT_EQ(host.Elapsed(), TwoSeconds);
    EXPECT_FALSE(host.ModemTimerEnabled());
    EXPECT_TRUE(engine.gwConnInProg(handle));
}

TEST_F(DialogueTest, ADialWithNoAnswerGivesUpAfterThirtyWaits)
{
    const PortHandle handle = OpenModem({ true, "", "OK" });
    ASSERT_TRUE(engine.dialModem(handle, "5551234"));
    Trace();
    host.RunModemTimer();
    EXPECT_EQ(engine.getModemStatus(handle), ModemStatus::StillDialing);
    // Each 2-s wait without a result line traces one line, and after 30 of them the dial gives up
    // with StillDialing.
    EXPECT_EQ(Trace(), std::vector<std::string>(30, "Modem Connect: Still Dialing..."));
    EXPECT_EQ(host.Elapsed(), 30 * TwoSeconds);
}

TEST_F(DialogueTest, CancelEndsADialAtOnce)
{
    const PortHandle handle = OpenModem({ true, "", "OK" });
    ASSERT_TRUE(engine.dialModem(handle, "5551234"));
    Trace();
    // DuringWait runs inside each wait. Cancelling once the dial command is out ends the dial
    // before any wait expires.
    host.DuringWait = [&] {
        if (modem->Commands().size() == 3)
            engine.cancelModem();
    };
    host.RunModemTimer();
    EXPECT_EQ(modem->Commands(), (std::vector<std::string> { "AT", "ATE0", "ATDT 5551234" }));
    EXPECT_EQ(host.Elapsed(), 0);
    // A cancelled dial traces nothing and leaves no status to read.
    EXPECT_EQ(Trace(), std::vector<std::string> {});
    EXPECT_EQ(engine.getModemStatus(handle), ModemStatus::NothingNew);

    // The next dial starts afresh.
    host.DuringWait = nullptr;
    // A default modem takes the line, and the cancel does not carry over into this dial.
    ReplaceModem({});
    ASSERT_TRUE(engine.dialModem(handle, "5551234"));
    host.RunModemTimer();
    EXPECT_EQ(engine.getModemStatus(handle), ModemStatus::Connect);
}

TEST_F(DialogueTest, EchoOffUnansweredIsTracedAndTheDialGoesOn)
{
    // A modem that answers "AT" and then falls silent: no modem is traced, and the dial goes on.
    const PortHandle handle = OpenModem({ true, "CONNECT 2400", "OK" });
    ASSERT_TRUE(engine.dialModem(handle, "5551234"));
    // The swap comes after dialModem returns, so the first modem has answered AT and the silent
    // one sees only ATE0 and the dial.
    ReplaceModem({ false, "", "" });
    Trace();
    host.RunModemTimer();
    EXPECT_EQ(Trace().at(0), "Modem Connect: No modem present");
    EXPECT_EQ(engine.getModemStatus(handle), ModemStatus::StillDialing);
    EXPECT_EQ(modem->Commands(), (std::vector<std::string> { "ATE0", "ATDT 5551234" }));
}

TEST_F(DialogueTest, HangUpSendsATHOnlyAfterTheModemAnswersTheEscape)
{
    struct Case {
        const char* escapeAnswer;
        const char* written;
        std::int64_t elapsed;
    };
    const Case cases[] = {
        { "NO CARRIER", "+++ATH\r", 0 },
        { "OK", "+++ATH\r", 0 },
        { "", "+++++++++", 3 * TwoSeconds },
    };
    // If the modem answers the escape, ATH and CR follow at once. With no answer, +++ is sent
    // three times, each followed by a 2-s wait, and ATH is never sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapeAnswer);
        const PortHandle handle = OpenModem({ true, "CONNECT", c.escapeAnswer });
        const std::int64_t before = host.Elapsed();
        engine.hangUpModem(handle);
        EXPECT_EQ(Text(Written(*modem, std::string(c.written).size())), c.written);
        EXPECT_EQ(host.Elapsed() - before, c.elapsed);
        // Either way the dialogue ends marked as not in progress.
        EXPECT_FALSE(engine.gwConnInProg(handle));
        engine.closeTALVEXCom(handle);
    }
}

// ---- Gateway ----

TEST_F(DialogueTest, TheLogonReadsTheGatewaysTypeVersionAndSerialNumber)
{
    struct Case {
        const char* banner;
        int type;
        const char* version;
        const char* serial;
        const char* line;
    };
    // The banner sets the type: QV-LPXE gives 1, QV-KELD gives 2, and a bare banner gives 0 with
    // no version or serial. Version and serial are read after ver: and SN:, up to a space or
    // comma.
    const Case cases[] = {
        { "GATEWAY IS ON - QV-LPXE ver:2.10 SN:A123456 ready", 1, "2.10", "A123456",
            "CH:1 GW Connect: Got GATEWAY IS ON - QV-LPXE" },
        { "GATEWAY IS ON - QV-KELD ver:3.01, SN:K765432", 2, "3.01", "K765432",
            "CH:1 GW Connect: Got GATEWAY IS ON - QV-KELD" },
        { "GATEWAY IS ON", 0, "", "", "CH:1 GW Connect: Got GATEWAY IS ON" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        const PortHandle handle = OpenGateway({ true, true, "", c.banner });
        const std::int64_t before = host.Elapsed();
        // Before any logon the type reads NoGatewayLogonYet.
        EXPECT_EQ(engine.gatwayType(handle), NoGatewayLogonYet);
        Trace();
        ASSERT_TRUE(engine.connect2Gateway(handle));
        EXPECT_TRUE(engine.gatwayOn(handle));
        EXPECT_FALSE(engine.gwConnInProg(handle));
        EXPECT_EQ(engine.gatwayType(handle), c.type);
        EXPECT_EQ(engine.gatewayVersion(handle), c.version);
        EXPECT_EQ(engine.gatewaySerialNumber(handle), c.serial);

        std::vector<std::string> expected { "CH:1 GW Connect: Got ENTER SELECTION",
            "CH:1 GW Connect: Got ENTER PASSWORD", c.line };
        // Version and serial are traced only when the banner names a known type.
        if (c.type != 0) {
            expected.push_back(std::string("CH:1 GW Version: ") + c.version);
            expected.push_back(std::string("CH:1 GW Serial Number: ") + c.serial);
        }
        EXPECT_EQ(Trace(), expected);
        // The engine's last write is the first two bytes of GatewayStartSequence.
        const std::string start(reinterpret_cast<const char*>(GatewayStartSequence), 2);
        EXPECT_EQ(Text(gateway->Received()),
            "\r\n\n\r\x1b\x1b\x1b\x1b"
            "1\n\r"
                + start);
        // No wait timed out: the 1-s wait, the 500-ms pause and a 5-ms pause after each banner byte.
        EXPECT_EQ(
            host.Elapsed() - before, 1500 + 5 * static_cast<std::int64_t>(std::string(c.banner).size() + 4));
        engine.closeTALVEXCom(handle);
        // Closing the channel forgets the logon.
        EXPECT_EQ(engine.gatwayType(handle), NoGatewayLogonYet);
    }
}

TEST_F(DialogueTest, AGatewayAskingForThePasswordGetsItOnTheLineButNeverInTheTrace)
{
    const PortHandle handle = OpenGateway({ true, false, Password });
    ASSERT_TRUE(engine.connect2Gateway(handle));
    EXPECT_EQ(engine.gatwayType(handle), 1);
    // The password is sent exactly once on the line, followed by CR LF MENU CR LF.
    EXPECT_EQ(gateway->PasswordsTried(), std::vector<std::string> { Password });
    EXPECT_THAT(Text(gateway->Received()), HasSubstr(std::string(Password) + "\r\nMENU\r\n"));
    const auto trace = Trace();
    EXPECT_THAT(trace, ::testing::Contains("CH:1 GW Connect: Got ? 2"));
    // Trace lines may show the prompt but never the password text.
    for (const auto& line : trace)
        EXPECT_THAT(line, Not(HasSubstr(Password)));
}

TEST_F(DialogueTest, AWrongPasswordFailsAfterSixPasses)
{
    const PortHandle handle = OpenGateway({ true, false, Password }, "Wrong12");
    EXPECT_FALSE(engine.connect2Gateway(handle));
    EXPECT_FALSE(engine.gatwayOn(handle));
    EXPECT_FALSE(engine.gwConnInProg(handle));
    EXPECT_EQ(engine.gatwayType(handle), NoGatewayLogonYet);
    EXPECT_EQ(gateway->PasswordsTried().size(), 3u); // "?", a fresh prompt, "?" ...: every other pass
    const auto trace = Trace();
    EXPECT_EQ(trace.back(), "CH:1 GW Connect: GW retry count exceeded");
    for (const auto& line : trace)
        EXPECT_THAT(line, Not(HasSubstr("Wrong12")));
}

TEST_F(DialogueTest, AGatewayThatNeverAsksForThePasswordFailsAfterFiveMenuWaits)
{
    // The gateway never prompts, so each of five 2-s menu waits ends in a disconnect attempt.
    const PortHandle handle = OpenGateway(SilentGateway());
    Trace();
    EXPECT_FALSE(engine.connect2Gateway(handle));
    EXPECT_FALSE(engine.gwConnInProg(handle));
    EXPECT_EQ(host.Elapsed(), 5 * TwoSeconds);
    EXPECT_EQ(Trace(), std::vector<std::string>(5, "CH:1 GW Connect: Goto GW disconnect"));
    // The line gets CR LF once, then for each attempt a disconnect frame followed by LF CR.
    std::string expected = "\r\n";
    for (int attempt = 0; attempt < 5; ++attempt)
        expected += DisconnectFrame() + "\n\r";
    EXPECT_EQ(Text(Written(*gateway, expected.size())), expected);
}

TEST_F(DialogueTest, QueueingDuringTheLogonDropsAndAfterItSendsAtOnce)
{
    const PortHandle handle = OpenGateway({});
    NetMessage request(8);
    request.SetHeader(5, PcNode, 0, 7);
    request.SetPasswordValue(engine.NetworkPasswordValue(handle));
    int queuedDuringLogon = 0;
    // Each wait during the logon tries to queue a copy, and a refusal adds 0, so the total stays 0
    // only if every attempt is refused.
    host.DuringWait = [&] {
        NetMessage copy = request;
        queuedDuringLogon += engine.queMessage(handle, copy) ? 1 : 0;
    };
    ASSERT_TRUE(engine.connect2Gateway(handle));
    host.DuringWait = nullptr;
    EXPECT_EQ(queuedDuringLogon, 0);
    // Nothing refused was left in the transmit queue.
    EXPECT_TRUE(engine.txQueEmpty(handle));

    ASSERT_TRUE(engine.queMessage(handle, request));
    EXPECT_TRUE(vcl::WaitUntil([&] { return bus.ReceivedCount() == 1; }, 30000));
    // Byte 3 is the type given to SetHeader.
    EXPECT_EQ(bus.Received().at(0).bytes.at(3), 7);
}

TEST_F(DialogueTest, ShutdownEndsGatewayModeWhenTheGatewayConfirms)
{
    const PortHandle handle = OpenGateway({});
    ASSERT_TRUE(engine.connect2Gateway(handle));
    // Waits until the simulated gateway has finished the logon and switched itself on.
    ASSERT_TRUE(vcl::WaitUntil([&] { return gateway->On(); }, 30000));
    // shutdownGateway returns after the gateway confirms the first disconnect.
    engine.shutdownGateway(handle);
    EXPECT_FALSE(engine.gatwayOn(handle));
    EXPECT_FALSE(engine.gwConnInProg(handle));
    EXPECT_EQ(gateway->DisconnectsSeen(), 1);
    EXPECT_FALSE(gateway->On());

    // Off already: nothing is written.
    const auto before = gateway->Received().size();
    engine.shutdownGateway(handle);
    EXPECT_EQ(gateway->Received().size(), before);
}

TEST_F(DialogueTest, ShutdownRepeatsTheDisconnectUntilAnswered)
{
    // A gateway that does not confirm: four disconnects, three 1-s waits.
    const PortHandle handle = OpenGateway({});
    ASSERT_TRUE(engine.connect2Gateway(handle));
    ReplaceGateway(SilentGateway());
    const std::int64_t before = host.Elapsed();
    engine.shutdownGateway(handle);
    // Three 18-tick waits fall between the four disconnects. The count is then polled because the
    // writes reach the simulator in real time.
    EXPECT_EQ(host.Elapsed() - before, 3 * apd::TicksToMs(18));
    EXPECT_TRUE(vcl::WaitUntil([&] { return gateway->DisconnectsSeen() == 4; }, 30000));
    EXPECT_FALSE(engine.gatwayOn(handle));
}

TEST_F(DialogueTest, ThePlainLogonAcceptsAnyGatewayBannerAndLearnsNothing)
{
    const PortHandle handle = OpenGateway({ true, true, Password });
    Trace();
    // The plain logon accepts the banner without reading type, version or serial, so those stay
    // unset.
    ASSERT_TRUE(engine.connect2GatewayPlain(handle));
    EXPECT_TRUE(engine.gatwayOn(handle));
    EXPECT_FALSE(engine.gwConnInProg(handle));
    EXPECT_EQ(engine.gatwayType(handle), NoGatewayLogonYet);
    EXPECT_EQ(engine.gatewayVersion(handle), "");
    EXPECT_EQ(gateway->PasswordsTried(), std::vector<std::string> { Password });
    EXPECT_EQ(Trace().back(), "CH:1 GW Connect: Got GATEWAY IS ON");
}

} // namespace
