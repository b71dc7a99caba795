// The transaction store behind the real message pump and engine, on a real database in a temporary
// folder: what is stored from reports and live events, what is acknowledged, and what a resend, a
// refused record, a failed store or a store ended at its commit leaves behind.
#include "eventlog/MariaDbTransactionFeed.h"
#include "eventlog/TransactionFeed.h"
#include "eventlog/TransactionForm.h"
#include "services/VideoEventLinks.h"

#include "PanelRecord.h"
#include "TransSiteRows.h"
#include "TransStoreFixture.h"

#include "comm/NetMessage.h"
#include "data/DataModule.h"
#include "services/ProgramClock.h"
#include "services/SiteTreeNodes.h"
#include "support/ActivityLog.h"
#include "support/MariaDbServer.h"
#include "support/QtPrinters.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

using namespace pumptest;

namespace {

// Drives the transaction store through the real message pump and engine, on a real database in a
// temporary folder, and checks what it stores, acknowledges and hands on. Helpers build
// transaction reports and live events byte by byte; the fixture sets up one location, a fixed
// clock, one reader and one cardholder, then builds the store. Deliver feeds one message to a
// line, runs the pump once and returns what was queued back on that line, so each test reads
// stored rows and acknowledgements side by side. Commit hooks let tests fail or end the store at
// chosen seams, and later tests route stored rows into the cloud, a feed, video lines and a
// MariaDB server.
constexpr char Location[] = "Main";

// A report's check word is its CRC, filled in when it is sent.
Bytes Report(int node, const std::vector<Bytes>& records, bool final = true)
{
    // Byte 2 packs the record count above the final-report flag: three records, not final, give 3
    // << 2 | 0 = 0x0C. Sixty-three records is the most the byte holds: 63 << 2 | 1 = 253.
    Bytes m { comm::PcNode, static_cast<std::uint8_t>(node),
        static_cast<std::uint8_t>(records.size() << 2 | (final ? 1 : 0)), MessageType::TransactionReport };
    // Records are appended back to back in the given order.
    for (const Bytes& r : records)
        m.insert(m.end(), r.begin(), r.end());
    // Two zero bytes are reserved at the end for the CRC, which is written into them when the
    // report is sent.
    m.resize(m.size() + 2);
    return m;
}

// Takes the message by value, so the caller's copy keeps its zeroed check bytes.
std::uint16_t CheckWord(Bytes message)
{
    // Writes the CRC into the message's last two bytes, the ones Report reserved.
    comm::AppendCrc16(message.data(), message.size());
    // The high byte is the second-to-last byte, matching the order AppendCrc16 writes them in.
    return static_cast<std::uint16_t>(message[message.size() - 2] << 8 | message.back());
}

// A live event is a fixed 32-byte message: header, a zero-padded reader name and then the record.
Bytes LiveEvent(int node, int sequence, const Bytes& record, const char* name = "Front Door")
{
    Bytes m(32, 0);
    // Byte 2 is the sequence byte the store uses, with the record, to tell a resent event from a
    // new one.
    m[0] = comm::PcNode, m[1] = static_cast<std::uint8_t>(node), m[2] = static_cast<std::uint8_t>(sequence);
    m[3] = MessageType::RealTimeTransaction;
    // At most 20 name characters are copied, into bytes 4 to 23; shorter names leave the rest
    // zero.
    for (int i = 0; name[i] && i < 20; ++i)
        m[4 + i] = static_cast<std::uint8_t>(name[i]);
    // The record starts at byte 24, right after the name field.
    std::copy(record.begin(), record.end(), m.begin() + 24);
    return m;
}

// Each test gets a fresh database folder from TransStoreFixture, and this fixture fills it with
// the rows every test needs.
class TransIntakeTest : public TransStoreFixture {
protected:
    TransIntakeTest()
    {
        // The tree item named after the location is set as the connected location, and reader and
        // cardholder rows all carry the same location name.
        location.setText(0, Location);
        ConnectedLocationNode = &location;
        // ClockSecond is 42 because live-event rows take their seconds from the program clock: a
        // record at 08:15 is stored as 08:15:42, while report rows keep :00.
        clock.ClockYear = 2026, clock.ClockMonth = 3, clock.ClockDay = 10, clock.ClockSecond = 42;
        Neighbours.ProgramClock = &clock;
        MakeStore();
        // Front Door is node 5 on the north line with reader type 1. Most tests send as this node.
        AddReader("Front Door", 5, north, 1);
        AddCardHolder(100, "Smith", "Ann", "Staff");
        // Node 5 on the north line is logged in before any test delivers to it.
        LogIn(north, 5);
        // Network messages are shown so failing expectations can print them and tests can search
        // them for feed errors.
        form.ShowNetMessages = true;
    }
    ~TransIntakeTest() override
    {
        // The store is released while the location node is still set, and only then is the pointer
        // cleared.
        store.reset();
        ConnectedLocationNode = nullptr;
    }

