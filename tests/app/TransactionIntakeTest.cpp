// The readers' events reach the transaction table exactly once: the program started as it starts,
// with two converters on loopback whose readers keep an event memory, hundreds of events stored and
// live, and the program ended at each seam of the store's commit and started again.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "data/LocationRows.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "eventlog/TransDb.h"
#include "explorer/LocationLease.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/ExplorerServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "support/EventLine.h"
#include "support/TempFolder.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr char Location[] = "Harbour";
constexpr char Password[] = "Secret1";

// A record of Valid Access whose card number names the event.
sim::Bytes Event(int id)
{
    const int day = 1 + id % 28, hour = id % 24, minute = id % 60;
    return { static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(hour | 2 << 5),
        static_cast<std::uint8_t>(minute), 13, static_cast<std::uint8_t>(id >> 8),
        static_cast<std::uint8_t>(id) };
}

// One converter with the readers of its line.
struct Line : EventLine {
    explicit Line(const std::string& group)
        : EventLine(Password)
        , name(group)
    {
    }
    void AddReader(std::uint8_t node, const std::string& reader)
    {
        EventLine::AddReader(node, reader);
        nodes.push_back(node);
    }
    bool AllLoggedIn() const
    {
        return std::all_of(nodes.begin(), nodes.end(), [this](std::uint8_t n) { return logins.LoggedIn(n); });
    }
    bool AllDelivered() const
    {
        return std::all_of(nodes.begin(), nodes.end(),
            [this](std::uint8_t n) { return events.LivePending(n) == 0 && events.Count(n) == 0; });
    }

    std::string name;
    std::vector<std::uint8_t> nodes;
    int connections = 0; // the converter's connections seen so far
};

