// The readers a discovery job found, from the decoding of their reports to their rows in the site tables:
// the filter step and the adding at the end of the job run on a real database in a temporary folder, with
// the real engine sending to a panel simulator over loopback TCP, and the found-readers dialog driven
// offscreen by the names of its controls.
#include "JobDialogLines.h"

#include "comm/EngineFixture.h"

#include "comm/Crc16.h"

#include "explorer/ConfigurationReport.h"
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"
#include "explorer/ReadersForm.h"

#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "sim/MessageDecoder.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The cloud sees each new reader only once it is stored: a reader it was told of before says so.
struct StoredReadersCloud : RecordingCloud {
    void CloudAddReader(ads::TAdsDataSet& readers) override
    {
        const QString name = readers.FieldByName("READER_ID").AsString().trimmed();
        ads::TAdsTable stored(DM->TalvexConnection, "READERS.DBF");
        stored.Open();
        calls << "CloudAddReader " + name + (stored.Locate("READER_ID", { name }) ? "" : " (not stored)");
    }
};

using namespace commtest;

// ---- Decoding ----

sim::Bytes Report(std::uint8_t node, std::uint8_t model, const std::string& serial, int firmware,
    std::uint8_t b18, std::uint8_t b19, std::size_t length = 40)
{
    sim::Bytes message(length, 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[2] = model;
    message[3] = 8;
    for (std::size_t i = 0; i < serial.size() && 4 + i < length; ++i)
        message[4 + i] = static_cast<std::uint8_t>(serial[i]);
    if (length > 15) {
        message[14] = static_cast<std::uint8_t>(firmware >> 8);
        message[15] = static_cast<std::uint8_t>(firmware);
    }
    if (length > 19) {
        message[18] = b18;
        message[19] = b19;
    }
    return message;
}

TEST(ConfigurationReportTest, DecodesModelFirmwareReaderNumberAndSerial)
{
    struct Case {
        const char* what;
        sim::Bytes message;
        int model, firmware, readerNumber;
        QString serial;
    };
    const Case cases[] = {
        { "model 3 below firmware 3.00: two-bit number", Report(9, 3, "A100", 299, 0x07, 0xC0), 3, 299, 3,
            "A100" },
        { "model 3 from firmware 3.00 is model 4 with five bits", Report(9, 3, "A100", 300, 0x07, 0xC0), 4,
            300, 31, "A100" },
        { "model 5: five bits", Report(9, 5, "B7", 410, 0xFA, 0x40), 5, 410, 9, "B7" },
        { "models 1 and 2 keep number 0", Report(9, 2, "C1", 500, 0x07, 0xC0), 2, 500, 0, "C1" },
        // The serial number field is ten bytes; the firmware that follows it is no part of it.
        { "ten characters without a terminator", Report(9, 1, "0123456789", 0x4142, 0, 0), 1, 0x4142, 0,
            "0123456789" },
        { "a control byte makes the serial unusable",
            Report(9, 1,
                "AB\x01"
                "C",
                100, 0, 0),
            1, 100, 0, "" },
        { "a byte of 0x80 or more too", Report(9, 1, "AB\xC3", 100, 0, 0), 1, 100, 0, "" },
        { "the text ends with the message", Report(9, 1, "XYZW", 0, 0, 0, 6), 1, 0, 0, "XY" },
    };
    for (const Case& c : cases) {
        const TConfigurationReport report = DecodeConfigurationReport(c.message);
        EXPECT_EQ(report.Node, 9) << c.what;
        EXPECT_EQ(report.Model, c.model) << c.what;
        EXPECT_EQ(report.Firmware, c.firmware) << c.what;
        EXPECT_EQ(report.ReaderNumber, c.readerNumber) << c.what;
        EXPECT_EQ(report.Serial, c.serial) << c.what;
    }
}

TEST(ConfigurationReportTest, AReaderNameIsTakenOnlyWhenItFitsAndIsPrintable)
{
    const auto name = [](const std::string& text) {
        sim::Bytes message(40, 0);
        message[3] = 54;
        std::copy(text.begin(), text.end(), message.begin() + 4);
        return DecodeReaderName(message);
    };
    EXPECT_EQ(name("Lobby"), "Lobby");
    EXPECT_EQ(name(std::string(20, 'N')), QString(20, 'N'));
    EXPECT_EQ(name(std::string(21, 'N')), "");
    EXPECT_EQ(name("Lob\x07y"), "");
    EXPECT_EQ(name("Caf\xE9"), "");
}

// ---- The filter step and the adding ----

constexpr char Site[] = "Main";

struct FoundRow {
    int node;
    const char* serial;
    const char* name = nullptr; // the serial when none
    int readerNumber = 0;
    int model = 3;
};

class NewReadersTest : public EngineFixture {
protected:
    NewReadersTest()
        : tcp(bus)
    {
        OpenDataModule(dm, folder.path());
        DM = &dm;
        handle = OpenTcp(tcp);
        form = std::make_unique<TQVMainForm>();
        form->ProgramTitle = "Site";
        form->ShowNetMessages = true;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        jobDialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = jobDialog.get();
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        Neighbours.Cloud = &cloud;
        FillSite();
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = explorer->FindLocationNode(Site);
        explorer->LocationFilter = Site;
        explorer->DiscoveryPort = handle;
        explorer->DiscoveryGroup = "Line";
    }
    ~NewReadersTest() override
    {
        explorer.reset();
        frmTagUpdateWait = nullptr;
        jobDialog.reset();
        form.reset();
        Neighbours = TNeighbourServices();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm.TalvexConnection, table, row); }
    void Reader(
        const QString& location, const QString& name, int node, const QString& serial, int readerNumber = 0)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", location }, { "GROUP_ID", "Line" },
                { "SERIAL_NUM", serial }, { "RDR_NUM", readerNumber }, { "RDR_TYPE", 3 }, { "RDR_IMG", 14 },
                { "COM_HANDEL", handle } });
        Add("RDRCFG.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", location }, { "NEED_CFG", true } });
    }
    void FillSite()
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site } });
        Add("LOCATIONS.DBF", { { "LOCATION", "Far" } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "CONNECTED", true },
                { "COM_HANDEL", handle } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", "Far" } });
        Reader(Site, "Door A", 3, "S-3", 1);
        Reader(Site, "Door B", 4, "S-4");
        Reader("Far", "Far Door", 5, "F-5");
    }
    // A found reader as the discovery job leaves it: its NEWRDRS row and its FoundReaderList entry.
    void Found(const FoundRow& row)
    {
        Add("NEWRDRS.DBF",
            { { "NODE_ID", row.node }, { "SERIAL_NUM", row.serial },
                { "READER_ID", row.name ? row.name : row.serial }, { "RDR_NUM", row.readerNumber },
                { "RDR_TYPE", row.model }, { "SW_REV", 230 }, { "COMM_OK", true }, { "LOCATION", Site },
                { "GROUP_ID", "Line" }, { "COM_HANDEL", handle }, { "PANEL_SN", "P1" } });
        explorer->FoundReaderList.Add(row.node, row.serial);
    }
    // NEWRDRS as node:serial, in its order.
    QStringList FoundRows()
    {
        ads::TAdsTable rows(dm.TalvexConnection, "NEWRDRS.DBF");
        rows.Open();
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QString("%1:%2")
                       .arg(rows.FieldByName("NODE_ID").AsInteger())
                       .arg(rows.FieldByName("SERIAL_NUM").AsString());
        return out;
    }
    int Rows(const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        ads::TAdsTable rows(dm.TalvexConnection, table);
        rows.Open();
        if (!where.isEmpty()) {
            rows.SetFilter(where, values);
            rows.SetFiltered(true);
        }
        return static_cast<int>(rows.RecordCount());
    }
    QStringList PaneLines() { return form->RawDataMemo->toPlainText().split('\n', Qt::SkipEmptyParts); }

    // Change Bus Address as the reader on node must receive it (CRC left off).
    sim::Bytes ChangeBusAddress(std::uint8_t node, const std::string& serial, std::uint8_t address)
    {
        const std::uint16_t password = comm::NetworkPasswordValueOf(Password);
        sim::Bytes message { node, static_cast<std::uint8_t>(node == comm::PcNode ? 3 : 2), 0, 20,
            static_cast<std::uint8_t>(password >> 8), static_cast<std::uint8_t>(password), 0, address };
        message.insert(message.end(), serial.begin(), serial.end());
        message.resize(18, 0); // 20 with the CRC
        return message;
    }
    std::vector<sim::Bytes> Messages(std::size_t count)
    {
        EXPECT_TRUE(WaitForMessages(bus, count));
        std::vector<sim::Bytes> messages;
        for (const sim::ReceivedMessage& received : bus.Received())
            messages.emplace_back(received.bytes.begin(), received.bytes.end() - 2);
        return messages;
    }

    // The dialog's OK (after renaming rows by index) or Cancel, clicked as the operator does.
    void AnswerDialog(bool ok, QList<std::pair<int, QString>> renames = {})
    {
        explorer->ExecReadersDialog = [this, ok, renames](TfrmReaders& dialog) {
            dialog.show();
            dialogCaption = dialog.windowTitle();
            auto* grid = dialog.findChild<TDBGrid*>("DBGrid1");
            for (const auto& [row, name] : renames)
                grid->EditCell(row, 1, name);
            dialog.findChild<QPushButton*>(ok ? "BitBtn1" : "BitBtn2")->click();
            if (dialog.isVisible()) { // OK refused: the operator cancels
                refusedOk = true;
                dialog.findChild<QPushButton*>("BitBtn2")->click();
            }
            return dialog.result();
        };
    }

    vcl::MessageBoxRecorder boxes;
    TempFolder folder;
    TDM dm;
    sim::TcpPanelSimulator tcp;
    comm::PortHandle handle = 0;
    StoredReadersCloud cloud;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> jobDialog;
    std::unique_ptr<TQVExplForm> explorer;
    QString dialogCaption;
    bool refusedOk = false;
};

