// The wizard's exchanges with converters and gateways, against fake devices on loopback.
#include "linksetup/WizardFixture.h"

#include <QPushButton>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace linksetup_test;

namespace {

// The four bytes the wizard is expected to send on a converter's setup port to ask for its record,
// and all it sends when that record needs no change.
const Bytes Query = { 0x00, 0x01, 0x00, 0xE0 };

// Builds a device of kind 0xAA, which has no setup listener, so the wizard goes straight to its
// gateway ports; first and second set what each port does, and the banners are what a Banner port
// sends after a CR.
FakeDevice Panel(const std::string& address, Gateway first, const std::string& firstBanner,
    Gateway second = Gateway::Closed, const std::string& secondBanner = {})
{
    FakeDevice device = Converter(address, 0xAA);
    device.gateways = { first, second };
    device.banners = { firstBanner, secondBanner };
    return device;
}

// The reference setup record as raw bytes; a converter serving it has nothing to change, so the
// wizard writes nothing back.
Bytes ReferenceBytes()
{
    return ToBytes(linksetup::ReferenceSetupRecord());
}

// Counts the confirmation boxes among all shown boxes; each comparison adds 0 or 1.
int Confirmations(const vcl::MessageBoxRecorder& boxes)
{
    int count = 0;
    for (const auto& box : boxes.Shown())
        count += box.kind == vcl::MsgKind::Confirmation;
    return count;
}

} // namespace

// Kinds 0x00 and 0x17 are read on the setup port, while 0xAA and 0xAB are not, even with their
// listeners open; all gateway ports are closed, so every device gets the same gateway failure.
TEST(ConverterDiscovery, TheKindByteDecidesWhetherTheSetupRecordIsRead)
{
    FakeDevice lantronix = Converter("127.0.0.2", 0x00);
    lantronix.record = ReferenceBytes();
    FakeDevice other = Converter("127.0.0.5", 0x17);
    other.record = ReferenceBytes();
    FakeDevice lpxe = Converter("127.0.0.3", 0xAA);
    FakeDevice keld = Converter("127.0.0.4", 0xAB);
    lpxe.setupListener = keld.setupListener = true; // listening, yet never asked
    WizardRun run({ lantronix, lpxe, keld, other });
    run.Search();

    EXPECT_EQ(run.Lines(),
        QStringList({ "//Devices Found", "127.0.0.2: Could not connect gateway",
            "127.0.0.3: Could not connect gateway", "127.0.0.4: Could not connect gateway",
            "127.0.0.5: Could not connect gateway" }));
    EXPECT_EQ(run.kit.Device(0).setupReceived, Query);
    EXPECT_TRUE(run.kit.Device(1).setupReceived.empty());
    EXPECT_TRUE(run.kit.Device(2).setupReceived.empty());
    EXPECT_EQ(run.kit.Device(3).setupReceived, Query);
    // No listed device has a gateway, so none of the lines after the header can be selected and
    // Accept stays disabled.
    for (int line = 1; line <= 4; ++line)
        EXPECT_FALSE(run.form->RzCheckList1->ItemEnabled(line));
    EXPECT_FALSE(run.form->btnAccept->isEnabled());
}

// Four converters: two whose own bytes the wizard wants to change, one already matching the
// reference, and one that differs from the reference only where the wizard keeps the converter's
// values.
TEST(ConverterSetup, OnlyADifferingRecordIsWrittenBackAndOnlyAfterYes)
{
    // A record of the converter's own bytes, its first channel on TCP port 4001.
    Bytes own(124);
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i] = static_cast<std::uint8_t>(i * 7 + 3);
    own[24] = 0xA1;
    own[25] = 0x0F;
    // The written record keeps the converter's own bytes, its port at offsets 24 and 25 included,
    // and takes fixed values only at these ten offsets.
    Bytes expected = own;
    for (auto [at, value] : std::vector<std::pair<int, int>> {
             { 0, 0x00 }, { 1, 0x00 }, { 2, 0x00 }, { 3, 0xC0 }, { 20, 0x4C }, { 21, 0 }, { 22, 0 },
             { 68, 0x4C }, { 69, 0 }, { 70, 0 } })
        expected[at] = static_cast<std::uint8_t>(value);
    // Differs from the reference only at offset 5 and the port bytes, none of them among the ten
    // offsets, so the wizard finds nothing to change and asks nothing.
    Bytes outsideOnly = ReferenceBytes();
    outsideOnly[5] = 0x33;
    outsideOnly[24] = 0xA1;
    outsideOnly[25] = 0x0F;

    FakeDevice yes = Converter("127.0.0.2");
    yes.record = own;
    FakeDevice no = Converter("127.0.0.3");
    no.record = own;
    // Its gateways would answer with a banner, so the line Left Unchanged shows that answering No
    // skips the gateway probe rather than failing to reach it.
    no.gateways = { Gateway::Banner, Gateway::Banner };
    no.banners = { "QV-LPX ", "QV-LPX " };
    FakeDevice matching = Converter("127.0.0.4");
    matching.record = ReferenceBytes();
    FakeDevice outside = Converter("127.0.0.5");
    outside.record = outsideOnly;
    WizardRun run({ yes, no, matching, outside });
    run.boxes.Answer(vcl::mrYes);
    run.boxes.Answer(vcl::mrNo);
    run.Search();

    EXPECT_EQ(run.kit.Device(0).written, expected);
    EXPECT_TRUE(run.kit.Device(1).written.empty());
    EXPECT_TRUE(run.kit.Device(2).written.empty());
    EXPECT_TRUE(run.kit.Device(3).written.empty());
    // Only the two converters with a differing record are asked; a third box would mean the
    // matching or outside-only record was taken as different.
    ASSERT_EQ(Confirmations(run.boxes), 2);
    EXPECT_TRUE(run.boxes.Shown()[0].text.contains("127.0.0.2"));
    EXPECT_TRUE(run.boxes.Shown()[1].text.contains("127.0.0.3"));
    // The converter left unchanged is not probed further.
    EXPECT_EQ(run.kit.Device(1).gatewayConnections[0], 0);
    EXPECT_EQ(run.Lines(),
        QStringList({ "//Devices Found", "127.0.0.2: Could not connect gateway", "127.0.0.3: Left Unchanged",
            "127.0.0.4: Could not connect gateway", "127.0.0.5: Could not connect gateway" }));
}