class TransactionIntakeTest : public ::testing::Test {
protected:
    TransactionIntakeTest()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        instanceName = QString("TransactionIntakeTest-%1").arg(QCoreApplication::applicationPid());
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::WriteString("Com", "lastLocation", Location);
        vcl::Registry::Flush();
        for (const char* file :
            { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings", "autoCmds.ini" })
            QFile::remove(vcl::WritableFileBesideProgram(file));
        lines.push_back(std::make_unique<Line>("North"));
        lines.push_back(std::make_unique<Line>("South"));
    }
    ~TransactionIntakeTest() override
    {
        vcl::Registry::DeleteValue("Com", "lastLocation");
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    TStartResult Start(TTalvexProgram& program)
    {
        return startAsAdministrator(program, instanceName, [](TQVMainForm& form) {
            form.StartProgram = [](const QString&) { return true; };
        });
    }

    // The location logs its readers in by itself once connected: a QV-LPX and a single reader behind
    // the first converter, a reader of a QV-KELD and a single reader behind the second.
    void AddLocation()
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendLocationWithFixedGroups(connection, Location, Password, { { "AUTO_LOGIN", true } });
        struct Reader {
            int line;
            int node;
            const char* name;
            int type;
            const char* serial;
            const char* panel;
        };
        const Reader readers[] = {
            { 0, 5, "Lpx Gate", 3, "4411-1", "" },
            { 0, 6, "Side Door", 1, "", "" },
            { 1, 7, "Keld Hall", 6, "", "K900" },
            { 1, 8, "Dock Door", 2, "", "" },
        };
        for (std::size_t i = 0; i < lines.size(); ++i)
            AppendRow(connection, "GROUPS.DBF",
                { { "GROUP_ID", QString::fromStdString(lines[i]->name) }, { "LOCATION", Location },
                    { "GRP_NODE", 0 }, { "SEND_OK", true }, { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" },
                    { "TCP_PORT", QString::number(lines[i]->converter->Port()) } });
        for (const Reader& r : readers) {
            lines[r.line]->AddReader(static_cast<std::uint8_t>(r.node), r.name);
            AppendRow(connection, "READERS.DBF",
                { { "READER_ID", r.name }, { "NODE_ID", r.node }, { "LOCATION", Location },
                    { "GROUP_ID", QString::fromStdString(lines[r.line]->name) }, { "RDR_TYPE", r.type },
                    { "SERIAL_NUM", r.serial }, { "PANEL_SN", r.panel }, { "RDR_NUM", 0 } });
        }
    }

    // Runs the program's event loop (real time, bounded) until done, letting the readers resend: after
    // their time-out, and at once when their converter's link is back.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s)
    {
        return vcl::WaitUntil(
            [&] {
                for (auto& line : lines) {
                    if (line->converter->Connections() != line->connections && line->AllLoggedIn()) {
                        line->connections = line->converter->Connections();
                        line->events.ResendUnacknowledged();
                    }
                    line->events.Pump();
                }
                return done();
            },
            static_cast<int>(std::chrono::milliseconds(limit).count()), true);
    }

    bool AllLoggedIn() const
    {
        return std::all_of(lines.begin(), lines.end(), [](const auto& l) { return l->AllLoggedIn(); });
    }
    // Where each reader's events stand, for a failure's message.
    std::string ReaderStates() const
    {
        std::string out;
        for (const auto& line : lines)
            for (std::uint8_t node : line->nodes)
                out += line->name + " node " + std::to_string(node) + ": logged in "
                    + std::to_string(line->logins.LoggedIn(node)) + ", live pending "
                    + std::to_string(line->events.LivePending(node)) + ", live sends "
                    + std::to_string(line->events.LiveSends(node)) + ", stored " + std::to_string(line->events.Count(node))
                    + ", connections " + std::to_string(line->converter->Connections()) + "\n";
        return out;
    }
    // Where the program stands with each reader, for a failure's message.
    std::string ProgramStates(TQVMainForm& form) const
    {
        std::string out = "program: location logged in " + std::to_string(form.LocationLoggedIn) + ", login job "
            + std::to_string(Neighbours.Explorer && Neighbours.Explorer->ReaderJobRunning(ReaderJob::Login))
            + "\n";
        for (const ConnectionSlot& slot : form.ConnectionSlots)
            for (const auto& line : lines)
                if (slot.GroupName.toStdString() == line->name)
                    for (std::uint8_t node : line->nodes)
                        out += line->name + " node " + std::to_string(node) + ": port " + std::to_string(slot.PortHandle)
                            + ", logged in " + std::to_string(NodeLoggedIn.Get(slot.PortHandle, node)) + "\n";
        return out;
    }
    bool AllDelivered() const
    {
        return std::all_of(lines.begin(), lines.end(), [](const auto& l) { return l->AllDelivered(); });
    }

    // Generates count events spread over the readers; returns their ids.
    void Generate(int count)
    {
        for (int i = 0; i < count; ++i) {
            Line& line = *lines[static_cast<std::size_t>(nextId % 2)];
            const std::uint8_t node = line.nodes[static_cast<std::size_t>((nextId / 2) % line.nodes.size())];
            generated.push_back({ node, nextId });
            line.events.Generate(node, Event(nextId));
            ++nextId;
        }
    }

    // The location's lease of a program that ended without giving it back goes stale while the
    // program is down, as it does in the minute a restart takes.
    void LetLeaseGoStale()
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        ads::TAdsQuery age(connection, "UPDATE [LOCATIONS.DBF] SET CONNECT_HB = CONNECT_HB - ?");
        age.SetParams({ TLocationLease::StaleSeconds + 1 });
        age.ExecSQL();
    }

    // (node, card) of every reader's event row (not the PC's own), sorted.
    std::vector<std::pair<int, int>> StoredEvents()
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        ads::TAdsTable trans(connection, "QVTRANS.DBF");
        trans.Open();
        std::vector<std::pair<int, int>> rows;
        for (trans.First(); !trans.Eof(); trans.Next())
            if (trans.FieldByName("TRANS_TYPE").AsInteger() == 13)
                rows.emplace_back(int(trans.FieldByName("NODE_ID").AsInteger()),
                    int(trans.FieldByName("USER_ID").AsInteger()));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    TempFolder database;
    QString instanceName;
    ScriptedAdministratorStart startAsAdministrator;
    vcl::MessageBoxRecorder boxes;
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<std::pair<int, int>> generated;
    int nextId = 1;
};

} // namespace