TEST_F(NewReadersTest, TheFilterDropsKnownAndSerialLessReadersAndMovesClashingOnes)
{
    Found({ 3, "S-3", nullptr, 2 }); // known: only its reader number is corrected
    Found({ 6, "" }); // no serial number
    Found({ 7, "-1" });
    Found({ 4, "N-1" }); // on Door B's node
    Found({ 2, "N-2" }); // on the PC's node
    // Two new readers on one node: the first moves. The readers without a serial number are still on
    // the bus at 6 and 7, so they keep those addresses taken.
    Found({ 8, "N-3" });
    Found({ 8, "N-4" });
    Found({ 9, "N-5" }); // new on a free node
    // The find job stands at its filter step: a tick of its timer while the step runs only counts.
    FindJobRun = JobRunState();
    FindJobRun.step = 3;
    FindJobRun.tickCount = 1;
    DiscoveryDone.filterNodes = 0;
    explorer->tmrFindReaders->SetEnabled(true);

    explorer->FindStepFilterNodes();

    EXPECT_EQ(explorer->FindStepFilterNodesDone, 1);
    EXPECT_EQ(FoundRows(), QStringList({ "5:N-1", "10:N-2", "11:N-3", "8:N-4", "9:N-5" }));
    EXPECT_EQ(Rows("NEWRDRS.DBF"), 5); // packed
    EXPECT_EQ(Rows("READERS.DBF", "SERIAL_NUM = ? AND RDR_NUM = 2", { "S-3" }), 1);
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(191), LoadLangString(191) }));
    // Each moved reader is told its new address by its serial number, at its old one.
    const std::vector<sim::Bytes> sent = Messages(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], ChangeBusAddress(4, "N-1", 5));
    EXPECT_EQ(sent[1], ChangeBusAddress(2, "N-2", 10));
    EXPECT_EQ(sent[2], ChangeBusAddress(8, "N-3", 11));
    // The found-reader list follows the moves.
    EXPECT_EQ(explorer->FoundReaderList.Find(5, "N-1") != nullptr, true);
    EXPECT_EQ(explorer->FoundReaderList.Find(11, "N-3") != nullptr, true);
    EXPECT_EQ(PaneLines(),
        QStringList({ LoadLangString(4157), "Duplicate node ID = 2, serial # = N-2",
            "Duplicate node ID = 4, serial # = N-1" }));
    // The job goes on as it was, and nothing is left switched.
    EXPECT_TRUE(explorer->tmrFindReaders->Enabled());
    EXPECT_FALSE(form->JobStepBusy);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
    EXPECT_FALSE(ads::TAdsConnection::ShowDeleted());
}

