// The panel properties dialog on the real explorer, main window and engine against simulated readers on
// loopback TCP: a new Device ID reaches the panel, the site tables and the main window's contents list, and
// the reader type None, In, Out tells the panel to leave one fixed reader group before it joins the other.
#include "DoorLineFixture.h"
#include "GroupControlBytes.h"

#include "config/PanelPropsForm.h"

#include "comm/Crc16.h"
#include "comm/NetMessage.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderGroups.h"
#include "sim/ReaderSettings.h"
#include "sim/SimReaders.h"
#include "texts/LangStrings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <set>

namespace {

namespace MT = comm::MessageType;

constexpr std::uint8_t DoorNode = 5;

class PanelDialogSiteTest : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        devices.Add({ .node = DoorNode, .serial = "S5", .model = 4, .firmware = 311, .readerNumber = 1, .name = "Door 5",
            .panelSerial = "P5", .passwordValue = comm::NetworkPasswordValueOf(Password) });
        settings.AddReader(DoorNode, { 4, 311, 311, 118, "S5", "Door 5" });
        memory.AddReader(DoorNode, 4, 311, false);
        memory.SetIdentity(DoorNode, "S5", 0);
        memory.AnswerGroupReports(&groups);
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            if (m.bytes.size() > 3 && m.bytes[3] == MT::GroupControl)
                return groups.Answer(m).value_or(std::vector<sim::Bytes> {});
            if (auto out = settings.Answer(m))
                return *out;
            if (auto out = memory.Answer(m))
                return *out;
            return doors.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", Site }, { "GRP_NODE", 224 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "OUT Readers" }, { "LOCATION", Site }, { "GRP_NODE", 225 } });
        dm->TalvexConnection.Execute("UPDATE READERS SET SERIAL_NUM = 'S5' WHERE NODE_ID = 5");
        Add("RDRCFG.DBF", { { "READER_ID", "Door 5" }, { "NODE_ID", DoorNode }, { "LOCATION", Site }, { "RDR_TYPE", 4 } });
        dm->TalvexConnection.NoteWrite();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
    }

    void TearDown() override
    {
        dialog.reset();
        DoorLineFixture::TearDown();
    }

    // The dialog of Door 5 as the explorer opens it.
    TfrmPropQVACB& Open()
    {
        PanelPropsLinks links;
        links.Engine = &engine;
        links.State = form.get();
        links.Shell = form.get();
        links.Explorer = explorer.get();
        dialog = std::make_unique<TfrmPropQVACB>(links);
        dialog->ModelCode = 4;
        dialog->Port = handle;
        dialog->NodeAddress = DoorNode;
        dialog->ReaderName = "Door 5";
        dialog->LocationName = Site;
        // The reader's picture as its node in the tree shows it, as the explorer hands it over.
        QTreeWidgetItem* line = Node("Line", ConnectionGroupNodeKind);
        for (int i = 0; line && i < line->childCount(); ++i)
            if (line->child(i)->text(0).trimmed() == "Door 5")
                dialog->IconIndex = ExplorerNodeKind(line->child(i));
        dialog->show();
        dialog->FormShow();
        return *dialog;
    }

    // The contents list's first column, top to bottom.
    QStringList Listed() const
    {
        QStringList texts;
        for (int i = 0; i < form->QVListView->topLevelItemCount(); ++i)
            texts << form->QVListView->topLevelItem(i)->text(0).trimmed();
        return texts;
    }

    static sim::Bytes GroupControl(int group, bool join) { return GroupControlWithoutCrc(DoorNode, group, join, Password); }
    std::vector<sim::Bytes> GroupControls() const
    {
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == MT::GroupControl)
                out.emplace_back(m.bytes.begin(), m.bytes.end() - 2);
        return out;
    }

    sim::SimReaders devices;
    sim::ReaderGroups groups { devices };
    sim::ReaderSettings settings;
    sim::ReaderConfigMemory memory;
    std::unique_ptr<TfrmPropQVACB> dialog;
};

TEST_F(PanelDialogSiteTest, ANewDeviceIdShowsInTheMainWindowsList)
{
    QTreeWidgetItem* line = Node("Line", ConnectionGroupNodeKind);
    ASSERT_TRUE(line);
    Select(line);
    explorer->UpdateExplorerSelection();
    ASSERT_TRUE(Listed().contains("Door 5"));

    TfrmPropQVACB& form = Open();
    form.SettingsEditBtn->click();
    form.IDEdit->setText("Porch");
    form.SettingsSendBtn->click();
    Run(500);
    EXPECT_EQ(settings.Name(DoorNode), "Porch") << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(Listed().contains("Porch")) << Listed().join("|").toStdString();
    EXPECT_FALSE(Listed().contains("Door 5"));
    EXPECT_EQ(form.ReaderName, "Porch") << boxes.Texts().join("|").toStdString();
}

TEST_F(PanelDialogSiteTest, ReaderTypeNoneInOutLeavesOneGroupThenJoinsTheOther)
{
    TfrmPropQVACB& form = Open();
    form.PageControl1->setCurrentWidget(form.ConfigSheet);
    Run(500);
    ASSERT_TRUE(form.PrimaryNoneButton->isChecked());
    struct Step {
        QRadioButton* TfrmPropQVACB::*button;
        std::vector<sim::Bytes> frames;
        std::set<int> held; // the panel's fixed groups afterwards
    } steps[] = {
        { &TfrmPropQVACB::PrimaryInButton, { GroupControl(225, false), GroupControl(224, true) }, { 224 } },
        { &TfrmPropQVACB::PrimaryOutButton, { GroupControl(224, false), GroupControl(225, true) }, { 225 } },
        { &TfrmPropQVACB::PrimaryNoneButton, { GroupControl(224, false), GroupControl(225, false) }, {} },
    };
    for (const Step& step : steps) {
        form.ConfigEditBtn->click();
        (form.*step.button)->click();
        bus.Clear();
        form.ConfigSendBtn->click();
        Run(1000);
        EXPECT_EQ(GroupControls(), step.frames);
        std::set<int> held = groups.Groups("S5");
        held.erase(226);
        EXPECT_EQ(held, step.held);
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

} // namespace