TEST_F(TransactionIntakeTest, EveryEventIsStoredOnceThroughRestartsAtEachSeamOfTheCommit)
{
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    AddLocation();
    // Events of the night before: kept by the readers for the login upload (several reports each).
    Generate(120);

    using Seam = TfrmTransDb::CommitSeam;
    using Action = TfrmTransDb::SeamAction;
    const std::pair<Seam, Action> seams[] = {
        { Seam::BeforeCommit, Action::EndHere },
        { Seam::AfterCommit, Action::EndHere },
        { Seam::AfterCommit, Action::EndAfterAck },
    };
    for (const auto& [seam, action] : seams) {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
        ASSERT_TRUE(RunUntil([&] { return AllLoggedIn(); })) << "readers not logged in";
        for (auto& line : lines)
            line->events.ResendUnacknowledged();
        // Live events, then the program ends at the seam of a commit some events later.
        int commits = 0;
        program.TransactionStore->CommitHook = [&, seam = seam, action = action](Seam at) {
            return at == seam && ++commits == 25 ? action : Action::Continue;
        };
        for (int burst = 0; burst < 10; ++burst) {
            Generate(10);
            RunUntil([&] { return program.TransactionStore->Ended() || AllDelivered(); }, 20s);
        }
        EXPECT_TRUE(RunUntil([&] { return program.TransactionStore->Ended(); }, 20s));
        // Events go on while the program is down.
        Generate(15);
        LetLeaseGoStale();
    }

    // The last start takes everything the readers still hold.
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    ASSERT_TRUE(RunUntil([&] { return AllLoggedIn(); }));
    for (auto& line : lines)
        line->events.ResendUnacknowledged();
    Generate(20);
    EXPECT_TRUE(RunUntil([&] { return AllDelivered(); })) << ReaderStates() << ProgramStates(*program.MainForm);
    // A converter drops its link and comes back; its readers' events go on meanwhile.
    const int before = lines[1]->converter->Connections();
    lines[1]->converter->DropConnection();
    Generate(20);
    EXPECT_TRUE(RunUntil([&] { return lines[1]->converter->Connections() > before; }, 60s));
    Generate(20);
    EXPECT_TRUE(RunUntil([&] { return AllDelivered(); }, 60s)) << ReaderStates() << ProgramStates(*program.MainForm);

    std::vector<std::pair<int, int>> expected = generated;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredEvents(), expected);
}

// The Transactions page open while the readers' kept events come in at login and live ones follow: its
// caption counts the rows its grid shows, at once and after the watch has looked again.
TEST_F(TransactionIntakeTest, TheTransactionsCaptionCountsTheEventsAsTheyArrive)
{
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    AddLocation();
    Generate(12);
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    form.ShowSitePage("Transactions", true);
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(grid && grid->model());
    const auto captionCount = [&] {
        const QString caption = form.RzLabelListViewCap->text();
        return caption.section(", ", -1).section(' ', 0, 0, QString::SectionSkipEmpty).toInt();
    };
    const auto rowsShown = [&] {
        QCoreApplication::processEvents();
        return grid->model()->rowCount();
    };
    ASSERT_TRUE(RunUntil([&] { return AllLoggedIn() && AllDelivered(); }));
    EXPECT_GE(rowsShown(), 12);
    EXPECT_EQ(captionCount(), rowsShown()) << form.RzLabelListViewCap->text().toStdString();
    Generate(8);
    ASSERT_TRUE(RunUntil([&] { return AllDelivered(); }));
    EXPECT_GE(rowsShown(), 20);
    EXPECT_EQ(captionCount(), rowsShown()) << form.RzLabelListViewCap->text().toStdString();
    program.TransactionStore->tmrCheckLastTimer();
    EXPECT_EQ(captionCount(), rowsShown()) << form.RzLabelListViewCap->text().toStdString();
    form.ShuttingDown = true;
}