TEST_F(NewReadersTest, AReaderMovedOffAClashIsNotMovedAgain)
{
    // Three found on the PC's node: each is moved once, from the node it answered on.
    Found({ 2, "N-a" });
    Found({ 2, "N-b" });
    Found({ 2, "N-c" });
    explorer->FilterFoundReaders();
    EXPECT_EQ(FoundRows(), QStringList({ "5:N-a", "6:N-b", "7:N-c" }));
    const std::vector<sim::Bytes> sent = Messages(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], ChangeBusAddress(2, "N-a", 5));
    EXPECT_EQ(sent[1], ChangeBusAddress(2, "N-b", 6));
    EXPECT_EQ(sent[2], ChangeBusAddress(2, "N-c", 7));
}

TEST_F(NewReadersTest, AClashingReaderThatChangeBusAddressCannotNameIsDropped)
{
    Found({ 4, "0123456789" }); // ten characters; the address change carries nine
    Found({ 9, "N-5" });
    explorer->FilterFoundReaders();
    EXPECT_EQ(FoundRows(), QStringList({ "9:N-5" }));
    ASSERT_EQ(PaneLines().size(), 2);
    EXPECT_TRUE(PaneLines().at(0).contains("0123456789")) << PaneLines().at(0).toStdString();
    EXPECT_EQ(explorer->FoundReaderList.Entries[0].Node, 0);
    EXPECT_EQ(bus.ReceivedCount(), 0u);
}

