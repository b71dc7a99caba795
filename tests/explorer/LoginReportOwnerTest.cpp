// The stored transactions the login job downloads: every row is filed under the reader and link that
// sent it, and a reader that never sends its last report is given up without starving the readers
// after it. The real main window, explorer, engine and transaction store against simulated readers
// on a serial line (a pseudo-terminal that delivers byte by byte) or on loopback TCP.
#include "ExplorerLineFixture.h"

#include "eventlog/TransDb.h"
#include "sim/PtyPanelSimulator.h"
#include "sim/ReaderLogins.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <tuple>

using namespace std::chrono_literals;
using sim::Bytes;
using Order = sim::ReaderLogins::LogonOrder;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int PtyComNumber = 9;

enum class LoginKind { Group, Location };
enum class LinkKind { Serial, Tcp };

using Cell = std::tuple<LoginKind, Order, LinkKind>;

class LoginReportOwnerTest : public ExplorerLineFixture, public ::testing::WithParamInterface<Cell> {
protected:
    LoginReportOwnerTest()
    {
        bus.SetPassword(Password);
        bus.SetResponder([this](const sim::ReceivedMessage& m) { return readers.Answer(m).value_or(std::vector<Bytes> {}); });
        store = std::make_unique<TfrmTransDb>(*form);
        Neighbours.TransactionReplies = store.get();
    }
    ~LoginReportOwnerTest() override
    {
        Neighbours.TransactionReplies = nullptr;
        store.reset();
        if (pty)
            vcl::Registry::DeleteValue("Com", QString("Port%1").arg(PtyComNumber));
    }

    // Readers of a multi-reader model on one line, with no panel serial number (a serial line never
    // asks for it); each a door of its own.
    void Reader(const QString& name, int node, int stored, Order order)
    {
        readers.AddReader(static_cast<std::uint8_t>(node), stored, order);
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Site }, { "GROUP_ID", "North" },
                { "RDR_IMG", 10 }, { "COMM_OK", true }, { "PC_LOGIN", false }, { "COM_HANDEL", 1 },
                { "SERIAL_NUM", QString::number(100 + node) }, { "RDR_TYPE", 5 }, { "PANEL_SN", "" },
                { "RDR_NUM", 0 } });
    }

    void Connect(LinkKind link)
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "North" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        comm::PortHandle handle = comm::OpenFailed;
        if (link == LinkKind::Tcp) {
            tcp = std::make_unique<sim::TcpPanelSimulator>(bus);
            line = tcp.get();
            handle = Open(*tcp);
        } else {
            pty = std::make_unique<sim::PtyPanelSimulator>(bus);
            pty->SetByteGap(300us);
            line = pty.get();
            vcl::Registry::WriteString("Com", QString("Port%1").arg(PtyComNumber), QString::fromStdString(pty->SlavePath()));
            handle = engine.SetupTALVEXComOpen(Password, PtyComNumber, 9600, "", "", 0, 1);
            EXPECT_TRUE(engine.GetComPortState(handle));
        }
        ASSERT_EQ(handle, 1);
        form->ConnectionSlots[0].PortHandle = handle;
        form->ConnectionSlots[0].GroupName = "North";
        ShowSite(1);
        EXPECT_TRUE(explorer->Lease().Claim(Site));
        StartTestClock();
    }

    void Login(LoginKind kind)
    {
        boxes.Answer(vcl::mrNo);
        if (kind == LoginKind::Location)
            explorer->btnLoginRdrsClick();
        else
            explorer->StartLoginJob(1, true); // as opening the connection group does
    }

    void Settle() override { EXPECT_TRUE(SettleLines({ line })) << "the line did not settle"; }
    bool LoginRunning() { return explorer->tmrLoginRdrs->Enabled(); }

    // "READER_ID/NODE_ID" of every stored row, in order of storing.
    QStringList StoredRows()
    {
        QStringList rows;
        ads::TAdsTable trans(dm->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        for (trans.First(); !trans.Eof(); trans.Next())
            rows << trans.FieldByName("READER_ID").AsString().trimmed() + "/"
                    + trans.FieldByName("NODE_ID").AsString().trimmed();
        return rows;
    }

    QString LoggedIn(const QString& reader)
    {
        ads::TAdsTable table(dm->TalvexConnection, "READERS.DBF");
        table.Open();
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("READER_ID").AsString().trimmed() == reader)
                return table.FieldByName("PC_LOGIN").AsBool() ? "in" : "out";
        return "?";
    }

    sim::PanelBus bus;
    sim::ReaderLogins readers;
    std::unique_ptr<sim::TcpPanelSimulator> tcp;
    std::unique_ptr<sim::PtyPanelSimulator> pty;
    const sim::SimLink* line = nullptr;
    std::unique_ptr<TfrmTransDb> store;
};

} // namespace

