// Acknowledgement routing: each Ack continues the one waiting party its state chooses; a refused card
// block is sent again a bounded number of times.
#include "PumpFixture.h"

using namespace pumptest;

namespace {

// One row of the routing table: how to set up the neighbour state and the form, which node the Ack
// comes from, the acknowledged type, the exact calls expected, and an extra check on the form that
// passes by default.
struct AckCase {
    const char* name;
    std::function<void(NeighbourScope&, TQVMainForm&)> setup;
    int node;
    int acknowledged; // byte [2] of the Ack
    QStringList calls;
    std::function<bool(const TQVMainForm&)> state = [](const TQVMainForm&) { return true; };
};

// Names each parameter in test output by its case name.
void PrintTo(const AckCase& c, std::ostream* out)
{
    *out << c.name;
}

void Nothing(NeighbourScope&, TQVMainForm&) { }

// Recorded calls such as "SendNextCardBlock 4/5" end in a pair whose second number follows the
// Ack's node, as 4/7 does for node 7. Adding 0x80 sets bit 7 of the acknowledged type: a card
// status Ack with that bit and no card send calls nothing, while the limited-use Ack with it still
// reaches its dialog.
const AckCase AckCases[] = {
    { "SetConfigurationToRestoreAndDialog",
        [](auto& n, auto&) {
            // With a restore running and the panel dialog open, the Ack reaches both, the restore
            // handler first.
            n.explorer.running = { ReaderJob::Restore };
            n.OpenDialog(ReplyDialog::PanelLpx);
        },
        5, MessageType::SetConfiguration, { "HandleRestoreAck 9", "SetPanelAckReceived" } },
    { "DownloadReaderSwDuringFirmwareSend", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::FirmwareSend); }, 5,
        MessageType::DownloadReaderSw, { "SetFirmwareAckReceived" } },
    { "DownloadReaderSwOtherwiseIgnored", Nothing, 5, MessageType::DownloadReaderSw, {} },
    { "GroupControlSetsAckedNode", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelLpx); }, 5,
        MessageType::GroupControl, { "SetPanelAckReceived" },
        [](const auto& f) { return f.AckedNode == 5; } },
    { "ProgramCardsContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5,
        MessageType::ProgramCards, { "SendNextCardBlock 4/5" } },
    { "ProgramCardsAfterTheCardStep",
        [](auto& n, auto&) {
            n.cards.cardSend = true;
            // Once the card step is done, a ProgramCards Ack calls nothing, even with the card
            // send still on.
            n.cardReplies.cardStepDone = true;
        },
        5, MessageType::ProgramCards, {} },
    { "ProgramCardsAfterAnAbort",
        [](auto& n, auto&) {
            n.cards.cardSend = true;
            // After an abort, the same Ack also calls nothing.
            n.cardReplies.aborted = true;
        },
        5, MessageType::ProgramCards, {} },
    { "RefusedCardStatusWithoutCardSendIsIgnored", Nothing, 5, 0x80 + MessageType::SetCardStatus, {} },
    { "CardStatusContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5,
        MessageType::SetCardStatus, { "SendNextCardBlock 4/5" } },
    { "TimeZoneToRestoreOnly",
        [](auto& n, auto&) {
            // With a restore running, a time-zone Ack goes only to the restore, even though a
            // time-zone send is on too.
            n.explorer.running = { ReaderJob::Restore };
            n.cards.timeZoneSend = true;
        },
        5, MessageType::SetTimeZone, { "HandleRestoreAck 29" } },
    { "TimeZoneToTheTimeZoneSend", [](auto& n, auto&) { n.cards.timeZoneSend = true; }, 5,
        MessageType::SetTimeZone, { "SendNextTimeZone 4/5" } },
    { "ApbToTheTimeZoneSend", [](auto& n, auto&) { n.cards.timeZoneSend = true; }, 5, MessageType::SetApb,
        { "SendNextApbConfig 4/5" } },
    { "PasswordToThePasswordSend",
        [](auto& n, auto&) {
            n.config.passwordSend = true;
            n.OpenDialog(ReplyDialog::NetworkPassword);
        },
        5, MessageType::SetNetworkPassword, { "SendNextPassword 4/5" } },
    { "LimitedUseWithBit7FromANode", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::LimitedUse); }, 5,
        0x80 + MessageType::ProgramLimitedUse, { "LimitedUseAcked" } },
    { "HolidaysToTheHolidaySend",
        [](auto& n, auto& f) {
            n.cards.holidaySend = true;
            // The holiday send is continued with the holidays page on, and the Ack also records
            // node 7 as the acked node.
            f.HolidaysPageOn = true;
        },
        7, MessageType::SetHolidays, { "SendNextHolidays 4/7" },
        [](const auto& f) { return f.AckedNode == 7; } },
    { "PinRangeContinuesThePinSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5,
        MessageType::SetPinRange, { "SendNextPinBlock 4/5" } },
    { "FacToRestore", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Restore }; }, 5,
        MessageType::SetFac, { "HandleRestoreAck 52" } },
    { "ReaderIdClearsTheRenameWithoutRestore", Nothing, 5, MessageType::SetReaderId,
        { "SetReaderRenamePending 0" } },
    { "TimeStampContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5,
        MessageType::SetTimeStamp, { "SendNextTimeStamp 4/5" } },
    { "LockdownModeSetsTheLockdownNode", Nothing, 9, MessageType::SetLockdownMode, {},
        [](const auto& f) { return f.LockdownAckNode == 9; } },
    { "BusFirmwareFromNode0", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::FirmwareSend); }, 0,
        MessageType::DownloadFirmware, { "SetFirmwareAckReceived" } },
    { "ModifyWirelessFromNode0", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::WirelessReaders); }, 0,
        MessageType::ModifyWirelessReaders, { "ClearWirelessModifyPending" } },
    { "ModifyWirelessFromANodeIsIgnored", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::WirelessReaders); }, 5,
        MessageType::ModifyWirelessReaders, {} },
    { "WirelessConfigFromNode0", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::WirelessReaders); }, 0,
        MessageType::SetWirelessConfig, { "SetWirelessCommandAcked" } },
    { "UnknownTypeIgnored", [](auto& n, auto&) {
        // With two dialogs open, an Ack for the unknown type 99 calls neither of them.
        n.OpenDialog(ReplyDialog::PanelLpx);
        n.OpenDialog(ReplyDialog::WirelessReaders);
    }, 5, 99, {} },
};

