// The user dialog's limited-use box against simulated extended panels behind a converter on loopback
// TCP, with the main window's message pump and every timer on the test clock: the request of one card's
// state and its report, the send to each panel awaiting its acknowledgement, and the value an end date
// gives, counted in calendar days in the clock's zone.
#include "cards/LimitedUse.h"
#include "cards/CardLineFixture.h"
#include "cards/UserDetail.h"
#include "data/DownloadSites.h"
#include "sim/ReaderLimitedUse.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

using namespace downloadsites;
namespace MessageType = comm::MessageType;

namespace {

// Drives the user detail dialog for card 300 on "Main" against three simulated readers. Two have a
// panel serial; "Reader" has none.
class LimitedUseLine : public CardLineFixture {
protected:
    LimitedUseLine()
    {
        line.gatewayType = 1;
        line.AnswerFrom(panels);
        host.runState = &main; // the pump and the dialog share their flags
        main.UserPriv = PrivFull;
        main.DatabaseFolder = folder.path() + '/';
    }

    void SetUpSite() override
    {
        AddLocation(db(), "Main");
        // Model 4 at node 6 and model 6 at node 8, both with a panel serial. These are the ones
        // that take limited-use traffic.
        AddPanel("Panel", 6, 4, "P1");
        AddPanel("Rear", 8, 6, "P2"); // after "Panel" in the readers' name order
        AddPanel("Reader", 9, 3, ""); // no limited use
        AddRow(db(), "CARDUS2.DBF", { { "LOCATION", "Main" }, { "USERNUM", 300 }, { "LASTNAME", "Hill" } });
        dm->AplCrdUsr.Open();
        // The card list is positioned on card 300, so the dialog loads that holder.
        ASSERT_TRUE(dm->AplCrdUsr.Locate("USERNUM", { 300 }));
    }

    // The dialog goes before the fixture's teardown, which owns the line and the database it uses.
    void TearDown() override
    {
        dialog.reset();
        CardLineFixture::TearDown();
    }

    // A connected reader row on the test line, at revision 314, with an optional panel serial. Its
    // node is registered with the simulator.
    void AddPanel(const QString& name, int node, int model, const QString& panel)
    {
        AddRow(db(), "READERS.DBF",
            { { "LOCATION", "Main" }, { "READER_ID", name }, { "NODE_ID", node }, { "GROUP_ID", "North" },
                { "COM_HANDEL", line.handle }, { "COMM_OK", true }, { "RDR_TYPE", model }, { "SW_REV", 314 },
                { "PANEL_SN", panel } });
        panels.AddReader(std::uint8_t(node));
    }

    // cards->UserDetail points at the dialog so card status and limited-use replies from the line
    // reach it. Showing it loads the card and sends a silent status request.
    void OpenDialog()
    {
        dialog = std::make_unique<TfrmUserDetail>(*cards, host);
        dialog->Location = "Main";
        cards->UserDetail = dialog.get();
        dialog->show();
    }

    std::vector<sim::Bytes> Sent(std::uint8_t type) { return line.Sent(type); }

    // A missing control fails the test here, but the null pointer is still returned to the caller.
    template <typename T> T* Control(const char* name)
    {
        T* control = dialog->findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }

    sim::ReaderLimitedUse panels;
    std::unique_ptr<TfrmUserDetail> dialog;
};

TEST_F(LimitedUseLine, RefreshAsksTheFirstPanelForTheOneCardAndShowsTheReportedTypeAndValue)
{
    struct Case {
        int type, value;
        const char* shownType;
        const char* shownValue;
    };
    // Reported type and value against what the dialog should show. For types 0 to 3 the text is
    // one less than the value. For Counter it is 501 minus the value, with 0 shown as ">500".
    // Types 5 and 7 show "None" with no value.
    const Case cases[] = {
        { 0, 1, "Days", "0" },
        { 1, 20, "Days After Use", "19" },
        { 2, 300, "Weeks", "299" },
        { 3, 257, "Uses", "256" }, // bit 8 of the value in the high byte
        { 4, 0, "Counter", ">500" },
        { 4, 1, "Counter", "500" },
        { 4, 480, "Counter", "21" },
        { 5, 0, "None", "" },
        { 7, 12, "None", "" },
    };
    OpenDialog();
    StepUntil([&] { return !DialogReplies.IsOpen(ReplyDialog::CardStatus); }); // the silent request when the number loaded
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.value);
        // Sets what panel 6 reports for card 300 before the refresh asks.
        panels.SetEntry(6, 300, c.type, c.value);
        const std::size_t requestsBefore = Sent(MessageType::RequestCardStatus).size();
        // Clicking Refresh opens the card-status wait at once. The loop then pumps until the
        // report has closed it.
        Control<QPushButton>("btnRefresh")->click();
        EXPECT_TRUE(DialogReplies.IsOpen(ReplyDialog::CardStatus));
        StepUntil([&] { return !DialogReplies.IsOpen(ReplyDialog::CardStatus); });