TEST_F(NewReadersTest, LowestFreeNodeGivesThreeToTwoHundredTwentyThree)
{
    // Door A and B hold 3 and 4; another location's reader does not count.
    EXPECT_EQ(explorer->LowestFreeNode(Site), 5);
    explorer->FoundReaderList.Add(5, "N-1");
    EXPECT_EQ(explorer->LowestFreeNode(Site), 6);
    // A deleted row that is not packed yet still holds its address.
    Reader(Site, "Gone", 6, "G-6");
    {
        ads::TAdsTable readers(dm.TalvexConnection, "READERS.DBF");
        readers.Open();
        ASSERT_TRUE(readers.Locate("READER_ID", { "Gone" }));
        readers.Delete();
    }
    EXPECT_EQ(explorer->LowestFreeNode(Site), 7);
    EXPECT_EQ(explorer->LowestFreeNode("Far"), 3);

    for (int node = 5; node <= 223; ++node)
        if (node != 6)
            Reader(Site, QString("R%1").arg(node), node, QString("X%1").arg(node));
    EXPECT_EQ(explorer->LowestFreeNode(Site), 0); // never 224, the IN Readers group's number
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(200) }));

    // A clashing reader then keeps its address.
    boxes.Clear();
    explorer->FoundReaderList.Clear();
    Found({ 4, "N-9" });
    explorer->FilterFoundReaders();
    EXPECT_EQ(FoundRows(), QStringList({ "4:N-9" }));
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(200), LoadLangString(195) }));
}

