// Acknowledgement routing: each Ack continues the one waiting party its state chooses; a refused card
// block is sent again a bounded number of times.
#include "PumpFixture.h"

using namespace pumptest;

namespace {

struct AckCase {
    const char* name;
    std::function<void(NeighbourScope&, TQVMainForm&)> setup;
    int node;
    int acknowledged; // byte [2] of the Ack
    QStringList calls;
    std::function<bool(const TQVMainForm&)> state = [](const TQVMainForm&) { return true; };
};

void PrintTo(const AckCase& c, std::ostream* out)
{
    *out << c.name;
}

void Nothing(NeighbourScope&, TQVMainForm&) { }

const AckCase AckCases[] = {
    { "SetConfigurationToRestoreAndDialog",
        [](auto& n, auto& f) {
            n.explorer.running = { ReaderJob::Restore };
            f.LpxPropsOpen = true;
        },
        5, 9, { "HandleRestoreAck 9", "SetPanelAckReceived" } },
    { "DownloadReaderSwDuringFirmwareSend", [](auto&, auto& f) { f.FirmwareSendActive = true; }, 5, 10,
        { "SetFirmwareAckReceived" } },
    { "DownloadReaderSwOtherwiseIgnored", Nothing, 5, 10, {} },
    { "GroupControlSetsAckedNode", [](auto&, auto& f) { f.LpxPropsOpen = true; }, 5, 14,
        { "SetPanelAckReceived" }, [](const auto& f) { return f.AckedNode == 5; } },
    { "ProgramCardsContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5, 16,
        { "SendNextCardBlock 4/5" } },
    { "ProgramCardsAfterTheCardStep",
        [](auto& n, auto&) {
            n.cards.cardSend = true;
            n.cardReplies.cardStepDone = true;
        },
        5, 16, {} },
    { "ProgramCardsAfterAnAbort",
        [](auto& n, auto&) {
            n.cards.cardSend = true;
            n.cardReplies.aborted = true;
        },
        5, 16, {} },
    { "RefusedCardStatusWithoutCardSendIsIgnored", Nothing, 5, 0x80 + 19, {} },
    { "CardStatusContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5, 19,
        { "SendNextCardBlock 4/5" } },
    { "TimeZoneToRestoreOnly",
        [](auto& n, auto&) {
            n.explorer.running = { ReaderJob::Restore };
            n.cards.timeZoneSend = true;
        },
        5, 29, { "HandleRestoreAck 29" } },
    { "TimeZoneToTheTimeZoneSend", [](auto& n, auto&) { n.cards.timeZoneSend = true; }, 5, 29,
        { "SendNextTimeZone 4/5" } },
    { "ApbToTheTimeZoneSend", [](auto& n, auto&) { n.cards.timeZoneSend = true; }, 5, 40,
        { "SendNextApbConfig 4/5" } },
    { "PasswordToThePasswordSend",
        [](auto& n, auto& f) {
            n.config.passwordSend = true;
            f.PasswordDialogOpen = true;
        },
        5, 30, { "SendNextPassword 4/5" } },
    { "LimitedUseWithBit7FromANode", [](auto&, auto& f) { f.LimitedUseAckPending = true; }, 5, 0x80 + 31, {},
        [](const auto& f) { return !f.LimitedUseAckPending; } },
    { "HolidaysToTheHolidaySend",
        [](auto& n, auto& f) {
            n.cards.holidaySend = true;
            f.HolidaysPageOn = true;
        },
        7, 37, { "SendNextHolidays 4/7" }, [](const auto& f) { return f.AckedNode == 7; } },
    { "PinRangeContinuesThePinSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5, 46,
        { "SendNextPinBlock 4/5" } },
    { "FacToRestore", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Restore }; }, 5, 52,
        { "HandleRestoreAck 52" } },
    { "ReaderIdClearsTheRenameWithoutRestore", Nothing, 5, 55, { "SetReaderRenamePending 0" } },
    { "TimeStampContinuesTheCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 5, 60,
        { "SendNextTimeStamp 4/5" } },
    { "LockdownModeSetsTheLockdownNode", Nothing, 9, 102, {},
        [](const auto& f) { return f.LockdownAckNode == 9; } },
    { "BusFirmwareFromNode0", [](auto&, auto& f) { f.FirmwareSendActive = true; }, 0, 191,
        { "SetFirmwareAckReceived" } },
    { "ModifyWirelessFromNode0", [](auto&, auto& f) { f.WirelessDialogOpen = true; }, 0, 192,
        { "ClearWirelessModifyPending" } },
    { "ModifyWirelessFromANodeIsIgnored", [](auto&, auto& f) { f.WirelessDialogOpen = true; }, 5, 192, {} },
    { "WirelessConfigFromNode0", [](auto&, auto& f) { f.WirelessDialogOpen = true; }, 0, 197,
        { "SetWirelessCommandAcked" } },
    { "UnknownTypeIgnored", [](auto&, auto& f) { f.LpxPropsOpen = f.WirelessDialogOpen = true; }, 5, 99, {} },
};

class AckRouting : public PumpFixture, public ::testing::WithParamInterface<AckCase> { };

TEST_P(AckRouting, ContinuesOnlyTheWaitingParty)
{
    const AckCase& c = GetParam();
    c.setup(n, form);
    Receive(north, PanelMessage(c.node, c.acknowledged, 4));
    Tick();
    EXPECT_EQ(n.AllCalls(), c.calls);
    EXPECT_TRUE(c.state(form));
    EXPECT_TRUE(Queued(north).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryAcknowledgedType, AckRouting, ::testing::ValuesIn(AckCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpFixture, ARefusedCardBlockIsSentAgainAtMostFourTimes)
{
    form.ShowWarningsReminders = true;
    n.cards.cardSend = true;
    n.cardReplies.kept = KeptCardStatus { static_cast<int>(north), 5, 11, 14, { 0x12, 0x34 }, false };
    auto refuse = [&] {
        Receive(north, PanelMessage(5, 0x80 + 19, 4));
        Tick();
        return Queued(north);
    };
    for (int resend = 1; resend <= TQVMainForm::MaxCardBlockResends; ++resend) {
        const std::vector<Bytes> sent = refuse();
        ASSERT_EQ(sent.size(), 1u) << resend;
        // Set Card Status to node 5 for cards 11..14 with the kept status bytes.
        EXPECT_EQ(sent[0][4], 5);
        EXPECT_EQ(sent[0][7], 19);
    }
    EXPECT_EQ(form.WarningCount, 0);
    EXPECT_TRUE(refuse().empty());
    EXPECT_TRUE(refuse().empty());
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