class AckRouting : public PumpFixture, public ::testing::WithParamInterface<AckCase> { };

TEST_P(AckRouting, ContinuesOnlyTheWaitingParty)
{
    const AckCase& c = GetParam();
    // Each case sets up its state, receives one Ack on the north line, runs one tick, and must
    // leave nothing queued back to the panel.
    c.setup(n, form);
    Receive(north, PanelMessage(c.node, c.acknowledged, MessageType::Ack));
    Tick();
    EXPECT_EQ(n.AllCalls(), c.calls);
    EXPECT_TRUE(c.state(form));
    EXPECT_TRUE(Queued(north).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryAcknowledgedType, AckRouting, ::testing::ValuesIn(AckCases),
    [](const auto& info) { return std::string(info.param.name); });

// A refused card status Ack for the kept block resends Set Card Status up to MaxCardBlockResends
// times. Later refusals send nothing and add a single warning that names the node and the cards.
// Every one of the MaxCardBlockResends + 2 refusals still continues the card send, and the retry
// count is set back to 0. Changing the kept block's cards gives the new block its own resends.
TEST_F(PumpFixture, ARefusedCardBlockIsSentAgainAtMostFourTimes)
{
    form.ShowWarningsReminders = true;
    n.cards.cardSend = true;
    n.cardReplies.kept = KeptCardStatus { static_cast<int>(north), 5, 11, 14, { 0x12, 0x34 }, false };
    auto refuse = [&] {
        Receive(north, PanelMessage(5, 0x80 + MessageType::SetCardStatus, MessageType::Ack));
        Tick();
        return Queued(north);
    };
    for (int resend = 1; resend <= TQVMainForm::MaxCardBlockResends; ++resend) {
        const std::vector<Bytes> sent = refuse();
        ASSERT_EQ(sent.size(), 1u) << resend;
        // Set Card Status to node 5 for cards 11..14 with the kept status bytes.
        EXPECT_EQ(sent[0][4], 5);
        EXPECT_EQ(sent[0][7], MessageType::SetCardStatus);
    }
    EXPECT_EQ(form.WarningCount, 0);
    EXPECT_TRUE(refuse().empty());
    EXPECT_TRUE(refuse().empty());
    // The two refusals past the limit produce only one warning.
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_TRUE(form.WarningList[0].contains("node 5 refused cards 11 to 14"));
    // The card send went on after every Ack.
    EXPECT_EQ(n.cardReplies.calls.count("SendNextCardBlock 4/5"), TQVMainForm::MaxCardBlockResends + 2);
    EXPECT_TRUE(n.cardReplies.calls.contains("SetCardRetryCount 0"));

    // The next block gets its own resends.
    n.cardReplies.kept.FirstCard = 15;
    n.cardReplies.kept.LastCard = 18;
    EXPECT_EQ(refuse().size(), 1u);
}

} // namespace