TEST_F(NewReadersTest, OkAddsEachNewReaderWithItsDefaultRows)
{
    form->MobileAccessOn = true;
    Found({ 3, "S-3", "Door A", 2 }); // already in the location
    Found({ 9, "N-5", "Lobby", 17, 4 });
    Found({ 10, "N-6", "Gate", 0, 1 });
    AnswerDialog(true);
    QStringList written; // every status line, oldest first; the backup that follows clears the memo
    KeepJobDialogLines(*jobDialog, written);

    explorer->btnTableViewClick();

    EXPECT_EQ(dialogCaption, LoadLangString(4102) + "3");
    EXPECT_FALSE(refusedOk);
    EXPECT_EQ(jobDialog->windowTitle(), LoadLangString(197));
    EXPECT_EQ(written,
        QStringList({ LoadLangString(198), LoadLangString(3403) + " Door A" + LoadLangString(4158),
            LoadLangString(4104) + "Lobby", LoadLangString(4104) + "Gate", LoadLangString(4103), LoadLangString(228) }));
    // The backup of the two new readers is under way, 27 reports each, and ends with the login question.
    EXPECT_EQ(jobDialog->DetailLines(), QStringList { LoadLangString(228) });
    EXPECT_TRUE(explorer->tmrGetConfig->Enabled());
    EXPECT_EQ(form->jobProgress->maximum(), 2 * 27);
    EXPECT_EQ(form->jobProgress->value(), 0);
    EXPECT_EQ(Rows("READERS.DBF"), 5);
    EXPECT_EQ(Rows("READERS.DBF", "SERIAL_NUM = ? AND RDR_NUM = 2", { "S-3" }), 1);
    ads::TAdsTable readers(dm.TalvexConnection, "READERS.DBF");
    readers.Open();
    ASSERT_TRUE(readers.Locate("READER_ID", { "Lobby" }));
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 9);
    EXPECT_EQ(readers.FieldByName("RDR_TYPE").AsInteger(), 4);
    EXPECT_EQ(readers.FieldByName("RDR_NUM").AsInteger(), 17);
    EXPECT_EQ(readers.FieldByName("RDR_IMG").AsInteger(), 14);
    EXPECT_EQ(readers.FieldByName("SERIAL_NUM").AsString(), "N-5");
    EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), Site);
    EXPECT_EQ(readers.FieldByName("GROUP_ID").AsString(), "Line");
    EXPECT_EQ(readers.FieldByName("COM_HANDEL").AsInteger(), handle);
    EXPECT_EQ(readers.FieldByName("PANEL_SN").AsString(), "P1");
    EXPECT_EQ(readers.FieldByName("SW_REV").AsInteger(), 230);
    EXPECT_TRUE(readers.FieldByName("COMM_OK").AsBool());
    EXPECT_FALSE(readers.FieldByName("PC_LOGIN").AsBool());
    EXPECT_FALSE(readers.FieldByName("INCLOUD").AsBool()); // the mirror marks it once the cloud took it
    ASSERT_TRUE(readers.Locate("READER_ID", { "Gate" }));
    EXPECT_EQ(readers.FieldByName("RDR_IMG").AsInteger(), 10);
    EXPECT_EQ(cloud.calls, QStringList({ "CloudAddReader Lobby", "CloudAddReader Gate" }));

    // One configuration row to back up per new reader; the readers that were there are not backed up again.
    EXPECT_EQ(Rows("RDRCFG.DBF", "NEED_CFG = True"), 2);
    EXPECT_EQ(Rows("RDRCFG.DBF", "NEED_CFG = True AND READER_ID = ?", { "Lobby" }), 1);
    EXPECT_EQ(Rows("RDRCFG.DBF", "NEED_CFG = True AND READER_ID = ?", { "Gate" }), 1);
    EXPECT_EQ(Rows("RDRCFG.DBF", "READER_ID = ? AND NODE_ID = 9 AND RDR_TYPE = 4", { "Lobby" }), 1);
    // Exactly two memberships each: Void Users with zone 0 and Master Users with zone 1.
    for (const char* name : { "Lobby", "Gate" }) {
        EXPECT_EQ(Rows("USRGRPRDR.DBF", "READER_ID = ?", { name }), 2) << name;
        EXPECT_EQ(
            Rows("USRGRPRDR.DBF", "READER_ID = ? AND GROUP_ID = ? AND TIME_ZONE = 0", { name, "Void Users" }),
            1);
        EXPECT_EQ(Rows("USRGRPRDR.DBF", "READER_ID = ? AND GROUP_ID = ? AND TIME_ZONE = 1",
                      { name, "Master Users" }),
            1);
    }
    EXPECT_EQ(Rows("USRGRPRDR.DBF"), 4);
    EXPECT_EQ(explorer->LoginAfterBackup, 1);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
    EXPECT_FALSE(dm.apllNewRdrs.Active());
    // The tree is built again with the location connected and open.
    ASSERT_NE(ConnectedLocationNode, nullptr);
    EXPECT_EQ(NodeStateImage(ConnectedLocationNode), ConnectedLocationStateImage);
    EXPECT_TRUE(ConnectedLocationNode->isExpanded());
    EXPECT_EQ(SelectedLocationNode, ConnectedLocationNode);
}

