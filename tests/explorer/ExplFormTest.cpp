// Connecting and disconnecting a location with the real engine against the panel simulator: converters on
// loopback TCP (with the gateway dialogue every TCP link runs), a serial line on a pseudo-terminal, a real
// database in a temporary folder, a UDP listener for the converter notice, and the reply waits of the
// explorer on a test clock. A second workstation is a second data module, main window and explorer on the
// same database, made current by swapping the program's globals.
#include "JobDialogLines.h"

#include "explorer/ExplForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/LocationRows.h"
#include "data/DataModule.h"
#include "widgets/JobDialog.h"
#include "texts/LangStrings.h"
#include "services/NeighbourServices.h"
#include "data/OldLayout.h"
#include "services/SiteTreeNodes.h"
#include "explorer/ConverterNotice.h"
#include "mainwin/MainForm.h"
#include "platform/ads/Table.h"
#include "platform/apd/TApdWinsockPort.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "sim/DeadEndPorts.h"
#include "sim/PanelBus.h"
#include "sim/PanelGateway.h"
#include "sim/PtyPanelSimulator.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUdpSocket>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Lets gtest print a QString in a failure message as quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Given to the shared bus and stored in the location's row.
constexpr char Password[] = "Secret1";
// The apostrophe shows up unchanged in the expected job lines, box texts, status pane and registry
// value.
constexpr char Location[] = "O'Brien's";
// The COM number whose registry entry AddSerialLine points at the pseudo-terminal.
constexpr int PtyComNumber = 7;

// The engine's host for these tests: Qt ports, and waits and the 5-ms scheduler on real time, so the
// gateway dialogues run against the simulator while the explorer's own timers stay on the test clock.
class RealTimeHost final : public comm::EngineHost {
public:
    // The scheduler ticks every 5 ms of real time.
    RealTimeHost() { scheduler_.setInterval(5); }
    std::unique_ptr<apd::ApdPort> CreatePort() override { return std::make_unique<apd::TApdWinsockPort>(); }
    void SetRandWaitTimerHandler(std::function<void()> handler) override
    {
        // Every earlier connection is dropped first, so only the latest handler runs on each tick.
        QObject::disconnect(&scheduler_, nullptr, nullptr, nullptr);
        QObject::connect(&scheduler_, &QTimer::timeout, [handler = std::move(handler)] { handler(); });
    }
    // Enabling starts the Qt timer and disabling stops it; RandWaitTimerEnabled reports whether it
    // is running.
    void SetRandWaitTimerEnabled(bool enabled) override { enabled ? scheduler_.start() : scheduler_.stop(); }
    bool RandWaitTimerEnabled() const override { return scheduler_.isActive(); }
    // Processing messages runs pending Qt events, so the gateway dialogues progress in real time.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    // WaitUntil stays the host's polling wait on the steady clock.

private:
    QTimer scheduler_;
};

// One program instance: data module, main window, job dialog, explorer and engine, with its own site
// tree, holding the program's globals while it is current.
struct Workstation {
    // The engine is built on host, which is declared before it and so exists first; every
    // workstation opens the data module in the same folder, so all of them share one database.
    Workstation(const QString& folder, const QString& id)
        : engine(host)
    {
        engine.InitNetworkCom();
        dm = OpenDataModule(folder);
        form = std::make_unique<TQVMainForm>();
        form->ProtocolEngine = &engine;
        dm->Session = form.get();
        dialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        form->UserPriv = PrivFull;
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        if (!id.isEmpty()) // else the program's own name of its run
            explorer->WorkstationId = id;
        // The job dialog's lines are kept in log for the tests to read.
        KeepJobDialogLines(*dialog, log);
        // The site tree is built by hand: a root, the location under it, and group nodes only
        // through AddGroupNode; the location node starts as the selected one.
        root = new QTreeWidgetItem(form->QVTreeView, QStringList { "Sites" });
        locationNode = new QTreeWidgetItem(root, QStringList { Location });
        SetExplorerNodeKind(locationNode, LocationNodeKind);
        selected = locationNode;
    }

    void AddGroupNode(const QString& group)
    {
        auto* node = new QTreeWidgetItem(locationNode, QStringList { group });
        SetExplorerNodeKind(node, ConnectionGroupNodeKind);
    }
    QTreeWidgetItem* GroupNode(const QString& group)
    {
        // Looked up through this workstation's explorer, under its own location node.
        return explorer->FindLocationChildNode(group, 12, Location);
    }

    RealTimeHost host;
    comm::TQVProtocolForm engine;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> dialog;
    std::unique_ptr<TQVExplForm> explorer;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* locationNode = nullptr;
    // The site-tree globals while another workstation is current.
    QTreeWidgetItem* connected = nullptr;
    QTreeWidgetItem* selected = nullptr;
    QStringList log;
};

class ExplFormTest : public ::testing::Test {
protected:
    // The location row starts with an empty SENDCOK, which a full connect leaves as it is, and
    // with AUTO_LOGIN false.
    ExplFormTest()
    {
        bus.SetPassword(Password);
        a = std::make_unique<Workstation>(folder.path(), "WS-A");
        Use(*a);
        AppendLocationWithFixedGroups(
            a->dm->TalvexConnection, Location, Password, { { "SENDCOK", "" }, { "AUTO_LOGIN", false } });
    }
    ~ExplFormTest() override
    {
        // Each explorer's UDP server is closed and every program global is set back to null, so
        // none of them points into a workstation that is being destroyed.
        for (Workstation* w : { a.get(), b.get() })
            if (w)
                w->explorer->IdUDPServer1->close();
        current_ = nullptr;
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = nullptr;
        frmTagUpdateWait = nullptr;
        DM = nullptr;
    }