TEST_P(LoginReportOwnerTest, EveryDownloadedRowIsFiledUnderTheReaderThatSentIt)
{
    const auto [kind, order, link] = GetParam();
    // Three doors; only the middle one holds transactions (more than one report's worth).
    Reader("Door 5", 5, 0, order);
    Reader("Door 6", 6, 13, order);
    Reader("Door 7", 7, 0, order);
    Connect(link);

    Login(kind);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 60000));

    EXPECT_EQ(StoredRows(), QStringList(13, "Door 6/6"));
    EXPECT_EQ(readers.Stored(6), 0);
    for (const char* door : { "Door 5", "Door 6", "Door 7" })
        EXPECT_EQ(LoggedIn(door), "in") << door;
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info)
{
    const LoginKind kind = std::get<0>(info.param);
    const Order order = std::get<1>(info.param);
    const LinkKind link = std::get<2>(info.param);
    return std::string(kind == LoginKind::Group ? "Group" : "Location")
        + (order == Order::First ? "LogonFirst" : "LogonLast") + (link == LinkKind::Serial ? "Serial" : "Tcp");
}

INSTANTIATE_TEST_SUITE_P(LoginKindOrderAndLink, LoginReportOwnerTest,
    ::testing::Combine(::testing::Values(LoginKind::Group, LoginKind::Location),
        ::testing::Values(Order::First, Order::Last), ::testing::Values(LinkKind::Serial, LinkKind::Tcp)),
    CellName);

// A reader that answers every acknowledgement with another report without the last-report flag: the
// login takes a bounded number of its reports, says so in the messages pane, keeps what it stored and
// logs in the reader after it.
using EndlessReportTest = LoginReportOwnerTest;

TEST_F(EndlessReportTest, AReaderThatNeverEndsItsReportIsGivenUpAndTheNextOneLoggedIn)
{
    Reader("Door 5", 5, 0, Order::Last);
    Reader("Door 6", 6, 1, Order::Last);
    Reader("Door 7", 7, 3, Order::Last);
    readers.SetEndless(6, true);
    form->ShowNetMessages = true;
    Connect(LinkKind::Tcp);

    Login(LoginKind::Location);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 120000));

    const int limit = explorer->MaxLoginReports;
    EXPECT_EQ(readers.ReportsSent(6), limit + 1); // the last one taken was acknowledged
    const QStringList rows = StoredRows();
    EXPECT_EQ(rows.count("Door 6/6"), limit * sim::ReaderLogins::RecordsPerReport);
    EXPECT_EQ(rows.count("Door 7/7"), 3);
    EXPECT_EQ(LoggedIn("Door 6"), "out");
    EXPECT_EQ(LoggedIn("Door 7"), "in");
    const QString givenUp = LoadLangString(4744).arg("Door 6").arg(limit);
    EXPECT_TRUE(form->RawDataMemo->toPlainText().contains(givenUp));
    EXPECT_TRUE(log.contains(givenUp));
    // The reader's failure is the login's: the operator is asked whether to try again.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(204) });
}