TEST_F(NewReadersTest, ANewReaderIsStoredUnsentForTheMirrorToMark)
{
    form->MobileAccessOn = true;
    Found({ 9, "N-5", "Lobby" });
    AnswerDialog(true);
    explorer->btnTableViewClick();
    EXPECT_EQ(Rows("READERS.DBF", "READER_ID = ? AND INCLOUD = False", { "Lobby" }), 1);
}

TEST_F(NewReadersTest, CancelAddsNothingAndLeavesTheConfigurationsAlone)
{
    explorer->tmrFindReaders->SetEnabled(false);
    dm.ApllReaders.Open();
    dm.ApllReaders.DisableControls(); // as the job's first step leaves them
    Found({ 9, "N-5", "Lobby" });
    AnswerDialog(false);
    explorer->btnTableViewClick();
    EXPECT_EQ(Rows("READERS.DBF"), 3);
    EXPECT_EQ(Rows("RDRCFG.DBF", "NEED_CFG = True"), 3);
    EXPECT_EQ(Rows("USRGRPRDR.DBF"), 0);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
    EXPECT_FALSE(dm.apllNewRdrs.Active());
}

TEST_F(NewReadersTest, ANameClashMustBeRenamedBeforeOk)
{
    Found({ 9, "N-5", "Door B" });
    // The first OK is refused; the operator cancels.
    AnswerDialog(true);
    explorer->btnTableViewClick();
    EXPECT_TRUE(refusedOk);
    EXPECT_EQ(Rows("READERS.DBF"), 3);

    // Renamed in the list (which sends the name to the reader), OK adds it under its new name.
    refusedOk = false;
    boxes.Clear();
    AnswerDialog(true, { { 0, "Side Door" } });
    explorer->btnTableViewClick();
    EXPECT_FALSE(refusedOk);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(Rows("READERS.DBF", "READER_ID = ? AND NODE_ID = 9", { "Side Door" }), 1);
    ASSERT_TRUE(WaitForMessages(bus, 1));
    EXPECT_EQ(sim::Decode(bus.Received()[0].bytes).type, 0x37);
}

TEST_F(NewReadersTest, NothingToAddEndsTheJobWithItsMessage)
{
    explorer->btnTableViewClick(); // nothing found
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(196) }));

    // Everything found is in the location already.
    Found({ 3, "S-3", "Door A" });
    AnswerDialog(true);
    explorer->btnTableViewClick();
    EXPECT_EQ(Rows("READERS.DBF"), 3);
    EXPECT_EQ(jobDialog->DetailLines().first(), LoadLangString(4594));
    EXPECT_EQ(explorer->LoginAfterBackup, 0);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
}

} // namespace