    // Makes w the program: its data module, main window, job dialog, explorer and site-tree globals.
    void Use(Workstation& w)
    {
        // The outgoing workstation's site-tree globals are saved into it before w's are loaded:
        // after A connects, Use(other) stores A's location node in a->connected and loads other's
        // null, and Use(*a) puts A's node back.
        if (current_) {
            current_->connected = ConnectedLocationNode;
            current_->selected = SelectedLocationNode;
        }
        current_ = &w;
        DM = w.dm.get();
        QVMainForm = w.form.get();
        frmTagUpdateWait = w.dialog.get();
        Neighbours.Explorer = w.explorer.get();
        Neighbours.ExplorerReplies = w.explorer.get();
        ConnectedLocationNode = w.connected;
        SelectedLocationNode = w.selected;
    }

    // Opens a second program instance with its own id on the same database; the workstation that
    // was current stays current.
    Workstation& SecondWorkstation(const QString& id = "WS-B")
    {
        b = std::make_unique<Workstation>(folder.path(), id);
        Use(*current_); // a new main window makes itself the program's
        return *b;
    }

    void AddGroup(const QString& group, const QVariantMap& settings)
    {
        // A connection group row with GRP_NODE 0 and SEND_OK true, where settings override or add
        // fields: passing { "SEND_OK", false } turns the group off.
        QVariantMap row { { "GROUP_ID", group }, { "LOCATION", Location }, { "GRP_NODE", 0 },
            { "SEND_OK", true } };
        for (auto it = settings.begin(); it != settings.end(); ++it)
            row.insert(it.key(), it.value());
        AppendRow(a->dm->TalvexConnection, "GROUPS.DBF", row);
        // Every group gets one reader, "<group> door" at node 1, so ReaderHandles shows what the
        // connect wrote to the readers of that group.
        AppendRow(a->dm->TalvexConnection, "READERS.DBF",
            { { "READER_ID", group + " door" }, { "LOCATION", Location }, { "GROUP_ID", group },
                { "NODE_ID", 1 } });
        // Tree nodes go only to the workstations that exist now; a workstation made later needs
        // AddGroupNode by hand.
        for (Workstation* w : { a.get(), b.get() })
            if (w)
                w->AddGroupNode(group);
    }

    // A converter with the gateway dialogue in front of the panels.
    sim::TcpPanelSimulator& AddConverter(const QString& group, const std::string& banner)
    {
        sim::PanelGateway::Script script;
        script.banner = banner;
        // The gateway becomes the front end of a TCP simulator on the shared bus, and the group
        // row holds the simulator's listening port; unique_ptr keeps the returned reference valid
        // as the vectors grow.
        gateways.push_back(std::make_unique<sim::PanelGateway>(script));
        converters.push_back(std::make_unique<sim::TcpPanelSimulator>(bus));
        converters.back()->SetFrontEnd(gateways.back().get());
        AddGroup(group,
            { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" },
                { "TCP_PORT", QString::number(converters.back()->Port()) } });
        return *converters.back();
    }

    void AddSerialLine(const QString& group)
    {
        // The registry maps COM 7 to the pseudo-terminal's slave path, and the serial group then
        // names that port by number, at 9600 baud and without a gateway; only one pseudo-terminal
        // is kept, so a second call replaces the first.
        pty = std::make_unique<sim::PtyPanelSimulator>(bus);
        vcl::Registry::WriteString(
            "Com", QString("Port%1").arg(PtyComNumber), QString::fromStdString(pty->SlavePath()));
        AddGroup(group,
            { { "CON_TYPE", 0 }, { "COM_PORT", PtyComNumber }, { "BAUD_RATE", 9600 }, { "GATEWAY", false } });
    }

