// Lost links and reconnection on the test clock: hand-over within 50 ms, the 10 s / 120 s / 300 s /
// 1800 s schedule with one warning, several links lost at once, a full reconnection table, the
// connect of the last location and the emergency stop.
#include "PumpFixture.h"

#include "texts/LangStrings.h"
#include "services/SiteTreeNodes.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <stdexcept>

using namespace pumptest;

namespace {

// Pump fixture with a connected "Main" location, warnings shown and Timer1 running. Every timer
// runs on the member TestClock, which is built before the constructor body enables Timer1.
class Reconnect : public PumpFixture {
protected:
    Reconnect()
    {
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        form.ShowWarningsReminders = true;
        form.Timer1->SetEnabled(true);
    }
    // Clears both globals; the form sets SelectedLocationNode during the hand-over.
    ~Reconnect() override { ConnectedLocationNode = SelectedLocationNode = nullptr; }

    // Closing the in-memory port is how a link is lost: the next pump tick finds it closed.
    void LoseLink(comm::PortHandle handle) { Port(handle).SetOpen(false); }

    vcl::TestClock clock;
    QTreeWidgetItem location;
};

TEST_F(Reconnect, ALostLinkIsTakenDownWithin50MsOfItsDiscovery)
{
    LoseLink(north);
    // The pump tick that finds the loss only frees the slot and stamps LossTime. The disconnect
    // waits until 50 ms later.
    clock.Advance(40);
    EXPECT_EQ(form.ConnectionSlots[0].PortHandle, 0);
    EXPECT_EQ(form.ConnectionSlots[0].LossTime, clock.Now());
    EXPECT_TRUE(n.explorer.calls.isEmpty());
    clock.Advance(50);
    EXPECT_EQ(n.explorer.calls, (QStringList { "ResetReaderCheckMinutes", "DisconnectLocation 0" }));
    EXPECT_TRUE(n.explorerReplies.calls.contains("StopPeriodicCheck"));
    EXPECT_EQ(form.ReconnectQueue, QStringList { "0" });
    EXPECT_EQ(form.ReconnectSlots[0].GroupName, "North");
    // GroupOnly stays false here because of the fixture's openGroups value. With openGroups 2,
    // slot 1 ends up GroupOnly.
    EXPECT_FALSE(form.ReconnectSlots[0].GroupOnly);
    EXPECT_EQ(SelectedLocationNode, &location);
    EXPECT_EQ(form.LostPort, 0);
    EXPECT_FALSE(form.Unattended);
}

TEST_F(Reconnect, RetriesAfter10And120And300ThenEvery1800SecondsWithOneWarning)
{
    std::vector<std::int64_t> attempts;
    bool succeed = false;
    bool unattendedDuringAttempt = false;
    n.explorerReplies.onConnectLocation = [&](const QString&) {
        attempts.push_back(clock.Elapsed());
        unattendedDuringAttempt = form.Unattended;
        form.ReconnectSucceeded = succeed;
    };
    LoseLink(north);
    clock.Advance(90);
    // Hand-over time is 40 ms to discovery plus 50 ms, giving 90.
    const std::int64_t handedOver = 90;

    clock.Advance(11'000);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0] - handedOver, 11'000); // on the 11th tick of tmrReconnect
    EXPECT_TRUE(unattendedDuringAttempt);
    EXPECT_EQ(form.WarningCount, 0);
    clock.Advance(121'000);
    ASSERT_EQ(attempts.size(), 2u);
    // Each interval is one second past the nominal one: 11 s for 10 s, 121 s for 120 s, 301 s for
    // 300 s, 1801 s for 1800 s.
    EXPECT_EQ(attempts[1] - attempts[0], 121'000);
    // The warning comes after the second failure and is never repeated, as the check after five
    // attempts shows.
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_EQ(form.WarningList[0], LoadLangString(1070) + ": North");
    // 301 s then two periods of 1801 s bring attempts three, four and five.
    clock.Advance(301'000 + 2 * 1801'000);
    ASSERT_EQ(attempts.size(), 5u);
    EXPECT_EQ(attempts[2] - attempts[1], 301'000);
    EXPECT_EQ(attempts[3] - attempts[2], 1801'000);
    EXPECT_EQ(attempts[4] - attempts[3], 1801'000);
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_FALSE(form.Unattended);

    succeed = true;
    clock.Advance(1801'000);
    ASSERT_EQ(attempts.size(), 6u);
    EXPECT_TRUE(form.ReconnectQueue.isEmpty());
    EXPECT_TRUE(form.ReconnectSlots[0].Free);
    EXPECT_FALSE(form.tmrReconnect->Enabled());
    // The first ConnectLocation call received an empty name and 0.
    EXPECT_EQ(n.explorerReplies.calls.filter("ConnectLocation").first(), "ConnectLocation '' 0");
}

TEST_F(Reconnect, LinksLostTogetherAreAllHandedOverAndReconnectedGroupByGroup)
{
    n.explorerReplies.openGroups = 2;
    LoseLink(north);
    LoseLink(south);
    clock.Advance(40);
    EXPECT_EQ(form.LostLinks.size(), 2);
    // A group already pending is not handed over twice.
    EXPECT_FALSE(form.CanQueueReconnect("South"));
    clock.Advance(50);
    EXPECT_TRUE(form.LostLinks.isEmpty());
    EXPECT_EQ(form.ReconnectQueue, (QStringList { "0", "1" }));
    EXPECT_EQ(n.explorerReplies.calls.filter("CloseConnectionGroup").size(), 2);
    EXPECT_TRUE(n.explorerReplies.calls.contains("LogoutReaders Main 0 1 South"));
    EXPECT_TRUE(form.ReconnectSlots[1].GroupOnly);

    QStringList reconnected;
    n.explorerReplies.onConnectLocation = [&](const QString& group) {
        reconnected << group;
        form.ReconnectSucceeded = group == "South";
    };
    clock.Advance(11'000);
    // Both queued groups are tried on the same tick, in queue order. Only the failed North stays
    // queued, its countdown reloaded to 120 s.
    EXPECT_EQ(reconnected, (QStringList { "North", "South" }));
    EXPECT_EQ(form.ReconnectQueue, QStringList { "0" });
    EXPECT_EQ(form.ReconnectSlots[0].Countdown, 120);
}

TEST_F(Reconnect, AConnectThatThrowsIsAFailedAttemptAndTheScheduleGoesOn)
{
    form.ShowNetMessages = true;
    int attempts = 0;
    n.explorerReplies.onConnectLocation = [&](const QString&) {
        ++attempts;
        throw std::runtime_error("database gone");
    };
    LoseLink(north);
    clock.Advance(90 + 11'000);
    EXPECT_EQ(attempts, 1);
    // A connect that throws counts as a failed attempt: the countdown is reloaded, tmrReconnect
    // keeps running, the error goes to the memo, and Unattended is reset.
    EXPECT_EQ(form.ReconnectSlots[0].Countdown, 120);
    EXPECT_TRUE(form.tmrReconnect->Enabled());
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("Reconnection of North failed: database gone"));
    EXPECT_FALSE(form.Unattended);
    clock.Advance(121'000);
    EXPECT_EQ(attempts, 2);
}

TEST_F(Reconnect, AConnectByHandEndsEveryPendingReconnection)
{
    LoseLink(north);
    clock.Advance(5'000);
    // Called 5 s after the 90 ms hand-over, so the 11 s attempt never happens and North can be
    // queued again.
    form.ClearReconnectSlots();
    int attempts = 0;
    n.explorerReplies.onConnectLocation = [&](const QString&) { ++attempts; };
    clock.Advance(20'000);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(form.ReconnectQueue.isEmpty());
    EXPECT_TRUE(form.CanQueueReconnect("North"));
}

TEST_F(Reconnect, WithEveryReconnectionSlotTakenTheLinkGoesDownAndTheOperatorIsWarned)
{
    // Filling all LinkTableSize slots leaves no room for North.
    for (int i = 0; i < LinkTableSize; ++i) {
        form.ReconnectSlots[i].Free = false;
        form.ReconnectSlots[i].GroupName = QString("Group %1").arg(i);
    }
    LoseLink(north);
    clock.Advance(90);
    EXPECT_EQ(n.explorer.calls, (QStringList { "ResetReaderCheckMinutes", "DisconnectLocation 0" }));
    EXPECT_TRUE(form.ReconnectQueue.isEmpty());
    // The link still goes down, nothing is queued, and the warning comes at once instead of after
    // two failed attempts.
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_EQ(form.WarningList[0], LoadLangString(1070) + ": North");
}

TEST_F(Reconnect, TheLastLocationIsConnectedOnlyWhenCommunicationIsIdle)
{
    form.ConnectLastPending = true;
    n.cards.cardSend = true;
    form.tmrConnectLast->SetEnabled(true);
    clock.Advance(1000);
    // While cards are still being sent, the tick does nothing and switches tmrConnectLast off.
    EXPECT_TRUE(n.explorerReplies.calls.isEmpty());
    EXPECT_FALSE(form.tmrConnectLast->Enabled());

    n.cards.cardSend = false;
    form.Unattended = true;
    form.tmrConnectLast->SetEnabled(true);
    clock.Advance(1000);
    EXPECT_EQ(n.explorerReplies.calls, QStringList { "ConnectLocation '' 1" });
    EXPECT_FALSE(form.ConnectLastPending);
    EXPECT_FALSE(form.Unattended);
    // A connect with the last location ends the pending flag and unattended mode, and leaves
    // Timer1 stopped.
    EXPECT_FALSE(form.Timer1->Enabled());
}

TEST_F(Reconnect, TheEmergencyStopEndsCommunicationAndClosesTheWindow)
{
    // The window is shown first so that its closing can be seen afterwards.
    form.show();
    form.tmrReconnect->SetEnabled(true);
    form.StopCommAndClose();
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(form.tmrReconnect->Enabled());
    // Each neighbour gets exactly its one stop call.
    EXPECT_EQ(n.configReplies.calls, QStringList { "StopTimeDateClock" });
    EXPECT_EQ(n.transactionReplies.calls, QStringList { "StopTransactionWatch" });
    EXPECT_EQ(n.cardReplies.calls, QStringList { "StopAutomationMailbox" });
    EXPECT_FALSE(form.isVisible());
}

} // namespace