TEST(GatewayProbe, EachBannerOnEitherPortNamesItsGateway)
{
    // Banners match whatever the case and surrounding text; on the second port QV-LPX and 46TQ+
    // are reported as Wireless, while QV-LPXE and QV-KELD are not; silence on both ports is
    // Gateway Not Present, and a closed port where the probe needs to connect is Could not connect
    // gateway.
    WizardRun run({
        Panel("127.0.0.2", Gateway::Banner, "\r\nGATEWAY QV-LPX ver 3"),
        Panel("127.0.0.3", Gateway::Banner, "46TQ+ ready"),
        Panel("127.0.0.4", Gateway::Banner, "QV-LPXE v2"),
        Panel("127.0.0.5", Gateway::Banner, "gateway qv-keld"),
        Panel("127.0.0.6", Gateway::Silent, "", Gateway::Banner, "QV-LPX "),
        Panel("127.0.0.7", Gateway::Silent, "", Gateway::Banner, "46TQ+"),
        Panel("127.0.0.8", Gateway::Silent, "", Gateway::Banner, "QV-LPXE"),
        Panel("127.0.0.9", Gateway::Silent, "", Gateway::Banner, "QV-KELD"),
        Panel("127.0.0.10", Gateway::Silent, "", Gateway::Silent),
        Panel("127.0.0.11", Gateway::Closed, ""),
        Panel("127.0.0.12", Gateway::Silent, "", Gateway::Closed),
    });
    run.Search();

    EXPECT_EQ(run.Lines(),
        QStringList({ "//Devices Found", "127.0.0.2: QV-LPX Gateway", "127.0.0.3: 46TQ+ Gateway",
            "127.0.0.4: QV-LPXE Gateway", "127.0.0.5: QV-KELD Gateway", "127.0.0.6: Wireless QV-LPX Gateway",
            "127.0.0.7: Wireless 46TQ+ Gateway", "127.0.0.8: QV-LPXE Gateway", "127.0.0.9: QV-KELD Gateway",
            "127.0.0.10: Gateway Not Present", "127.0.0.11: Could not connect gateway",
            "127.0.0.12: Could not connect gateway" }));
    // Only the eight devices that named a gateway are selectable, and none is ticked; with eight
    // valid gateways the wizard asks for a single one instead.
    for (int line = 1; line <= 11; ++line) {
        EXPECT_EQ(run.form->RzCheckList1->ItemEnabled(line), line <= 8) << line;
        EXPECT_EQ(run.form->RzCheckList1->ItemState(line), 0) << line;
    }
    // A banner on the first port ends the probe; silence there moves on to the second after a CR.
    EXPECT_TRUE(run.kit.Device(0).gotCr[0]);
    EXPECT_EQ(run.kit.Device(0).gatewayConnections[1], 0);
    EXPECT_TRUE(run.kit.Device(4).gotCr[0]);
    EXPECT_TRUE(run.kit.Device(4).gotCr[1]);
    EXPECT_EQ(run.boxes.Texts(), QStringList({ "More than 1 valid gateway was found.\nSelect a single gateway." }));
}