        const std::vector<sim::Bytes> requests = Sent(MessageType::RequestCardStatus);
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        const sim::Bytes& request = requests.back();
        // Byte 0 is the node addressed. "Panel" (node 6) sorts before "Rear", so it is asked.
        EXPECT_EQ(request[0], 6); // the first panel
        // 300 is 0x012C, so the card number appears high byte first, twice.
        EXPECT_EQ(std::vector<std::uint8_t>(request.begin() + 6, request.begin() + 10),
            (std::vector<std::uint8_t> { 0x01, 0x2C, 0x01, 0x2C }));
        EXPECT_EQ(Control<QComboBox>("cmbLimUseType")->currentText(), c.shownType);
        EXPECT_EQ(Control<QLineEdit>("edtLimUseValue")->text(), c.shownValue);
        // The end-date editor is shown only for the day and week types, 0 to 2.
        EXPECT_EQ(Control<QDateEdit>("dtLimUseDate")->isVisibleTo(dialog.get()), c.type <= 2);
    }
    // Both report blocks were acknowledged, to the panel that sent them.
    StepUntil([] { return false; }, 300); // the last acknowledgement leaves the queue
    for (const sim::Bytes& ack : Sent(MessageType::Ack))
        EXPECT_EQ(ack[0], 6);
    // Two acknowledgements per report: one report per case, plus the silent request made when the
    // dialog opened.
    EXPECT_EQ(Sent(MessageType::Ack).size(), 2 * (std::size(cases) + 1));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LimitedUseLine, SendReachesEveryPanelEachAfterItsAckAndLeavesASilentOneAfterThreeSeconds)
{
    OpenDialog();
    StepUntil([&] { return !DialogReplies.IsOpen(ReplyDialog::CardStatus); });
    Control<QComboBox>("cmbLimUseType")->setCurrentIndex(int(LimitedUseType::Uses));
    Control<QLineEdit>("edtLimUseValue")->setText("42");

    // Elapsed test-clock time brackets the send. Answered sends must finish well within a second.
    std::int64_t start = clock->Elapsed();
    Control<QPushButton>("btnSend")->click();
    // Both panels acknowledged, so the send never waited out its timeout.
    EXPECT_LT(clock->Elapsed() - start, 1000);
    EXPECT_EQ(panels.Entry(6, 300), (std::pair { 3, 42 }));
    EXPECT_EQ(panels.Entry(8, 300), (std::pair { 3, 42 }));
    // One program message per panel with a serial, sent to node 6 and then node 8. "Reader" gets
    // none.
    std::vector<sim::Bytes> sends = Sent(MessageType::ProgramLimitedUse);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0][0], 6);
    EXPECT_EQ(sends[1][0], 8);
    // The report asked afterwards shows what the first panel stored.
    StepUntil([&] { return !DialogReplies.IsOpen(ReplyDialog::CardStatus); });
    // The value 42 sent is shown as 41, by the one-less rule of the refresh cases.
    EXPECT_EQ(Control<QLineEdit>("edtLimUseValue")->text(), "41");

    // With panel 6 silent, the send waits kLimitedUseAckMs for it and then moves on.
    panels.SetSilent(6, true);
    Control<QLineEdit>("edtLimUseValue")->setText("7");
    start = clock->Elapsed();
    Control<QPushButton>("btnSend")->click();
    const std::int64_t waited = clock->Elapsed() - start;
    // The wait lasts at least the acknowledgement timeout and under a second more.
    EXPECT_GE(waited, TfrmUserDetail::kLimitedUseAckMs);
    EXPECT_LT(waited, TfrmUserDetail::kLimitedUseAckMs + 1000);
    EXPECT_EQ(panels.Entry(6, 300), (std::pair { 3, 42 }));
    EXPECT_EQ(panels.Entry(8, 300), (std::pair { 3, 7 })); // the next panel was still served
    EXPECT_FALSE(DialogReplies.IsOpen(ReplyDialog::LimitedUse));
    EXPECT_TRUE(boxes.Shown().empty());
}

// With every reader marked disconnected, Refresh and Send each show their own message. Refresh
// with an empty card number reports the card instead. Nothing goes out on the line.
TEST_F(LimitedUseLine, WithoutExtendedPanelsTheRequestAndSendSayThereIsNone)
{
    int rows = 0;
    // Clears COMM_OK everywhere, including both panels.
    ASSERT_TRUE(dm->ExecSql("test", "UPDATE [READERS.DBF] SET COMM_OK = False;", {}, rows));
    OpenDialog();
    Control<QPushButton>("btnRefresh")->click();
    Control<QPushButton>("btnSend")->click();
    // Emptying the card number makes the next Refresh fail on the number instead of on the
    // devices.
    Control<QLineEdit>("edtCardNum")->setText("");
    Control<QPushButton>("btnRefresh")->click();
    EXPECT_EQ(boxes.Texts(),
        (QStringList { "No available connected devices to refresh from.",
            "No available connected devices to send to.", "Invalid Card Number" }));
    EXPECT_TRUE(Sent(MessageType::RequestCardStatus).empty());
}

