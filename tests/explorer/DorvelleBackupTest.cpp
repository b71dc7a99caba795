// The backup and restore of one Dorvelle panel from its properties dialog, carried out by the real
// explorer and engine against a simulated Dorvelle node on loopback TCP, every timer on the test clock.
#include "ExplorerLineFixture.h"

#include "config/Prop47TqForm.h"
#include "sim/DorvellePanel.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderDoorState.h"

#include "platform/ads/Table.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The node address the simulated reader answers at; the reader rows, the dialog and the expected
// card send all use this same number.
constexpr std::uint8_t Node = 3;
// The same revision goes to the simulated identity, the seeded memory and the reader row's SW_REV,
// so the explorer and the node agree on it.
constexpr std::uint16_t Firmware = 230; // with the transaction log block

// Builds one simulated Dorvelle node, the site rows that point the explorer at it over an open
// loopback link, and the properties dialog for that reader.
class DorvelleBackupTest : public ExplorerLineFixture {
protected:
    DorvelleBackupTest()
        : panels(memory, doors)
        , link(bus)
    {
        bus.SetPassword(Password);
        // Every message on the bus goes to the simulated panel; a message it has no answer for
        // yields an empty list of replies.
        bus.SetResponder(
            [this](const sim::ReceivedMessage& m) { return panels.Answer(m).value_or(std::vector<sim::Bytes> {}); });
        sim::DorvellePanel::Identity identity;
        identity.name = "Gate";
        identity.firmware = Firmware;
        panels.AddReader(Node, identity, sim::ReaderConfigMemory::Seeded(1, Firmware, Node));

        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        // The link is opened before the reader row is written, because both the row's COM_HANDEL
        // and connection slot 0 carry the handle it returns.
        port = Open(link);
        form->ConnectionSlots[0].PortHandle = port;
        form->ConnectionSlots[0].GroupName = "Line";
        Add("READERS.DBF",
            { { "READER_ID", "Gate" }, { "NODE_ID", Node }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 24 }, { "COMM_OK", true }, { "COM_HANDEL", int(port) }, { "RDR_TYPE", 1 },
                { "SW_REV", Firmware } });
        Add("RDRCFG.DBF", { { "READER_ID", "Gate" }, { "NODE_ID", Node }, { "LOCATION", Site }, { "RDR_TYPE", 1 } });
        ShowSite(1);
        StartTestClock();

        Prop47TqLinks links;
        links.Engine = &engine;
        links.State = form.get();
        links.Shell = form.get();
        links.Explorer = explorer.get();
        // The dialog reaches the engine, run state, shell and explorer through these links; Port,
        // NodeId, ReaderName and LocationName then point it at the one reader "Gate".
        properties = std::make_unique<TProp47TqForm>(links);
        properties->Port = port;
        properties->NodeId = Node;
        properties->ReaderName = "Gate";
        properties->LocationName = Site;
    }
    // The dialog is destroyed first, while the engine, explorer and simulated link that its links
    // point to still exist.
    ~DorvelleBackupTest() override { properties.reset(); }

    void Settle() override { EXPECT_TRUE(SettleLines({ &link })) << "the lines did not settle"; }

    void Press(const char* button) { properties->findChild<QPushButton*>(button)->click(); }

    sim::PanelBus bus;
    sim::ReaderConfigMemory memory;
    sim::ReaderDoorState doors;
    sim::DorvellePanel panels;
    sim::TcpPanelSimulator link;
    comm::PortHandle port = 0;
    std::unique_ptr<TProp47TqForm> properties;
};

} // namespace

TEST_F(DorvelleBackupTest, BackupThenRestoreFromTheDialogPutsTheNodesMemoryBackAsItWas)
{
    Press("BackupSettingsBtn");
    // The click only starts tmrGetConfig; the backup then runs on the test clock until that timer
    // is off, for up to 600000 ms.
    ASSERT_TRUE(explorer->tmrGetConfig->Enabled());
    ASSERT_TRUE(RunUntil([&] { return !explorer->tmrGetConfig->Enabled(); }, 600000));
    EXPECT_EQ(log.last(), "Job complete") << log.join("|").toStdString();
    // This snapshot of the node's memory, taken right after the backup, is what the restore has to
    // bring back.
    const sim::ReaderConfig before = memory.Memory(Node);
    for (ads::TAdsTable* table : { &dm->apllRdrCfg, &dm->ApllReaders })
        table->Close();

    // The node is replaced by a factory-blank one under another name.
    sim::DorvellePanel::Identity blank;
    blank.name = "Spare";
    blank.firmware = Firmware;
    // Adding a reader at the same node again, without seeded memory, puts a blank one in its
    // place; the next assertion proves the memory really changed, so the final equality is the
    // restore's work.
    panels.AddReader(Node, blank);
    ASSERT_FALSE(memory.Memory(Node) == before);
    log.clear();

    Press("RestoreSettingsBtn");
    ASSERT_TRUE(explorer->tmrRestore->Enabled());
    ASSERT_TRUE(RunUntil([&] { return !explorer->tmrRestore->Enabled(); }, 600000));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    EXPECT_FALSE(log.join("|").contains("Could not")) << log.join("|").toStdString();
    EXPECT_TRUE(memory.Memory(Node) == before);
    EXPECT_EQ(panels.Name(Node), "Gate");
    // Exactly one card send follows the restore, for this port and node.
    EXPECT_EQ(n.cards.calls, QStringList { QString("SendUsersToReader %1 %2").arg(port).arg(Node) });
}