    // Builds a new store on the same form and database. Tests call it again to model a restart
    // after the old store has ended.
    void MakeStore()
    {
        // Assigning to the unique_ptr destroys the previous store only after the new one exists.
        store = std::make_unique<TfrmTransDb>(form);
        // The beep is replaced by a counter so tests can check which events would sound.
        store->Beep = [this] { ++beeps; };
        // The pump's replies go to the current store, so after a restart it is the new store that
        // answers.
        Neighbours.TransactionReplies = store.get();
    }

    void AddReader(const QString& name, int node, int port, int type, const QString& serial = {},
        const QString& panel = {}, int number = 0)
    {
        // COM_HANDEL holds the line handle the reader is on. SERIAL_NUM, PANEL_SN and RDR_NUM are
        // filled only for panels that carry several doors or readers.
        downloadsites::AddRow(DM->TalvexConnection, "READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Location }, { "GROUP_ID", "North" },
                { "COM_HANDEL", port }, { "RDR_TYPE", type }, { "SERIAL_NUM", serial }, { "PANEL_SN", panel },
                { "RDR_NUM", number } });
    }

    void AddCardHolder(int card, const QString& last, const QString& first, const QString& group)
    {
        AddCardHolderRow(DM->TalvexConnection, card, last, first, Location, group);
    }

    // "reader|node|date|hh:mm:ss|type|card|names|category|text" of every row, in order of storing.
    QStringList Rows()
    {
        // Reads the table straight from the database rather than through the store, so only
        // committed rows count.
        QStringList rows;
        ads::TAdsTable trans(DM->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        for (trans.First(); !trans.Eof(); trans.Next()) {
            // Text fields are trimmed, so blank names show as an empty string, as in ",".
            auto f = [&](const char* name) { return trans.FieldByName(name).AsString().trimmed(); };
            // Time is rebuilt from separate HOUR, MINUTE and SECOND fields with zero padding, so
            // hour 8 minute 15 second 42 reads "08:15:42".
            rows << QStringList { f("READER_ID"), f("NODE_ID"),
                trans.FieldByName("TRANSDATE").AsDate().toString(Qt::ISODate),
                QString::asprintf("%02d:%02d:%02d", int(trans.FieldByName("HOUR").AsInteger()),
                    int(trans.FieldByName("MINUTE").AsInteger()),
                    int(trans.FieldByName("SECOND").AsInteger())),
                f("TRANS_TYPE"), f("USER_ID"), f("LASTNAME") + "," + f("FIRSTNAME"), f("TRANS_CAT"),
                f("STR_TRANS") }
                        .join('|');
        }
        return rows;
    }

    QString InOut(int card)
    {
        // USER_6 holds the in/out word and USER_5 the time, as the expectations compare them. When
        // no in/out update was written, both are empty and the result is a single space.
        ads::TAdsTable users(DM->TalvexConnection, "CARDUS2.DBF");
        users.Open();
        // The result of Locate is not checked; the tests only look up cards that exist.
        users.Locate("USERNUM", { card });
        return users.FieldByName("USER_6").AsString().trimmed() + " "
            + users.FieldByName("USER_5").AsString().trimmed();
    }

    // The panel sends the message, the pump runs once; what it acknowledged.
    std::vector<Bytes> Deliver(const Bytes& message, comm::PortHandle line = 0)
    {
        // A line of 0 means the north line, where the fixture's reader sits.
        line = line ? line : north;
        Receive(line, message);
        // One tick is enough for the pump to pass the message to the store and for the store to
        // queue its acknowledgement.
        Tick();
        // Returns the messages queued for sending on that line, which in these tests are
        // acknowledgements; an empty vector means nothing was acknowledged.
        return Queued(line);
    }

    QString NetMessages() const { return form.RawDataMemo->toPlainText(); }

    QTreeWidgetItem location;
    TProgramClockFields clock;
    int beeps = 0;
};

// The expected rows show these as day 9 of month 3 with hour, minute, type and card. Entry is card
// 100 at 08:15 type 0, Exit is card 100 at 17:02 type 12, and Unknown is card 555 at 08:16 type 7,
// a card with no holder row.
const Bytes Entry = PanelRecord(9, 3, 8, 15, 0, 100);
const Bytes Exit = PanelRecord(9, 3, 17, 2, 12, 100);
const Bytes Unknown = PanelRecord(9, 3, 8, 16, 7, 555);

} // namespace

