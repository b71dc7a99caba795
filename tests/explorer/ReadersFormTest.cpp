// The new-readers window against the real engine and a panel simulator over loopback TCP: each saved
// name reaches its reader as the exact Set Reader ID message, and OK is refused while a found reader
// carries the name of another reader of its location.
#include "comm/EngineFixture.h"

#include "comm/Crc16.h"
#include "explorer/ReadersForm.h"
#include "widgets/DBGrid.h"
#include "data/DataModule.h"
#include "texts/LangStrings.h"
#include "widgets/Navigator.h"
#include "platform/ads/Dictionary.h"
#include "platform/vcl/MessageBoxes.h"
#include "sim/MessageDecoder.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QPushButton>
#include <QToolButton>

namespace {

using namespace commtest;

// One row's node, name and serial for AddRow. The same shape serves both READERS.DBF and
// NEWRDRS.DBF.
struct FoundReader {
    int node;
    const char* name;
    const char* serial;
};

// Builds a data module, opens a TCP line from the fixture's engine to the simulator, and stores a
// single known reader: node 7, "Front Door", at location Main.
class ReadersFormTest : public EngineFixture {
protected:
    ReadersFormTest()
        : tcp(bus)
    {
        // DM must be set before findReader runs, because findReader reads DM->ApllReaders.
        OpenDataModule(dm, folder.path());
        DM = &dm;
        handle = OpenTcp(tcp);
        // The duplicate-name check looks up (location, name) on the RDRLR index and opens the
        // table on first use.
        explorer.findReader = [](const QString& name, const QString& location) {
            ads::TAdsTable& readers = DM->ApllReaders;
            if (!readers.Active())
                readers.Open();
            readers.SetIndexName("RDRLR");
            return readers.FindKey({ location, name });
        };
        // This row uses handle, so OpenTcp has to run first.
        AddRow("READERS.DBF", { 7, "Front Door", "S9" });
    }

    ~ReadersFormTest() override { DM = nullptr; }

    // Every row lands in location Main on the open handle. The target table must have all five
    // fields.
    void AddRow(const char* table, const FoundReader& reader)
    {
        ads::TAdsTable rows(dm.TalvexConnection, table);
        rows.Open();
        rows.Append();
        rows.FieldByName("NODE_ID").SetInteger(reader.node);
        rows.FieldByName("READER_ID").SetString(reader.name);
        rows.FieldByName("SERIAL_NUM").SetString(reader.serial);
        rows.FieldByName("COM_HANDEL").SetInteger(handle);
        rows.FieldByName("LOCATION").SetString("Main");
        rows.Post();
    }

    // Set Reader ID to node as the panel must receive it (CRC left off).
    static sim::Bytes SetReaderId(std::uint8_t node, const std::string& name)
    {
        const std::uint16_t password = comm::NetworkPasswordValueOf(Password);
        sim::Bytes message { node, 2, 0, 0x37, static_cast<std::uint8_t>(password >> 8),
            static_cast<std::uint8_t>(password) };
        message.insert(message.end(), name.begin(), name.end());
        message.resize(6 + 20, 0);
        return message;
    }

    // The messages the panels received, without their CRC.
    std::vector<sim::Bytes> Messages(std::size_t count)
    {
        // This waits until at least count messages have arrived, then returns all of them. Each
        // one must have passed its CRC and password checks.
        EXPECT_TRUE(WaitForMessages(bus, count));
        std::vector<sim::Bytes> messages;
        for (const sim::ReceivedMessage& received : bus.Received()) {
            EXPECT_TRUE(received.crcOk && received.passwordOk);
            // Drops the two trailing CRC bytes.
            messages.emplace_back(received.bytes.begin(), received.bytes.end() - 2);
        }
        return messages;
    }

    TempFolder folder;
    TDM dm;
    sim::TcpPanelSimulator tcp;
    comm::PortHandle handle = 0;
    RecordingExplorer explorer;
    vcl::MessageBoxRecorder boxes;
};

TEST_F(ReadersFormTest, ANameSavedInTheGridReachesTheReaderAtOnce)
{
    AddRow("NEWRDRS.DBF", { 5, "", "S1" });
    AddRow("NEWRDRS.DBF", { 6, "Old Name", "S2" });
    TfrmReaders form(engine, explorer);
    form.show();
    // Only the two rows stored in NEWRDRS.DBF are shown.
    ASSERT_EQ(form.DBGrid1->rowCount(), 2);
    EXPECT_EQ(form.DBGrid1->horizontalHeaderItem(1)->text(), LoadLangString(1760));
    EXPECT_EQ(form.DBNavigator1->Hint(TNavigator::nbPost), LoadLangString(3075));

    // Editing a cell starts an edit. Post ends it and sends the name right away, with no OK
    // needed.
    form.DBGrid1->EditCell(0, 1, "Lobby");
    EXPECT_TRUE(form.Editing);
    form.DBNavigator1->ButtonAt(TNavigator::nbPost)->click();
    EXPECT_FALSE(form.Editing);
    const std::vector<sim::Bytes> sent = Messages(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], SetReaderId(5, "Lobby"));
    // The simulator's own decoder agrees on the type byte.
    EXPECT_EQ(sim::Decode(bus.Received()[0].bytes).type, 0x37);

    // A cleared name is sent as an empty one; OK saves the row being edited first.
    form.DBGrid1->EditCell(1, 1, "");
    // Row 1's edit is still open when OK is clicked. The second message proves OK posted it first.
    form.BitBtn1->click();
    EXPECT_EQ(Messages(2).at(1), SetReaderId(6, ""));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The dialog closes its readers table when accepted.
    EXPECT_FALSE(form.apllReaders.Active());
}

TEST_F(ReadersFormTest, ANameAnotherReaderOfTheLocationHasBlocksOk)
{
    AddRow("NEWRDRS.DBF", { 5, "Front Door", "S1" });
    TfrmReaders form(engine, explorer);
    form.show();
    form.BitBtn1->click();
    EXPECT_EQ(boxes.Texts(),
        QStringList({ "Reader name 'Front Door' is already in the location, please rename now." }));
    // Neither Accepted nor Rejected: the dialog stays open.
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.isVisible());

    // Renamed in the grid (which sends the name), OK goes through.
    boxes.Clear();
    form.DBGrid1->EditCell(0, 1, "Back Door");
    form.BitBtn1->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Only one message is sent, the one from the grid edit. OK sends nothing further.
    EXPECT_EQ(Messages(1).at(0), SetReaderId(5, "Back Door"));
}

TEST_F(ReadersFormTest, TheSameReaderFoundAgainPassesAndCancelSkipsTheCheck)
{
    AddRow("NEWRDRS.DBF", { 7, "Front Door", "S9" }); // the known reader itself
    {
        TfrmReaders form(engine, explorer);
        form.show();
        form.BitBtn1->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    AddRow("NEWRDRS.DBF", { 5, "Front Door", "S1" });
    TfrmReaders form(engine, explorer);
    form.show();
    // Cancel closes the form with no name check and no message box, even though a duplicate name
    // is present.
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // Neither form sent anything, since no name was edited.
    EXPECT_EQ(bus.ReceivedCount(), 0u);
}

} // namespace