TEST(ConverterHostility, MalformedRepliesEndInFailureTextsWithNothingWritten)
{
    // Records of 0, 123 and 125 bytes all miss the 124-byte size and give Unable to Configure; an
    // empty datagram gives no line at all; the 65507-byte reply is still taken as a kind-0x00
    // converter, whose closed setup port gives Could not connect; a reply sent three times is
    // listed once.
    FakeDevice empty = Converter("127.0.0.2");
    empty.record.clear();
    FakeDevice shorter = Converter("127.0.0.3");
    shorter.record.assign(123, 0x11);
    FakeDevice longer = Converter("127.0.0.4");
    longer.record.assign(125, 0x11);
    FakeDevice emptyDatagram = Converter("127.0.0.5");
    emptyDatagram.discoveryReply = Bytes {};
    FakeDevice huge = Converter("127.0.0.6");
    huge.discoveryReply = Bytes(65507, 0x00);
    huge.setupListener = false;
    FakeDevice streaming = Panel("127.0.0.7", Gateway::Garbage, "", Gateway::Garbage);
    FakeDevice repeating = Panel("127.0.0.8", Gateway::Closed, "");
    repeating.replies = 3;
    WizardRun run({ empty, shorter, longer, emptyDatagram, huge, streaming, repeating });
    // Five Yes answers are queued so that any write the wizard offered by mistake would go ahead;
    // the test then expects that no box is shown.
    for (int i = 0; i < 5; ++i)
        run.boxes.Answer(vcl::mrYes);
    run.Search();

    EXPECT_EQ(run.Lines(),
        QStringList({ "//Devices Found", "127.0.0.2: Unable to Configure", "127.0.0.3: Unable to Configure",
            "127.0.0.4: Unable to Configure", "127.0.0.6: Could not connect", "127.0.0.7: Gateway Not Present",
            "127.0.0.8: Could not connect gateway" }));
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(run.kit.Device(i).written.empty()) << i;
    EXPECT_EQ(Confirmations(run.boxes), 0);
    EXPECT_GT(run.kit.GarbageSent(), 0u);
    // Discovery, then per device at most the set-up, both gateway tries and the pauses.
    EXPECT_LT(run.clock.Elapsed(), 2000 + 6 * 15000);
    // Even after every device failed, the search leaves the send button enabled.
    EXPECT_TRUE(run.form->btnSendConfig->isEnabled());
}

TEST(ConverterHostility, TheWizardsOwnQueryIsNoDevice)
{
    // The query goes to the wizard's own listener, so the only datagram that comes back is its own
    // query, which must not be listed as a device.
    WizardRun run({ Converter("127.0.0.2") }, {}, [](linksetup::ConverterEndpoints& endpoints) {
        endpoints.DiscoveryTarget = endpoints.ListenerAddress;
        endpoints.DiscoveryPort = endpoints.ListenerPort;
    });
    run.Search();
    EXPECT_EQ(run.Lines(), QStringList({ "//Devices Found" }));
}

TEST(ConverterDiscovery, ATakenListenerPortEndsTheSearchWithItsMessage)
{
    WizardRun run({ Converter("127.0.0.2") });
    QUdpSocket occupier;
    // Holding the listener port before the search makes the wizard's own bind fail.
    ASSERT_TRUE(occupier.bind(QHostAddress::LocalHost, run.kit.Endpoints().ListenerPort));
    run.Search();

    EXPECT_EQ(run.boxes.Texts(), QStringList({ "Port 77FE not available." }));
    EXPECT_EQ(run.Lines(), QStringList({ "//Devices Found" }));
    // The search ends before any discovery query goes out.
    EXPECT_EQ(run.kit.Device(0).queries, 0);
    EXPECT_TRUE(run.form->btnSendConfig->isEnabled());
}

TEST(ConverterKit, RefusesEndpointsOutsideLoopback)
{
    // The test expects the wizard's default device endpoints to lie outside loopback, so the kit's
    // guard refuses them.
    EXPECT_THROW(RequireLoopback(linksetup::DeviceEndpoints()), std::invalid_argument);
    // The kit checks device addresses before it opens any socket.
    EXPECT_THROW(FakeConverterKit({ Converter("10.0.0.5") }), std::invalid_argument);
}

TEST(ConverterHostility, ManyAnsweringAddressesAreCutAtTheListLimitWithANote)
{
    std::vector<FakeDevice> devices;
    // Three devices past the limit; kind 0xAA keeps each device to discovery and its closed
    // gateway ports.
    for (int i = 0; i < TForm1::MaxListedDevices + 3; ++i)
        devices.push_back(Converter("127.0.0." + std::to_string(2 + i), 0xAA));
    WizardRun run(devices);
    run.Search();

    const QStringList lines = run.Lines();
    // The header, one line per listed device and the closing note; the note's text makes this 1 +
    // 32 + 1 = 34 lines.
    ASSERT_EQ(lines.size(), 1 + TForm1::MaxListedDevices + 1);
    EXPECT_EQ(lines.last(), "//Only the first 32 devices that answered are listed");
    EXPECT_EQ(lines.filter(": Could not connect gateway").size(), TForm1::MaxListedDevices);
}