TEST_F(TransIntakeTest, AReportIsStoredOnceAndAcknowledgedEachTime)
{
    // The store takes reports only while the form expects them and some are still pending.
    form.TransReportsExpected = true;
    form.PendingTransReports = 3;
    // The third record, with day 0, is not among the stored rows.
    const Bytes report = Report(5, { Entry, Unknown, PanelRecord(0, 3, 1, 1, 0, 1) }, false);
    EXPECT_EQ(Deliver(report), std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    const QStringList stored {
        "Front Door|5|2026-03-09|08:15:00|0|100|Smith,Ann|0|Valid Entry",
        "Front Door|5|2026-03-09|08:16:00|7|555|,|1|Invalid ID",
    };
    EXPECT_EQ(Rows(), stored) << NetMessages().toStdString();
    // Storing the entry also writes the cardholder's in/out word and time.
    EXPECT_EQ(InOut(100), LoadLangString(282) + " 08:15:00");

    // The same report again (its Ack was lost): acknowledged, nothing stored twice.
    EXPECT_EQ(Deliver(report), std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    EXPECT_EQ(Rows(), stored);

    // Another report with the same check word is stored.
    Bytes other;
    // Searches up to 65536 card numbers for a different report whose CRC equals the first one, to
    // show duplicates are not judged by the check word alone.
    for (int card = 0; card < 0x10000; ++card) {
        other = Report(5, { Exit, PanelRecord(9, 3, 17, 3, 7, card) }, false);
        if (CheckWord(other) == CheckWord(report))
            break;
    }
    ASSERT_EQ(CheckWord(other), CheckWord(report));
    EXPECT_EQ(Deliver(other), std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    // Two rows from the first report plus Exit and the found record give four.
    EXPECT_EQ(Rows().size(), 4);
    EXPECT_EQ(InOut(100), LoadLangString(283) + " 17:02:00");
    // KnownRecordCount and DownloadedTransCount both count only rows actually stored, not the
    // resent report.
    EXPECT_EQ(store->KnownRecordCount, 4);
    EXPECT_EQ(form.DownloadedTransCount, 4);
}

TEST_F(TransIntakeTest, APanelsWindowShowsItsStoredEventsWhichAreStoredToo)
{
    int shown = 0;
    // Stands in for running the panel window; the whole exchange with the open window happens
    // inside this callback.
    store->ExecLiveWindow = [&](TTransactionForm& window) {
        ++shown;
        EXPECT_TRUE(form.PanelTransViewOn);
        EXPECT_EQ(store->LiveWindow, &window);
        EXPECT_EQ(window.PanelKind, 1);
        EXPECT_TRUE(window.ViewAll());
        EXPECT_EQ(window.Node(), 5);
        window.FormShow();
        // The report arrives while the window is open, so the window collects its records, and the
        // rows are stored as well.
        EXPECT_EQ(Deliver(Report(5, { Entry, Exit }, true)),
            std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
        window.ClockTimerTimer(); // the window shows what it collected at its next second
        EXPECT_EQ(window.LineCount(), 2);
    };
    // The last argument asks to view all, which the window reports through ViewAll.
    store->ShowPanelTransactions(north, 5, 1, true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Rows().size(), 2);
    // Once the window returns, the view flag is off and the store no longer points at the window.
    EXPECT_FALSE(form.PanelTransViewOn);
    EXPECT_EQ(store->LiveWindow, nullptr);
}

TEST_F(TransIntakeTest, TheSameReportFromAnotherReaderIsItsOwn)
{
    AddReader("Back Door", 6, north, 1);
    form.TransReportsExpected = true;
    form.PendingTransReports = 2;
    Deliver(Report(5, { Entry }));
    // The same bytes from node 6 come from a different reader, so nothing is discarded as a
    // resend.
    Deliver(Report(6, { Entry }));
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(TransIntakeTest, LiveEventsAreJudgedBySequenceAndRecordPerReader)
{
    // The extra node on the north line and node 5 on the south line are logged in, as node 5 on
    // north is by the fixture.
    LogIn(north, 6);
    LogIn(south, 5);
    AddReader("South Door", 5, south, 1);
    const Bytes ack = AckBytes(5, MessageType::RealTimeTransaction);

    EXPECT_EQ(Deliver(LiveEvent(5, 1, Entry)), std::vector<Bytes> { ack });
    // Sent again: acknowledged, not stored again.
    EXPECT_EQ(Deliver(LiveEvent(5, 1, Entry)), std::vector<Bytes> { ack });
    // Same sequence byte, another record; the same event from another node and another line.
    Deliver(LiveEvent(5, 1, Exit));
    Deliver(LiveEvent(6, 1, Exit, "Back Door"));
    Deliver(LiveEvent(5, 1, Exit, "South Door"), south);
    // Stored: Entry once, then Exit from node 5, from node 6 and from node 5 on the south line;
    // the resend adds nothing.
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    // Live events carry the clock's seconds.
    EXPECT_EQ(rows[0], "Front Door|5|2026-03-09|08:15:42|0|100|Smith,Ann|0|Valid Entry");
    EXPECT_EQ(rows[3], "South Door|5|2026-03-09|17:02:42|12|100|Smith,Ann|0|Valid Exit");
    EXPECT_EQ(store->KnownRecordCount, 4);
}

TEST_F(TransIntakeTest, AFloodOfLiveEventsIsStoredOnceAndEveryEventAcknowledgedOnTheWire)
{
    // A reader sends 1,000 events while the line never falls quiet, so no Ack can leave meanwhile: far
    // more Acks than the transmit ring holds.
    constexpr int Events = 1000;
    // Twenty batches of fifty messages, with one pump tick per batch.
    for (int first = 0; first < Events; first += 50) {
        // The sequence byte wraps every 256 events, so records must differ too: i = 75 gives
        // sequence 75, hour 9, minute 15.
        for (int i = first; i < first + 50; ++i)
            Receive(north, LiveEvent(5, i % 256, PanelRecord(9, 3, 8 + i / 60 % 12, i % 60, 13, 100)));
        Tick();
    }
    EXPECT_EQ(Rows().size(), Events);

    // The line falls quiet: every Ack reaches the panel, decoded by the panel's own framing.
    engine.TimingThread().ClearActivity(north);
    // Runs the host at most 20000 ticks, stopping as soon as the north transmit queue is empty.
    for (int tick = 0; tick < 20 * Events && !engine.txQueEmpty(north); ++tick)
        host.Tick();
    EXPECT_TRUE(engine.txQueEmpty(north));
    sim::PanelBus panel;
    // Everything written to the north port is decoded by a simulated panel bus rather than by
    // inspecting the queue.
    const std::vector<std::uint8_t> wire = Port(north).TakeWritten();
    panel.Feed(wire.data(), wire.size(), sim::Clock::now());
    const Bytes ack = AckBytes(5, MessageType::RealTimeTransaction);
    // Received messages come without the frame preamble, so the expected Ack is compared without
    // it.
    const Bytes ackMessage(ack.begin() + comm::FramePreambleLength, ack.end());
    int acks = 0;
    for (const sim::ReceivedMessage& received : panel.Received())
        acks += received.crcOk && received.bytes == ackMessage;
    EXPECT_EQ(acks, Events);
}

TEST_F(TransIntakeTest, RefusedAndAdjustedRecordsAreAcknowledgedAndLoggedRaw)
{
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    // Type 70 with card 0 is refused: it produces no row, only a logged raw copy.
    const Bytes pcOwn = PanelRecord(9, 3, 8, 0, 70, 0);
    // Hour 25 is adjusted and stored as 00:07:00, as the expected row shows.
    const Bytes lateHour = PanelRecord(9, 3, 25, 7, 13, 100);
    Deliver(Report(5, { pcOwn, lateHour }));
    EXPECT_EQ(Rows(), QStringList { "Front Door|5|2026-03-09|00:07:00|13|100|Smith,Ann|0|Valid Access" });
    const QStringList log = LoggedActions(DM->TalvexConnection);
    // The log names the reader, then holds one raw entry for each of the two records.
    EXPECT_TRUE(log.contains(LoadLangString(280) + "Front Door"));
    EXPECT_TRUE(log.contains(LoadLangString(4202) + "09 68 00 46 00 00"));
    EXPECT_TRUE(log.contains(LoadLangString(4202) + "09 79 07 0d 00 64"));

    // A live event that cannot be stored is acknowledged, so the reader does not send it forever.
    EXPECT_EQ(Deliver(LiveEvent(5, 9, PanelRecord(30, 2, 1, 1, 0, 100))),
        std::vector<Bytes> { AckBytes(5, MessageType::RealTimeTransaction) });
    EXPECT_EQ(Rows().size(), 1);
}

TEST_F(TransIntakeTest, ARecordOfANodeWithoutReaderRowIsKeptUnderItsNode)
{
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    // Node 17 has no reader row, so the row keeps an empty reader name under node 17 and a warning
    // is added.
    Deliver(Report(17, { Entry }));
    EXPECT_EQ(Rows(), QStringList { "|17|2026-03-09|08:15:00|0|100|Smith,Ann|0|Valid Entry" });
    EXPECT_EQ(form.WarningList[0], LoadLangString(4203));
}

TEST_F(TransIntakeTest, PanelsWithSeveralDoorsOrReaders)
{
    // A QV-LPX: both doors by the serial number's prefix; a record with top bits 01 is the second door's.
    AddReader("Lpx Door 1", 20, north, 3, "1234-1", {}, 0);
    AddReader("Lpx Door 2", 21, north, 3, "1234-2", {}, 1);
    AddReader("Other Lpx", 22, north, 3, "9999-1", {}, 0);
    // A multi-reader panel: reader numbers 0 and 3; a record of reader 5, which has no row, stays with the
    // reader that sent the report.
    AddReader("Keld 0", 30, north, 6, {}, "K77", 0);
    AddReader("Keld 3", 31, north, 6, {}, "K77", 3);
    form.TransReportsExpected = true;
    form.PendingTransReports = 2;
    // Setting bit 0x40 in the first record byte gives the top bits 01, which mark the second door.
    Bytes secondDoor = Entry;
    secondDoor[0] |= 0x40;
    // Sent by node 21, yet a record without the bit is stored under Lpx Door 1, node 20.
    Deliver(Report(21, { Entry, secondDoor, PanelRecord(9, 3, 9, 0, 75, 0) }));
    // Records with reader numbers 3, 5 and 20, and a type 32 record, from node 30. Of these four,
    // three appear in the expected rows.
    Deliver(Report(30,
        { PanelRecord(9, 3, 8, 15, 0, 100, 3), PanelRecord(9, 3, 8, 15, 0, 100, 5),
            PanelRecord(9, 3, 8, 15, 0, 100, 20), PanelRecord(9, 3, 9, 0, 32, 0x00E0, 0) },
        0x4445));
    QStringList readers;
    for (const QString& row : Rows())
        readers << row.section('|', 0, 1);
    EXPECT_EQ(readers,
        (QStringList {
            "Lpx Door 1|20", "Lpx Door 2|21", "Lpx Door 1|20", "Keld 3|31", "Keld 0|30", "QV-KELD: K77|30" }));
    // The panel-level row is named after the panel's serial number and ends with a text built from
    // the location.
    EXPECT_TRUE(Rows().last().endsWith(LoadLangString(1032) + ", Main"));
}

TEST_F(TransIntakeTest, AFailedStoreIsNotAcknowledged)
{
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    // Every commit throws an engine error, so no store completes.
    store->CommitHook = [](TfrmTransDb::CommitSeam) -> TfrmTransDb::SeamAction {
        throw ads::EAdsDatabaseError(ads::AdsErrorKind::Engine, "disk full");
    };
    // Neither a report nor a live event is acknowledged when its rows could not be committed,
    // which leaves the panel to send it again.
    EXPECT_TRUE(Deliver(Report(5, { Entry })).empty());
    EXPECT_TRUE(Deliver(LiveEvent(5, 2, Entry)).empty());
    EXPECT_TRUE(Rows().isEmpty());
    // No in/out update is left behind by the failed store.
    EXPECT_EQ(InOut(100), " ");
    // The report is still expected, so the resend below is taken.
    EXPECT_TRUE(form.TransReportsExpected);

    // Once the database takes it, the panel's resend is stored.
    store->CommitHook = nullptr;
    EXPECT_EQ(
        Deliver(Report(5, { Entry })), std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    EXPECT_EQ(Rows().size(), 1);
}

// While a report is stored the live table's views and automatic calculated fields are off; whatever
// way the store ends, both are back on.
TEST_F(TransIntakeTest, AReportSwitchesTheLiveTableOffOnlyWhileItIsStored)
{
    using Seam = TfrmTransDb::CommitSeam;
    using Action = TfrmTransDb::SeamAction;
    // The shared live table whose state is checked at the commit seam and after each store.
    ads::TAdsTable& trans = DM->ApllTrans;
    struct Case {
        const char* name;
        std::function<Action(Seam)> hook;
        Bytes report;
    };
    // Covers a normal store, a report with only refused records, a store whose commit throws, and
    // a store ended before its commit.
    const Case cases[] = {
        { "stored", [](Seam) { return Action::Continue; }, Report(5, { Entry, Exit }) },
        { "refused only", [](Seam) { return Action::Continue; },
            Report(5, { PanelRecord(9, 3, 8, 1, 70, 0) }) },
        { "failed",
            [](Seam) -> Action { throw ads::EAdsDatabaseError(ads::AdsErrorKind::Engine, "disk full"); },
            Report(5, { PanelRecord(9, 3, 9, 1, 0, 100) }) },
        { "ended", [](Seam seam) { return seam == Seam::BeforeCommit ? Action::EndHere : Action::Continue; },
            Report(5, { PanelRecord(9, 3, 9, 2, 0, 100) }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.TransReportsExpected = true;
        form.PendingTransReports = 1;
        bool offWhileStored = false;
        // Records the table state at every seam the hook is called for and then acts as the case
        // says. The lambda captures the loop's case by reference, which stays valid for this
        // iteration.
        store->CommitHook = [&](Seam seam) {
            offWhileStored = !trans.AutoCalcFields() && trans.ControlsDisabled();
            return c.hook(seam);
        };
        Deliver(c.report);
        // Showing the table was off at some seam also shows the hook ran, which includes the
        // report with only refused records.
        EXPECT_TRUE(offWhileStored);
        EXPECT_TRUE(trans.AutoCalcFields());
        EXPECT_FALSE(trans.ControlsDisabled());
    }
}

// The store ended at each seam of its commit, then a new store on the same database: every event is
// stored once whatever the panel sends again.
TEST_F(TransIntakeTest, EndedAtACommitSeamThenRestarted)
{
    using Seam = TfrmTransDb::CommitSeam;
    using Action = TfrmTransDb::SeamAction;
    struct Case {
        Seam seam;
        Action action;
        bool acked;
        int rowsAfterEnd;
    };
    // Ending before the commit leaves no row and no Ack; ending after the commit leaves the row
    // but no Ack; ending after the Ack leaves both.
    const Case cases[] = {
        { Seam::BeforeCommit, Action::EndHere, false, 0 },
        { Seam::AfterCommit, Action::EndHere, false, 1 },
        { Seam::AfterCommit, Action::EndAfterAck, true, 1 },
    };
    int sequence = 10;
    int rows = 0;
    for (const Case& c : cases) {
        ++sequence;
        // A new record per case, using sequences 11, 12 and 13, so rows from earlier cases cannot
        // be mistaken for resends.
        const Bytes record = PanelRecord(9, 3, 10, sequence, 0, 100);
        store->CommitHook = [&](Seam seam) { return seam == c.seam ? c.action : Action::Continue; };
        // The hook sees the case by reference for this iteration only; the next MakeStore builds a
        // store without the hook.
        EXPECT_EQ(!Deliver(LiveEvent(5, sequence, record)).empty(), c.acked);
        EXPECT_EQ(Rows().size(), rows + c.rowsAfterEnd);
        // Ended: nothing more is taken or acknowledged.
        EXPECT_TRUE(Deliver(LiveEvent(5, sequence + 100, record)).empty());
        EXPECT_TRUE(store->Ended());

        // The new store works on the same database, so it must recognise rows the ended store
        // already committed.
        MakeStore();
        // The reader sends its unacknowledged event again (or, once acknowledged, its next one).
        Deliver(LiveEvent(5, sequence, record));
        Deliver(LiveEvent(5, sequence + 100, record));
        rows += 2;
        EXPECT_EQ(Rows().size(), rows);
    }
}

namespace {

// The cloud as the store sees it: records the transactions and in/out updates it is handed.
struct CloudCopies : RecordingCloud {
    // Counts the transactions handed to the cloud, while calls keeps the order of transactions and
    // in/out updates.
    int transactions = 0;
    void CloudAddTransaction(ads::TAdsDataSet& row) override
    {
        ++transactions;
        calls << QString("Trans %1").arg(row.FieldByName("USER_ID").AsInteger());
    }
    void CloudUpdateUserInOut(
        int card, const QString&, const QString& inOut, const QString&, const QString& time) override
    {
        calls << QString("InOut %1 %2 %3").arg(card).arg(inOut, time);
    }
};

struct FailingFeed : TransactionFeed {
    bool connected = true;
    int appended = 0;
    bool Connected() const override { return connected; }
    // Counts each attempt before it may throw, so the failing append is included in appended.
    void Append(const TransactionFeedRow& row) override
    {
        ++appended;
        // Card 555 is Unknown's card; appending it throws the way a lost server connection would.
        if (row.UserId == 555)
            throw std::runtime_error("server gone away");
    }
    // Called when the store gives up on the feed; the test then expects no further appends.
    void MarkDown() override { connected = false; }
};

struct LinesSent : VideoEventLinks {
    QStringList lines;
    bool SendEventLine(const QString& location, const QString& reader, const QByteArray& line) override
    {
        lines << location + "|" + reader + "|" + QString::fromLocal8Bit(line);
        // Reports every line as sent.
        return true;
    }
};

} // namespace

TEST_F(TransIntakeTest, EveryRecordOfALongReportIsStored)
{
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    std::vector<Bytes> records;
    // Sixty-three records, the most the count byte holds, each with its own day, minute and card
    // so none is taken for a duplicate.
    for (int i = 0; i < 63; ++i)
        records.push_back(PanelRecord(1 + i % 28, 3, 6, i % 60, 13, 1000 + i));
    EXPECT_EQ(
        Deliver(Report(5, records)), std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    EXPECT_EQ(Rows().size(), 63);
}

TEST_F(TransIntakeTest, CloudFeedAndVideoLineFollowTheCommit)
{
    CloudCopies cloud;
    FailingFeed feed;
    LinesSent video;
    Neighbours.Cloud = &cloud;
    Neighbours.VideoLinks = &video;
    // Both flags are set so the store hands each stored row on to the cloud and the feed.
    form.MobileAccessOn = true;
    form.TransWriteOn = true;
    store->Feed = &feed;

    Deliver(LiveEvent(5, 1, Entry));
    // Unknown's card 555 makes the feed throw.
    Deliver(LiveEvent(5, 2, Unknown)); // the feed fails on this one
    Deliver(LiveEvent(5, 3, Exit));

    // Every row is stored, unsent: the mirror marks INCLOUD once the cloud took a row.
    ads::TAdsTable trans(DM->TalvexConnection, "QVTRANS.DBF");
    trans.Open();
    QList<bool> inCloud;
    for (trans.First(); !trans.Eof(); trans.Next())
        inCloud << trans.FieldByName("INCLOUD").AsBool();
    // The recording cloud does not mark rows as taken, so all three stay unmarked.
    EXPECT_EQ(inCloud, (QList<bool> { false, false, false }));
    EXPECT_EQ(cloud.transactions, 3);
    // Each event's in/out update goes before its transaction.
    const QString in = "InOut 100 " + LoadLangString(282), out = "InOut 100 " + LoadLangString(283);
    // Card 555 has no cardholder row, so no in/out update is sent for it, only its transaction.
    EXPECT_EQ(cloud.calls,
        (QStringList { in + " 08:15:42", "Trans 100", "Trans 555", out + " 17:02:42", "Trans 100" }));
    // The failing feed is taken as down and the intake goes on without it.
    EXPECT_EQ(feed.appended, 2);
    EXPECT_FALSE(feed.connected);
    EXPECT_TRUE(NetMessages().contains("Transaction feed stopped: server gone away"));

    // The video line formats the date with the default locale's short format, so the expectation
    // builds it the same way.
    const QString date = QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat);
    ASSERT_EQ(video.lines.size(), 3);
    EXPECT_EQ(video.lines[0],
        "Main|Front Door|TRANS: " + date + " 08:15 - Valid Entry - 100 - Smith, Ann - Front Door/Main\r\n");
    EXPECT_EQ(
        video.lines[1], "Main|Front Door|TRANS: " + date + " 08:16 - Invalid ID - 555 - Front Door/Main\r\n");
    // A violation beeps; a valid use does not.
    EXPECT_EQ(beeps, 1);

    // A stored report keeps that order record by record.
    cloud.calls.clear();
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    Deliver(Report(5, { Entry, Unknown, Exit }));
    EXPECT_EQ(cloud.calls,
        (QStringList { in + " 08:15:00", "Trans 100", "Trans 555", out + " 17:02:00", "Trans 100" }));
}

namespace {

// The feed's database on the test's own MariaDB server, its user with a password of its own that
// only the option file in the test's folder holds.
class MariaDbFeedTest : public TransIntakeTest {
protected:
    // Each test builds the feed's database and table afresh and creates a user that may only
    // insert into that table.
    void SetUp() override
    {
        // Without a reachable server the test is skipped rather than failed.
        if (!server.Available())
            GTEST_SKIP() << server.Reason().toStdString();
        // A random 64-bit number in base 36 serves as this run's password.
        const QString password = QString::number(QRandomGenerator::global()->generate64(), 36);
        server.Run("DROP DATABASE IF EXISTS reader_control; CREATE DATABASE reader_control; "
                   "CREATE TABLE reader_control.reader_halvorine (LOCATION VARCHAR(30), READER_ID VARCHAR(20), "
                   "DATE_TIME DATETIME, TRANS_CAT INT, USER_ID INT, LASTNAME VARCHAR(20), "
                   "FIRSTNAME VARCHAR(20), USRGRP_ID VARCHAR(20), STR_TRANS VARCHAR(40), TRANS_TYPE INT); "
                   "CREATE OR REPLACE USER 'halvorine'@'127.0.0.1' IDENTIFIED BY '"
            + password + "'; GRANT INSERT ON reader_control.reader_halvorine TO 'halvorine'@'127.0.0.1';");
        QFile options(folder.path() + "/feed.cnf");
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        // Only this option file holds the password, under the group the feed reads.
        options.write(("[talvex-feed]\npassword=" + password + "\n").toUtf8());
        options.close();
        // The file is restricted to its owner after writing.
        options.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        endpoint.Host = "127.0.0.1";
        endpoint.Port = static_cast<unsigned>(server.Port());
        // Database and user come from the data module's connection settings, while host, port and
        // option file point at the test's server.
        endpoint.Database = DM->MyTransQuillowCon.DatabaseName;
        endpoint.User = DM->MyTransQuillowCon.Username;
        endpoint.OptionFile = options.fileName();
        // The data module's session is the test form, where the feed's connected state shows.
        dm->Session = &form;
        form.TransWriteOn = true;
    }

    QStringList FeedRows()
    {
        // Each returned line is one row with tab-separated columns, ordered by DATE_TIME; empty
        // lines are dropped.
        return server
            .Query("SELECT LOCATION, READER_ID, DATE_TIME, TRANS_TYPE, STR_TRANS, TRANS_CAT, USER_ID, LASTNAME, "
                   "FIRSTNAME, USRGRP_ID FROM reader_control.reader_halvorine ORDER BY DATE_TIME")
            .split('\n', Qt::SkipEmptyParts);
    }

    MariaDbServer& server = MariaDbServer::Instance();
    TransactionFeedEndpoint endpoint;
};

} // namespace

TEST_F(MariaDbFeedTest, RowsReachTheServerAndTheIntakeOutlivesIt)
{
    MariaDbTransactionFeed feed(DM->MyQuillowTransTbl, endpoint);
    store->Feed = &feed;
    // Opening the transaction tables is what connects the feed.
    store->OpenTransactionTables();
    ASSERT_TRUE(feed.Connected()) << feed.LastError().toStdString();
    EXPECT_TRUE(form.QuillowFeedConnected);

    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    Deliver(Report(5, { Entry, Unknown }));
    Deliver(LiveEvent(5, 1, Exit));
    // The row without a cardholder arrives with empty name and group fields.
    EXPECT_EQ(FeedRows(),
        (QStringList { "Main\tFront Door\t2026-03-09 08:15:00\t0\tValid Entry\t0\t100\tSmith\tAnn\tStaff",
            "Main\tFront Door\t2026-03-09 08:16:00\t7\tInvalid ID\t1\t555\t\t\t",
            "Main\tFront Door\t2026-03-09 17:02:42\t12\tValid Exit\t0\t100\tSmith\tAnn\tStaff" }));

    // The server goes away mid-run: the intake stores and acknowledges on, the feed is down.
    server.Stop();
    const Bytes ack = AckBytes(5, MessageType::RealTimeTransaction);
    for (int sequence = 2; sequence <= 6; ++sequence)
        EXPECT_EQ(Deliver(LiveEvent(5, sequence, PanelRecord(9, 3, 18, sequence, 0, 100))),
            std::vector<Bytes> { ack });
    form.TransReportsExpected = true;
    form.PendingTransReports = 1;
    EXPECT_EQ(Deliver(Report(5, { PanelRecord(9, 3, 19, 0, 12, 100) })),
        std::vector<Bytes> { AckBytes(5, MessageType::TransactionReport) });
    // Three rows from before the stop, five live events and one report are all stored locally.
    EXPECT_EQ(Rows().size(), 3 + 5 + 1);
    EXPECT_FALSE(feed.Connected());
    EXPECT_FALSE(form.QuillowFeedConnected);
    EXPECT_TRUE(NetMessages().contains("Transaction feed stopped:"));

    // Back with the next opening of the transactions (a location connect).
    ASSERT_TRUE(server.Available()) << server.Reason().toStdString();
    // Reopening the transaction tables connects the feed again.
    store->OpenTransactionTables();
    ASSERT_TRUE(feed.Connected()) << feed.LastError().toStdString();
    Deliver(LiveEvent(5, 7, PanelRecord(9, 3, 20, 0, 0, 100)));
    const QStringList rows = FeedRows();
    // The rows stored while the feed was down are not sent later, so one new row makes four.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.last(), "Main\tFront Door\t2026-03-09 20:00:42\t0\tValid Entry\t0\t100\tSmith\tAnn\tStaff");
}

TEST_F(MariaDbFeedTest, AFeedThatCannotConnectStaysDownAndNothingIsLost)
{
    struct Case {
        const char* name;
        QString optionFile;
        QString host;
        const char* reason;
    };
    // An empty option file gives no password, so the server refuses the login.
    const QString noPassword = folder.path() + "/none.cnf";
    QFile(noPassword).open(QIODevice::WriteOnly);
    const Case cases[] = {
        { "no password", noPassword, "127.0.0.1", "Access denied" },
        { "no server", endpoint.OptionFile, "", "Config/TransactionFeedServer" },
    };
    int sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransactionFeedEndpoint wrong = endpoint;
        wrong.OptionFile = c.optionFile;
        wrong.Host = c.host;
        // A feed is built for each case from a copy of the endpoint with only the option file and
        // host changed.
        MariaDbTransactionFeed feed(DM->MyQuillowTransTbl, wrong);
        store->Feed = &feed;
        store->OpenTransactionTables();
        EXPECT_FALSE(feed.Connected());
        EXPECT_FALSE(form.QuillowFeedConnected);
        EXPECT_TRUE(NetMessages().contains("Transaction feed not connected: ")) << NetMessages().toStdString();
        EXPECT_TRUE(feed.LastError().contains(c.reason)) << feed.LastError().toStdString();
        ++sequence;
        // Each case delivers one live event with a new sequence, which is stored and acknowledged
        // while the feed is down.
        EXPECT_EQ(Deliver(LiveEvent(5, sequence, Entry)),
            std::vector<Bytes> { AckBytes(5, MessageType::RealTimeTransaction) });
        // The store lets go of the feed before it goes out of scope at the end of the iteration.
        store->Feed = nullptr;
    }
    EXPECT_EQ(Rows().size(), 2);
    // Neither case wrote anything to the server's table.
    EXPECT_TRUE(FeedRows().isEmpty());
}