    // "GROUP_ID|CONNECTED|COM_HANDEL" of the location's connection groups, in table order.
    QStringList GroupRows()
    {
        QStringList rows;
        ads::TAdsTable groups(a->dm->TalvexConnection, "GROUPS.DBF");
        groups.Open();
        // GRP_NODE 0 selects the connection groups; CONNECTED prints as 1 or 0 and COM_HANDEL as
        // its number, so a connected North on handle 1 reads "North|1|1".
        for (groups.First(); !groups.Eof(); groups.Next())
            if (groups.FieldByName("GRP_NODE").AsInteger() == 0)
                rows << QString("%1|%2|%3")
                            .arg(groups.FieldByName("GROUP_ID").AsString())
                            .arg(groups.FieldByName("CONNECTED").AsBool())
                            .arg(groups.FieldByName("COM_HANDEL").AsInteger());
        return rows;
    }
    QStringList ReaderHandles()
    {
        QStringList rows;
        ads::TAdsTable readers(a->dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        // Every reader row in table order, as "GROUP_ID|COM_HANDEL".
        for (readers.First(); !readers.Eof(); readers.Next())
            rows << QString("%1|%2")
                        .arg(readers.FieldByName("GROUP_ID").AsString())
                        .arg(readers.FieldByName("COM_HANDEL").AsInteger());
        return rows;
    }
    // The lease holder of the location, or a default-constructed holder when none is recorded.
    TLocationHolder Holder() { return a->explorer->Lease().Holder(Location).value_or(TLocationHolder()); }
    QString SendState()
    {
        ads::TAdsTable locations(a->dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        // SENDCOK of the location row, or "?" when the row is missing.
        return locations.Locate("LOCATION", { Location }) ? locations.FieldByName("SENDCOK").AsString() : "?";
    }
    // The job dialog's lines, oldest first.
    QStringList JobLines(Workstation& w) { return w.log; }
    int OpenSlots(Workstation& w)
    {
        // A slot counts as open when its handle is nonzero.
        int n = 0;
        for (const ConnectionSlot& slot : w.form->ConnectionSlots)
            n += slot.PortHandle != 0;
        return n;
    }

    // Declared first, the folder outlives every workstation whose database it holds, since members
    // are destroyed in reverse order.
    TempFolder folder;
    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    NeighbourScope neighbours;
    // One bus behind every converter and the pseudo-terminal, so all of them reach the same
    // simulated panels.
    sim::PanelBus bus;
    std::vector<std::unique_ptr<sim::PanelGateway>> gateways;
    std::vector<std::unique_ptr<sim::TcpPanelSimulator>> converters;
    std::unique_ptr<sim::PtyPanelSimulator> pty;
    std::unique_ptr<Workstation> a;
    std::unique_ptr<Workstation> b;
    // The workstation whose data module, windows and site-tree globals the program uses at the
    // moment.
    Workstation* current_ = nullptr;
};

} // namespace

TEST_F(ExplFormTest, ALocationWithTwoConvertersAndASerialLineConnectsAndDisconnects)
{
    sim::TcpPanelSimulator& north
        = AddConverter("North", "GATEWAY IS ON - QV-LPXE ver:2.10 SN:A123456 ready");
    sim::TcpPanelSimulator& south = AddConverter("South", "GATEWAY IS ON");
    AddSerialLine("Line");
    TQVExplForm& explorer = *a->explorer;
    // With auto connect on, connecting the location also connects its video links, recorded as a
    // single call.
    neighbours.video.autoConnect = true;

    explorer.ConnectLocation(false, QString());

    EXPECT_EQ(neighbours.video.calls, QStringList { "ConnectVideoLinks O'Brien's" });
    EXPECT_EQ(ConnectedLocationNode, a->locationNode);
    EXPECT_EQ(NodeStateImage(a->locationNode), ConnectedLocationStateImage);
    // Handles go 1, 2, 3 in table order, and the readers of each group get their group's handle.
    EXPECT_EQ(GroupRows(), (QStringList { "North|1|1", "South|1|2", "Line|1|3" }));
    EXPECT_EQ(ReaderHandles(), (QStringList { "North|1", "South|2", "Line|3" }));
    const TLocationHolder holder = Holder();
    EXPECT_TRUE(holder.Connected);
    EXPECT_EQ(holder.User, "ADSSYS");
    EXPECT_EQ(holder.Workstation, "WS-A");
    EXPECT_EQ(SendState(), "");
    EXPECT_FALSE(explorer.PartialConnection);
    EXPECT_EQ(explorer.OpenGroupCount(), 3);
    // The three groups fill slots 0 to 2, and slot 2 holds the serial line, connection type 0.
    EXPECT_EQ(explorer.LastSlotIndex(), 2);
    EXPECT_EQ(OpenSlots(*a), 3);
    EXPECT_EQ(a->form->ConnectionSlots[0].GroupName, "North");
    EXPECT_EQ(a->form->ConnectionSlots[2].ConnectionType, 0);
    EXPECT_EQ(a->form->ConnectionSlots[1].State, 3);
    EXPECT_EQ(NodeStateImage(a->GroupNode("South")), OpenGroupStateImage);
    // Both converters accepted the TCP link, and North's gateway is on.
    EXPECT_TRUE(north.Connected());
    EXPECT_TRUE(south.Connected());
    EXPECT_TRUE(gateways[0]->On());
    // Timer1 runs while the location is connected and is off again after the disconnect.
    EXPECT_TRUE(a->form->Timer1->Enabled());
    EXPECT_TRUE(a->form->ReconnectSucceeded);
    EXPECT_TRUE(explorer.actDisconnect->isEnabled());
    EXPECT_EQ(a->form->RzStatusPane3->text(), "Connected : O'Brien's");
    EXPECT_EQ(a->form->RzStatusPane2->text(), "Connections: 3");
    // The location is remembered in the registry as the last one used.
    EXPECT_EQ(vcl::Registry::ReadString("Com", "lastLocation", ""), Location);
    EXPECT_TRUE(ToolButtonVisible(a->form->findChild<QToolButton*>("btnSendFull")));
    EXPECT_EQ(a->dialog->windowTitle(), "Job: Connect to O'Brien's");
    // Each converter runs its gateway dialogue after its connection line; the serial line
    // configures its port instead.
    EXPECT_EQ(JobLines(*a),
        (QStringList { "Starting connect job.", "Making connection to :North",
            "Connecting to reader gateway.", "Making connection to :South", "Connecting to reader gateway.",
            "Making connection to :Line", "Configuring com port." }));

    // The log and the video calls are cleared, so the checks that follow cover the disconnect
    // alone.
    a->log.clear();
    neighbours.video.calls.clear();
    explorer.DisconnectLocation(false);
    EXPECT_EQ(neighbours.video.calls, QStringList { "DisconnectVideoLinks" });

    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_EQ(
        GroupRows(), (QStringList { "North|0|1", "South|0|2", "Line|0|3" })); // COM_HANDEL keeps its value
    EXPECT_EQ(ReaderHandles(), (QStringList { "North|0", "South|0", "Line|0" }));
    EXPECT_FALSE(Holder().Connected);
    EXPECT_TRUE(Holder().User.isEmpty());
    EXPECT_EQ(OpenSlots(*a), 0);
    EXPECT_EQ(explorer.OpenGroupCount(), 0);
    EXPECT_FALSE(a->engine.IsChannelOpen(1));
    EXPECT_TRUE(north.WaitForDisconnected(30s));
    EXPECT_TRUE(south.WaitForDisconnected(30s));
    // Only the first gateway's disconnects are counted: one dialogue, for North.
    EXPECT_EQ(gateways[0]->DisconnectsSeen(), 1);
    EXPECT_FALSE(a->form->Timer1->Enabled());
    EXPECT_EQ(a->form->RzStatusPane3->text(), "Disconnected");
    EXPECT_EQ(NodeStateImage(a->locationNode), NoStateImage);
    EXPECT_EQ(NodeStateImage(a->GroupNode("North")), NoStateImage);
    EXPECT_TRUE(neighbours.transactions.calls.contains("ClearLocationInOut O'Brien's"));
    // The gateway lines come in the reverse of the connect order, South before North, and the
    // serial line writes none.
    EXPECT_EQ(JobLines(*a),
        (QStringList { "Logging out of O'Brien's", "Disconnecting reader gateway.  from South",
            "Disconnecting reader gateway.  from North", "Clearing user in/out status.",
            "Disconnected..." }));
    EXPECT_FALSE(a->dialog->isVisible());
}

TEST_F(ExplFormTest, ConvertersThatRefuseOrStaySilentFailWhileTheOtherGroupsConnect)
{
    sim::UnansweredPort silent;
    sim::RefusingPort refused;
    // One converter whose port never answers and one that refuses, both CON_TYPE 2, placed before
    // a working serial line.
    AddGroup("Silent",
        { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" }, { "TCP_PORT", QString::number(silent.Port()) } });
    AddGroup("Refused",
        { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" }, { "TCP_PORT", QString::number(refused.Port()) } });
    AddSerialLine("Line");
    TQVExplForm& explorer = *a->explorer;
    // The silent converter's wait ends only with its 10-second time-out, on the test clock.
    std::int64_t silentWaitStart = -1;
    // Called on each pass of a connect wait, with its group: for Silent the first pass records the
    // start, and each pass moves the test clock 500 ms, so the 10-second time-out comes after
    // about 20 passes.
    explorer.OnConnectWaitPass = [&](const QString& group) {
        if (group != "Silent")
            return;
        if (silentWaitStart < 0)
            silentWaitStart = clock.Elapsed();
        clock.Advance(500);
    };

    explorer.ConnectLocation(false, QString());

    // Without auto connect (or with another recorder kind) the video links stay as they are.
    EXPECT_TRUE(neighbours.video.calls.isEmpty());
    EXPECT_GE(clock.Elapsed() - silentWaitStart, 10000);
    // The failed groups gave their channel back: the serial line took handle 1.
    EXPECT_EQ(GroupRows(), (QStringList { "Silent|0|0", "Refused|0|0", "Line|1|1" }));
    EXPECT_EQ(ReaderHandles(), (QStringList { "Silent|0", "Refused|0", "Line|1" }));
    EXPECT_EQ(ConnectedLocationNode, a->locationNode);
    EXPECT_TRUE(explorer.PartialConnection);
    // A partial connection marks the location for a full send.
    EXPECT_EQ(SendState(), "F");
    EXPECT_EQ(explorer.OpenGroupCount(), 1);
    EXPECT_EQ(OpenSlots(*a), 1);
    EXPECT_TRUE(a->engine.IsChannelOpen(1));
    EXPECT_FALSE(a->engine.IsChannelOpen(2));
    const QStringList lines = JobLines(*a);
    EXPECT_EQ(lines.count("TCP/IP connect error"), 2);
    // Silent's four lines run from its connection line to the job abort; Refused writes the same
    // error, which is why it is counted twice.
    EXPECT_EQ(lines.mid(lines.indexOf("Making connection to :Silent"), 4),
        (QStringList {
            "Making connection to :Silent", "TCP/IP connect error", "Unable to connect", "Job aborted." }));
    // One warning per failed group, in table order.
    EXPECT_EQ(a->form->WarningCount, 2);
    EXPECT_EQ(a->form->WarningList[0], "Unable to connect 'Silent'");
    EXPECT_EQ(a->form->WarningList[1], "Unable to connect 'Refused'");
}

TEST_F(ExplFormTest, AConverterWhoseGatewayNeverAnswersEndsWithItsWholeMessageAndTheLinkShownClosed)
{
    sim::PanelGateway::Script mute;
    // The gateway sits in front of the converter but never replies to the dialogue.
    mute.answers = false;
    gateways.push_back(std::make_unique<sim::PanelGateway>(mute));
    converters.push_back(std::make_unique<sim::TcpPanelSimulator>(bus));
    converters.back()->SetFrontEnd(gateways.back().get());
    AddGroup("Mute",
        { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" },
            { "TCP_PORT", QString::number(converters.back()->Port()) } });

    a->explorer->ConnectLocation(false, QString());

    const QStringList lines = JobLines(*a);
    EXPECT_EQ(lines.mid(lines.indexOf("Connecting to reader gateway."), 2),
        (QStringList {
            "Connecting to reader gateway.", "Could not connect to gateway reader, check com settings!" }));
    EXPECT_FALSE(a->engine.IsChannelOpen(1));
    EXPECT_EQ(a->form->RzStatusPane3->text(), "Disconnected");
    // The failed group keeps handle 0 and stays not connected.
    EXPECT_EQ(GroupRows(), (QStringList { "Mute|0|0" }));
}

TEST_F(ExplFormTest, AnotherWorkstationCanNeitherTakeTheLocationNorTouchItsLinks)
{
    sim::TcpPanelSimulator& north = AddConverter("North", "GATEWAY IS ON");
    AddSerialLine("Line");
    // The groups were added before this workstation existed, so its tree nodes are added by hand.
    Workstation& other = SecondWorkstation();
    other.AddGroupNode("North");
    other.AddGroupNode("Line");

    a->explorer->ConnectLocation(false, QString());
    ASSERT_EQ(ConnectedLocationNode, a->locationNode);
    ASSERT_EQ(GroupRows(), (QStringList { "North|1|1", "Line|1|2" }));

    // The second workstation starts a connect of the same location: its disconnect of nothing touches no
    // link of the first, and the location is refused.
    Use(other);
    other.explorer->ConnectLocation(false, QString());
    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_EQ(other.explorer->OpenGroupCount(), 0);
    // String 4996, then the location, then its holder's user and workstation in parentheses.
    const QString refusal = LoadLangString(4996) + Location + " (ADSSYS, WS-A)";
    EXPECT_TRUE(JobLines(other).contains(refusal));
    EXPECT_TRUE(boxes.Texts().contains(refusal));
    EXPECT_FALSE(other.engine.IsChannelOpen(1));
    // A direct disconnect with nothing connected leaves them alone too.
    other.explorer->DisconnectLocation(false);
    other.explorer->ClearLocationConnectFlags();
    Use(*a);

    EXPECT_EQ(GroupRows(), (QStringList { "North|1|1", "Line|1|2" }));
    EXPECT_EQ(ReaderHandles(), (QStringList { "North|1", "Line|2" }));
    EXPECT_EQ(Holder().Workstation, "WS-A");
    EXPECT_TRUE(Holder().Connected);
    // Both of A's ports still report open on A's engine.
    EXPECT_TRUE(a->engine.GetComPortState(1));
    EXPECT_TRUE(a->engine.GetComPortState(2));
    EXPECT_TRUE(north.Connected());
    // North saw one TCP connection in all, so B never reached it.
    EXPECT_EQ(north.Connections(), 1);

    // Its own disconnect frees the location for the other workstation.
    a->explorer->DisconnectLocation(false);
    EXPECT_FALSE(Holder().Connected);
    Use(other);
    // Once A has disconnected, B can claim the location.
    EXPECT_TRUE(other.explorer->Lease().Claim(Location));
    Use(*a);
}

TEST_F(ExplFormTest, WithNothingConnectedOnlyTheLocationsThisWorkstationHoldsGetTheNotice)
{
    // The converters' notice port, on a port of this test's own: the fixed one may be taken by others.
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));

    // Left from an earlier run of this workstation: the location held, two converters marked connected,
    // one group whose address is a host name.
    AddGroup("North", { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" }, { "CONNECTED", true } });
    AddGroup("South", { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" } });
    AddGroup("Named", { { "CON_TYPE", 2 }, { "TCP_ADDR", "converter.local" }, { "CONNECTED", true } });
    // A holds its own location through a claim alone, with no link open.
    ASSERT_TRUE(a->explorer->Lease().Claim(Location));
    // Another location, live on another workstation, with a converter on the same address.
    AppendRow(a->dm->TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", "Annex" } });
    AppendRow(a->dm->TalvexConnection, "GROUPS.DBF",
        { { "GROUP_ID", "Dock" }, { "LOCATION", "Annex" }, { "GRP_NODE", 0 }, { "CON_TYPE", 2 },
            { "TCP_ADDR", "127.0.0.1" }, { "CONNECTED", true } });
    Workstation& other = SecondWorkstation();
    Use(other);
    ASSERT_TRUE(other.explorer->Lease().Claim("Annex"));
    Use(*a);
    // The explorer starts with its fixed notice port, and the test then points it at the listener.
    EXPECT_EQ(a->explorer->NoticePort, 30718);
    a->explorer->NoticePort = listener.localPort();

    a->explorer->DisconnectLocation(false);

    // The notices left before DisconnectLocation returned; the wait for them runs in real time, as they
    // travel. A datagram of the test's own, sent after them, shows when a third one would have come.
    QUdpSocket end;
    end.writeDatagram("end", QHostAddress::LocalHost, listener.localPort());
    QList<QByteArray> notices;
    bool ended = false;
    // Reading stops once the end marker and at least two notices are in, or when a 30-second wait
    // brings nothing new.
    while (!(ended && notices.size() >= 2) && (listener.hasPendingDatagrams() || listener.waitForReadyRead(30000))) {
        while (listener.hasPendingDatagrams()) {
            const QByteArray datagram = listener.receiveDatagram().data();
            if (datagram == "end")
                ended = true;
            else
                notices << datagram;
        }
    }
    const QByteArray expected = QByteArray("\x00\x03\x00\xE0", 4) + "127.000.000.001" + QByteArray(1, '\0');
    // Two identical notices, each made of the fixed 4-byte head, the zero-padded dotted address
    // and a terminating zero.
    EXPECT_EQ(notices, (QList<QByteArray> { expected, expected }));

    // All three of A's groups end not connected with handle 0, while Annex's Dock, held by B,
    // keeps its mark.
    EXPECT_EQ(GroupRows(), (QStringList { "North|0|0", "South|0|0", "Named|0|0", "Dock|1|0" }));
}

TEST_F(ExplFormTest, WithEverySlotTakenTheOpenIsRefusedAndTheChannelClosed)
{
    AddSerialLine("Line");
    // Every slot gets a handle from 100 up that the engine never opened, so no slot is free for
    // the serial line.
    for (int i = 0; i < LinkTableSize; ++i)
        a->form->ConnectionSlots[i].PortHandle = 100 + i; // slots of links the engine does not know

    a->explorer->ConnectLocation(false, QString());

    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_EQ(GroupRows(), QStringList { "Line|0|0" });
    EXPECT_FALSE(a->engine.IsChannelOpen(1));
    EXPECT_EQ(a->explorer->OpenGroupCount(), 0);
    // String 4997 followed by the group's name.
    EXPECT_TRUE(JobLines(*a).contains(LoadLangString(4997) + "Line"));
    EXPECT_FALSE(Holder().Connected);
    EXPECT_FALSE(a->form->Timer1->Enabled());
    // The refused open leaves the slots it found exactly as they were.
    EXPECT_EQ(a->form->ConnectionSlots[LinkTableSize - 1].PortHandle, 100 + LinkTableSize - 1);
}

TEST_F(ExplFormTest, AProgramStartingOnTheHostOfAnotherLeavesItsLiveLeaseAlone)
{
    // Two runs of the program by one user on one host, each with the name the program gives its run.
    Workstation& running = SecondWorkstation(QString());
    // Built on the same folder after the running one, also with an empty id, so it takes the
    // program's own run name; the next check shows the two names differ.
    auto starting = std::make_unique<Workstation>(folder.path(), QString());
    Use(*a);
    EXPECT_NE(running.explorer->WorkstationId, starting->explorer->WorkstationId);
    Use(running);
    ASSERT_TRUE(running.explorer->Lease().Claim(Location));

    Use(*starting);
    // The starting run neither clears the running one's live mark nor claims the location.
    EXPECT_FALSE(starting->explorer->ClearLeftoverLocationMark(Location, true));
    EXPECT_FALSE(starting->explorer->Lease().Claim(Location));
    Use(*a);
    EXPECT_TRUE(Holder().Connected);
    EXPECT_EQ(Holder().Workstation, running.explorer->WorkstationId);
    // The fixture's destructor closes only a and b, so this explorer's UDP server is closed here.
    starting->explorer->IdUDPServer1->close();
}

TEST_F(ExplFormTest, AStaleLeaseIsTakenOverOnlyAfterTheQuestionWhenSomeoneAsks)
{
    AddSerialLine("Line");
    Workstation& other = SecondWorkstation();
    other.AddGroupNode("Line");
    Use(other);
    ASSERT_TRUE(other.explorer->Lease().Claim(Location));
    Use(*a);
    // The test clock moves one second past the stale limit, so WS-B's lease counts as stale.
    clock.Advance((TLocationLease::StaleSeconds + 1) * 1000);

    // Cancel leaves it as it is.
    boxes.Answer(vcl::mrCancel);
    a->explorer->ConnectLocation(false, QString());
    EXPECT_EQ(ConnectedLocationNode, nullptr);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0],
        "'O'Brien's' is already connected by operator 'ADSSYS'. Do you wish to try to connect anyway?");
    // The stale question offers Yes and Cancel.
    EXPECT_EQ(boxes.Shown()[0].buttons, vcl::mbYesCancel);
    EXPECT_TRUE(JobLines(*a).contains("Job aborted."));
    EXPECT_EQ(Holder().Workstation, "WS-B");

    // Unattended (a reconnection), the stale lease is taken over and says so.
    a->form->Unattended = true;
    a->explorer->ConnectLocation(false, QString());
    EXPECT_EQ(ConnectedLocationNode, a->locationNode);
    EXPECT_EQ(Holder().Workstation, "WS-A");
    // String 4998 followed by the former holder's user and workstation; no box is shown this time,
    // so the count stays 1.
    EXPECT_TRUE(JobLines(*a).contains(LoadLangString(4998) + "ADSSYS, WS-B"));
    EXPECT_EQ(boxes.Texts().size(), 1);

    // The first workstation's lease is renewed by its 12-second check; the other one's is gone for good.
    a->form->Timer1->SetEnabled(false);
    const qint64 claimed = Holder().Heartbeat;
    // Advancing 12000 ms on the test clock moves the heartbeat by 12, so the heartbeat is kept in
    // seconds.
    clock.Advance(12000);
    EXPECT_TRUE(a->explorer->tmr1Min->Enabled());
    EXPECT_EQ(Holder().Heartbeat, claimed + 12);
    Use(other);
    // B's renewal fails, because A now holds the lease.
    EXPECT_FALSE(other.explorer->Lease().Renew(Location));
    Use(*a);
}

TEST_F(ExplFormTest, OneGroupConnectsAloneAndTheLocationThenNeedsAFullSend)
{
    AddSerialLine("Line");
    // A second serial group on COM 9 with SEND_OK false.
    AddGroup("Off", { { "CON_TYPE", 0 }, { "COM_PORT", 9 }, { "SEND_OK", false } });

    // true with a group name connects that one group alone.
    a->explorer->ConnectLocation(true, "Line");

    EXPECT_EQ(ConnectedLocationNode, a->locationNode);
    EXPECT_EQ(GroupRows(), (QStringList { "Line|1|1", "Off|0|0" }));
    EXPECT_TRUE(a->explorer->PartialConnection);
    EXPECT_EQ(SendState(), "F");
    // After a partial connection the full send button is shown and the changes button is not.
    EXPECT_TRUE(ToolButtonVisible(a->form->findChild<QToolButton*>("btnSendFull")));
    EXPECT_FALSE(ToolButtonVisible(a->form->findChild<QToolButton*>("btnSendChanges")));

    // Marking another location changes only its row; twice is the same as once.
    AppendRow(a->dm->TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", "Annex" }, { "SENDCOK", "T" } });
    // Marking the same location twice still leaves "F", and a location with no row is passed over.
    a->explorer->MarkFullSendNeeded("Annex");
    a->explorer->MarkFullSendNeeded("Annex");
    a->explorer->MarkFullSendNeeded("Nowhere");
    ads::TAdsTable locations(a->dm->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    ASSERT_TRUE(locations.Locate("LOCATION", { "Annex" }));
    EXPECT_EQ(locations.FieldByName("SENDCOK").AsString(), "F");

    // A group with SEND_OK false is refused with a job line, and the connected location and its
    // rows stay as they were.
    a->explorer->ConnectLocation(true, "Off");
    EXPECT_TRUE(JobLines(*a).contains("Connection is disabled!"));
    EXPECT_EQ(GroupRows(), (QStringList { "Line|1|1", "Off|0|0" }));
    EXPECT_EQ(ConnectedLocationNode, a->locationNode);
}

TEST_F(ExplFormTest, AnAbruptCloseSendsNothingToTheLineAndFreesEverySlotOfTheGroup)
{
    sim::TcpPanelSimulator& north = AddConverter("North", "GATEWAY IS ON");
    AddSerialLine("Line");
    TQVExplForm& explorer = *a->explorer;
    explorer.ConnectLocation(false, QString());
    ASSERT_EQ(explorer.OpenGroupCount(), 2);
    // A slot left from an earlier link of the same group.
    a->form->ConnectionSlots[5].PortHandle = 77;
    a->form->ConnectionSlots[5].GroupName = "North";

    // The lost-link path closes the group without a word to its gateway.
    ASSERT_TRUE(explorer.FindConnGroupRecord("North", Location));
    // This overload takes only the location, so it closes the group that FindConnGroupRecord has
    // just found.
    static_cast<ExplorerReplyServices&>(explorer).CloseConnectionGroup(Location);

    // No disconnect dialogue reaches the gateway, yet the TCP link still closes.
    EXPECT_EQ(gateways[0]->DisconnectsSeen(), 0);
    EXPECT_TRUE(north.WaitForDisconnected(30s));
    EXPECT_EQ(a->form->ConnectionSlots[0].PortHandle, 0);
    EXPECT_TRUE(a->form->ConnectionSlots[0].GroupName.isEmpty());
    // The freed slot keeps the time of its loss.
    EXPECT_TRUE(a->form->ConnectionSlots[0].LossTime.isValid());
    // The leftover slot 5 of the same group is freed too, and Line keeps slot 1, which is now the
    // last one.
    EXPECT_EQ(a->form->ConnectionSlots[5].PortHandle, 0);
    EXPECT_EQ(a->form->ConnectionSlots[1].GroupName, "Line");
    EXPECT_EQ(explorer.LastSlotIndex(), 1);
    EXPECT_EQ(explorer.OpenGroupCount(), 1);
    // North's COM_HANDEL stays 1 in the group row, while its reader's handle goes to 0.
    EXPECT_EQ(GroupRows(), (QStringList { "North|0|1", "Line|1|2" }));
    EXPECT_EQ(ReaderHandles(), (QStringList { "North|0", "Line|2" }));
    EXPECT_EQ(NodeStateImage(a->GroupNode("North")), NoStateImage);
    EXPECT_EQ(ConnectedLocationNode, a->locationNode); // the location stays connected by its other group

    // The count never goes below 0.
    explorer.OpenGroupCount_ = 0;
    ASSERT_TRUE(explorer.FindConnGroupRecord("Line", Location));
    explorer.CloseConnectionGroup(Location, false);
    EXPECT_EQ(explorer.OpenGroupCount(), 0);
    EXPECT_EQ(OpenSlots(*a), 0);
}

// ---- The operator's Connect and Disconnect commands ----

namespace {

// The location's state before the command: free, fully connected, only North connected, or held by
// WS-B with a live or an aged lease.
enum class Before { Nothing, Connected, NorthOnly, HeldElsewhere, HeldElsewhereStale };

struct CommandCase {
    const char* name;
    Before before;
    const char* target; // a connection group chosen in the site tree; empty: the location
    bool connect; // else Disconnect
    // Box answers, queued in this order before the command.
    std::vector<int> answers;
    // Expected box texts in order; any HeldText in it is replaced by the refusal text before the
    // comparison.
    QStringList boxes;
    QStringList rows; // "GROUP|CONNECTED" after the command
    bool connectedAfter;
    int northConnections; // connections the North converter saw in all
};

// Names each case by its name in gtest's output.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectCommands : public ExplFormTest, public ::testing::WithParamInterface<CommandCase> {
protected:
    QStringList OpenRows()
    {
        QStringList rows;
        // Keeps the first two fields, so "North|1|1" becomes "North|1".
        for (const QString& row : GroupRows())
            rows << row.section('|', 0, 1);
        return rows;
    }
    // The operator picks the node in the site tree, which has the focus, with the list view shown.
    void Pick(QTreeWidgetItem* node)
    {
        TQVMainForm& form = *a->form;
        form.SelectedLocation = "List View";
        form.show();
        QApplication::setActiveWindow(&form);
        form.QVTreeView->setFocus();
        // Root and location are expanded so the node can become current; the focus and the current
        // item are asserted before the command runs.
        a->root->setExpanded(true);
        a->locationNode->setExpanded(true);
        form.QVTreeView->setCurrentItem(node);
        ASSERT_TRUE(form.QVTreeView->hasFocus());
        ASSERT_EQ(form.QVTreeView->currentItem(), node);
    }
    void HoldElsewhere(bool stale)
    {
        Workstation& other = SecondWorkstation();
        Use(other);
        ASSERT_TRUE(other.explorer->Lease().Claim(Location));
        Use(*a);
        // A's location node gets the held-elsewhere image.
        SetNodeStateImage(a->locationNode, HeldElsewhereStateImage);
        if (stale)
            clock.Advance((TLocationLease::StaleSeconds + 1) * 1000);
    }
};

// The refusal of a location another workstation holds (string 4996 and the holder).
const QString HeldText = "<held elsewhere>";

} // namespace

// Each case sets up the location, picks its target node, queues its answers and runs Connect
// through the action or Disconnect through the menu handler.
TEST_P(ConnectCommands, AskRefuseAndActOnTheirTarget)
{
    const CommandCase& c = GetParam();
    // North and South answer through a gateway; Spare points at port 1 with SEND_OK false, so it
    // is refused as disabled.
    sim::TcpPanelSimulator& north = AddConverter("North", "GATEWAY IS ON");
    AddConverter("South", "GATEWAY IS ON");
    AddGroup("Spare", { { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" }, { "TCP_PORT", "1" }, { "SEND_OK", false } });
    switch (c.before) {
    case Before::Connected:
        a->explorer->ConnectLocation(false, QString());
        break;
    case Before::NorthOnly:
        a->explorer->ConnectLocation(true, "North");
        break;
    case Before::HeldElsewhere:
    case Before::HeldElsewhereStale:
        HoldElsewhere(c.before == Before::HeldElsewhereStale);
        break;
    case Before::Nothing:
        break;
    }
    // Setting up the starting state must have shown no box, so the texts compared later come from
    // the command alone.
    ASSERT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    // A pending automatic reconnection is dropped by either command.
    a->form->tmrReconnect->SetEnabled(true);
    a->form->ReconnectSlots[0].Free = false;

    // An empty target picks the location node; otherwise the group node in A's tree is picked.
    Pick(*c.target ? a->GroupNode(c.target) : a->locationNode);
    for (int answer : c.answers)
        boxes.Answer(answer);
    // The tool-bar buttons and menu items carry the actions; Disconnect is reached even while it is
    // disabled, as from the location property dialog.
    if (c.connect)
        a->explorer->actConnect->trigger();
    else
        a->explorer->Disconnect1Click();

    QStringList expected = c.boxes;
    // The refusal names B's holder in parentheses.
    expected.replaceInStrings(HeldText, LoadLangString(4996) + "O'Brien's (ADSSYS, WS-B)");
    EXPECT_EQ(boxes.Texts(), expected);
    EXPECT_EQ(OpenRows(), c.rows);
    EXPECT_EQ(ConnectedLocationNode != nullptr, c.connectedAfter);
    // Each new connection to North counts, so a reconnect brings the total to 2.
    EXPECT_EQ(north.Connections(), c.northConnections);
    EXPECT_FALSE(a->form->tmrReconnect->Enabled());
    EXPECT_TRUE(a->form->ReconnectSlots[0].Free);
    // A live lease elsewhere stays with WS-B whatever the command did.
    if (c.before == Before::HeldElsewhere) {
        EXPECT_EQ(Holder().Workstation, "WS-B");
    }
}

// One case per row, and the name generator turns each case's name into the test name;
// ReconnectYes, for example, expects one question, the open rows unchanged and 2 North
// connections, while ReconnectNo expects the same with 1.
INSTANTIATE_TEST_SUITE_P(Table, ConnectCommands,
    ::testing::Values(
        CommandCase { "ConnectLocationOk", Before::Nothing, "", true, { vcl::mrOk },
            { "Connecting to location 'O'Brien's', continue?" }, { "North|1", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "ConnectLocationCancel", Before::Nothing, "", true, { vcl::mrCancel },
            { "Connecting to location 'O'Brien's', continue?" }, { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "ReconnectNo", Before::Connected, "", true, { vcl::mrNo },
            { "Already connected to 'O'Brien's', reconnect?" }, { "North|1", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "ReconnectYes", Before::Connected, "", true, { vcl::mrYes },
            { "Already connected to 'O'Brien's', reconnect?" }, { "North|1", "South|1", "Spare|0" }, true, 2 },
        CommandCase { "LiveLeaseElsewhereRefusedWithoutQuestion", Before::HeldElsewhere, "", true, {},
            { HeldText }, { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "StaleLeaseTakenAfterOneQuestion", Before::HeldElsewhereStale, "", true, { vcl::mrYes },
            { "Another user is already connected to 'O'Brien's'.  Try to connect anyway?" },
            { "North|1", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "StaleLeaseKeptOnNo", Before::HeldElsewhereStale, "", true, { vcl::mrNo },
            { "Another user is already connected to 'O'Brien's'.  Try to connect anyway?" },
            { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "ConnectOneGroup", Before::Nothing, "South", true, { vcl::mrOk },
            { "Connecting to group 'South', continue?" }, { "North|0", "South|1", "Spare|0" }, true, 0 },
        CommandCase { "ConnectGroupOfAHeldLocationRefused", Before::HeldElsewhere, "North", true, {},
            { "Unable to connect group, the group location is connected by a different user." },
            { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "ConnectDisabledGroup", Before::Nothing, "Spare", true, { vcl::mrOk },
            { "Connecting to group 'Spare', continue?", "Connection is disabled." },
            { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "ConnectedGroupReconnectNo", Before::Connected, "North", true, { vcl::mrOk, vcl::mrNo },
            { "Connecting to group 'North', continue?", "Group 'North' is already connected, reconnect now?" },
            { "North|1", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "ConnectedGroupReconnectYes", Before::Connected, "North", true, { vcl::mrOk, vcl::mrYes },
            { "Connecting to group 'North', continue?", "Group 'North' is already connected, reconnect now?" },
            { "North|1", "South|1", "Spare|0" }, true, 2 },
        CommandCase { "DisconnectWithNothingConnected", Before::Nothing, "", false, {},
            { "There are not any locations connected." }, { "North|0", "South|0", "Spare|0" }, false, 0 },
        CommandCase { "DisconnectLocationYes", Before::Connected, "", false, { vcl::mrYes },
            { "Disconnect location: O'Brien's?" }, { "North|0", "South|0", "Spare|0" }, false, 1 },
        CommandCase { "DisconnectLocationNo", Before::Connected, "", false, { vcl::mrNo },
            { "Disconnect location: O'Brien's?" }, { "North|1", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "DisconnectOneOfTwoOpenGroups", Before::Connected, "North", false, { vcl::mrOk },
            { "Disconnect group 'North', continue?" }, { "North|0", "South|1", "Spare|0" }, true, 1 },
        CommandCase { "DisconnectTheLastOpenGroupTakesTheLocationDown", Before::NorthOnly, "North", false,
            { vcl::mrOk }, { "Disconnect group 'North', continue?" }, { "North|0", "South|0", "Spare|0" }, false,
            1 },
        CommandCase { "DisconnectAGroupThatIsNotOpenHere", Before::NorthOnly, "South", false, {}, {},
            { "North|1", "South|0", "Spare|0" }, true, 1 }),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(ExplFormTest, ConnectIsEnabledForEveryNodeButTheRoot)
{
    AddSerialLine("Line");
    QTreeWidget* tree = a->form->QVTreeView;
    // Root gives disabled, group and location give enabled, and going back to the root gives
    // disabled again, so the action's state follows the current node.
    tree->setCurrentItem(a->root);
    EXPECT_FALSE(a->explorer->actConnect->isEnabled());
    tree->setCurrentItem(a->GroupNode("Line"));
    EXPECT_TRUE(a->explorer->actConnect->isEnabled());
    tree->setCurrentItem(a->locationNode);
    EXPECT_TRUE(a->explorer->actConnect->isEnabled());
    tree->setCurrentItem(a->root);
    EXPECT_FALSE(a->explorer->actConnect->isEnabled());
}