// Choosing a type and then a date fills the value field from the date, counted from today on the
// test clock.
TEST_F(LimitedUseLine, AnEndDateSetsTheValueForTheChosenType)
{
    OpenDialog();
    const QDate today = vcl::Now().date();
    // Weeks 13 days ahead gives 2. Days 4000 ahead is capped at 500. DaysAfterUse for yesterday
    // gives 0. Days two ahead gives 3, as today counts as 1.
    const std::tuple<LimitedUseType, QDate, const char*> cases[]
        = { { LimitedUseType::Weeks, today.addDays(13), "2" },
              { LimitedUseType::Days, today.addDays(4000), "500" },
              { LimitedUseType::DaysAfterUse, today.addDays(-1), "0" },
              { LimitedUseType::Days, today.addDays(2), "3" } };
    for (const auto& [type, date, value] : cases) {
        SCOPED_TRACE(value);
        Control<QComboBox>("cmbLimUseType")->setCurrentIndex(int(type));
        Control<QDateEdit>("dtLimUseDate")->setDate(date);
        EXPECT_EQ(Control<QLineEdit>("edtLimUseValue")->text(), value);
    }
}

// Today is the test clock's date in the zone it was started in; the value counts calendar days.
TEST(LimitedUseDates, ValuesCountCalendarDaysFromTodayInTheClocksZone)
{
    struct Case {
        const char* name;
        QDateTime now;
        QDate date;
        LimitedUseType type;
        int value;
    };
    const QTimeZone amsterdam("Europe/Amsterdam");
    const QTimeZone newYork("America/New_York");
    const QTimeZone kiritimati("Pacific/Kiritimati");
    // Days count today as 1, so yesterday gives 0 and the day after tomorrow 3. The cases cross a
    // new year, daylight changes in Amsterdam and New York, and a zone ahead of UTC. None may add
    // or drop a day for the hour gained or lost.
    const Case cases[] = {
        { "Yesterday", QDateTime(QDate(2026, 6, 10), QTime(12, 0), amsterdam), QDate(2026, 6, 9),
            LimitedUseType::Days, 0 },
        { "Today", QDateTime(QDate(2026, 6, 10), QTime(12, 0), amsterdam), QDate(2026, 6, 10),
            LimitedUseType::Days, 1 },
        { "ThirteenDaysWeeks", QDateTime(QDate(2026, 6, 10), QTime(12, 0), amsterdam), QDate(2026, 6, 23),
            LimitedUseType::Weeks, 2 },
        { "FarAheadCapped", QDateTime(QDate(2026, 6, 10), QTime(12, 0), amsterdam), QDate(2037, 6, 10),
            LimitedUseType::Days, 500 },
        { "OverNewYearLateEvening", QDateTime(QDate(2026, 12, 31), QTime(23, 59), amsterdam),
            QDate(2027, 1, 1), LimitedUseType::Days, 2 },
        { "OverNewYearWeeks", QDateTime(QDate(2026, 12, 25), QTime(0, 1), amsterdam), QDate(2027, 1, 8),
            LimitedUseType::DaysAfterUse, 2 },
        { "OverSpringForward", QDateTime(QDate(2026, 3, 28), QTime(23, 30), amsterdam), QDate(2026, 3, 30),
            LimitedUseType::Days, 3 },
        { "OverAutumnBack", QDateTime(QDate(2026, 10, 24), QTime(23, 30), amsterdam), QDate(2026, 10, 31),
            LimitedUseType::Weeks, 1 },
        { "SpringForwardNewYork", QDateTime(QDate(2026, 3, 7), QTime(23, 45), newYork), QDate(2026, 3, 9),
            LimitedUseType::Days, 3 },
        // Already New Year's Day where the clock runs, while it is still the old year in UTC.
        { "AheadOfUtc", QDateTime(QDate(2027, 1, 1), QTime(10, 0), kiritimati), QDate(2026, 12, 31),
            LimitedUseType::Days, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stays in force while it lives, so vcl::Now() in this iteration reads c.now.
        vcl::TestClock clock(c.now);
        // For "AheadOfUtc", 1 January 10:00 at UTC+14 is still 31 December in UTC. Because the
        // value is 0 and not 1, today is the zone's local date.
        EXPECT_EQ(LimitedUseValueForDate(vcl::Now().date(), c.date, c.type), c.value);
    }
}

} // namespace
