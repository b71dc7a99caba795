// The panel properties dialogs on the real explorer, main window and engine against simulated readers on
// loopback TCP: a new Device ID reaches the panel, the site tables and the main window's contents list, and
// the reader type None, In, Out tells the panel to leave one fixed reader group before it joins the other,
// from the QV-LPX dialog and from the 46TQ+ dialog, also when the site was built in another language.
#include "DoorLineFixture.h"
#include "GroupControlBytes.h"

#include "config/PanelPropsForm.h"
#include "config/Prop47TqForm.h"

#include "comm/Crc16.h"
#include "comm/NetMessage.h"
#include "sim/DorvellePanel.h"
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
        bus.SetResponder([this](const sim::ReceivedMessage& m) { return Answer(m); });
        Add("GROUPS.DBF", { { "GROUP_ID", BuiltText(130) }, { "LOCATION", Site }, { "GRP_NODE", 224 } });
        Add("GROUPS.DBF", { { "GROUP_ID", BuiltText(131) }, { "LOCATION", Site }, { "GRP_NODE", 225 } });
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

    virtual std::vector<sim::Bytes> Answer(const sim::ReceivedMessage& m)
    {
        if (m.bytes.size() > 3 && m.bytes[3] == MT::GroupControl)
            return groups.Answer(m).value_or(std::vector<sim::Bytes> {});
        if (auto out = settings.Answer(m))
            return *out;
        if (auto out = memory.Answer(m))
            return *out;
        return doors.Answer(m).value_or(std::vector<sim::Bytes> {});
    }

    // The language the site's database was built in (its fixed groups are named in it).
    virtual int DatabaseLanguage() const { return 0; }
    QString BuiltText(int id) const
    {
        const int program = LanguageOffset;
        LanguageOffset = DatabaseLanguage() * LanguageBlockSize;
        const QString text = LoadLangString(id);
        LanguageOffset = program;
        return text;
    }

    // The picture of the reader's node under the connection group, as the explorer hands it to its dialog.
    int ReaderImage(const QString& reader)
    {
        QTreeWidgetItem* line = Node("Line", ConnectionGroupNodeKind);
        for (int i = 0; line && i < line->childCount(); ++i)
            if (line->child(i)->text(0).trimmed() == reader)
                return ExplorerNodeKind(line->child(i));
        return 0;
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
        dialog->IconIndex = ReaderImage("Door 5");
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

    static sim::Bytes GroupControl(int group, bool join, std::uint8_t node = DoorNode)
    {
        return GroupControlWithoutCrc(node, group, join, Password);
    }
    // The Group Controls the readers received (those sent to one node only when given).
    std::vector<sim::Bytes> GroupControls(std::uint8_t node = 0) const
    {
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == MT::GroupControl && (node == 0 || m.bytes[0] == node))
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

// ---- The reader type on a site built in another language ----

// The language (as LanguageOffset numbers them: 0 English, 2 French, 3 German) the site's database was built
// in, and the one the program runs in.
struct Languages {
    int database;
    int program;
};

void PrintTo(const Languages& languages, std::ostream* out)
{
    *out << "built in " << languages.database << ", run in " << languages.program;
}

constexpr std::uint8_t TqNode = 7;

// Door 5 a QV-LPX, Door 7 a 46TQ+; both start in IN Readers, in the panel and in the site tables.
class ReaderTypeLanguagesTest : public PanelDialogSiteTest, public ::testing::WithParamInterface<Languages> {
protected:
    void SetUp() override
    {
        PanelDialogSiteTest::SetUp();
        sim::DorvellePanel::Identity identity;
        identity.name = "Door 7";
        identity.serial = "TQ7";
        identity.firmware = 230;
        tq.AddReader(TqNode, identity);
        tq.SetGroups(TqNode, true, false);
        groups.SetGroups("S5", { 224 });
        dm->TalvexConnection.Execute("UPDATE READERS SET RDR_TYPE = 1, SW_REV = 230 WHERE NODE_ID = 7");
        Add("RDRCFG.DBF", { { "READER_ID", "Door 7" }, { "NODE_ID", TqNode }, { "LOCATION", Site }, { "RDR_TYPE", 1 } });
        for (auto [reader, node] : { std::pair { "Door 5", 5 }, std::pair { "Door 7", 7 } })
            Add("GRP_RDR.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "GROUP_ID", BuiltText(130) },
                                   { "LOCATION", Site } });
        dm->TalvexConnection.NoteWrite();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
        LanguageOffset = GetParam().program * LanguageBlockSize;
    }
    void TearDown() override
    {
        LanguageOffset = 0;
        tqDialog.reset();
        PanelDialogSiteTest::TearDown();
    }

    int DatabaseLanguage() const override { return GetParam().database; }

    std::vector<sim::Bytes> Answer(const sim::ReceivedMessage& m) override
    {
        if (m.bytes.size() > 3 && m.bytes[0] == TqNode)
            return tq.Answer(m).value_or(std::vector<sim::Bytes> {});
        return PanelDialogSiteTest::Answer(m);
    }

    // The 46TQ+ dialog of Door 7 as the explorer opens it.
    TProp47TqForm& OpenTq()
    {
        Prop47TqLinks links;
        links.Engine = &engine;
        links.State = form.get();
        links.Shell = form.get();
        links.Explorer = explorer.get();
        tqDialog = std::make_unique<TProp47TqForm>(links);
        tqDialog->Port = handle;
        tqDialog->NodeId = TqNode;
        tqDialog->ReaderName = "Door 7";
        tqDialog->LocationName = Site;
        tqDialog->IconImageIndex = ReaderImage("Door 7");
        tqDialog->show();
        tqDialog->FormShow();
        return *tqDialog;
    }

    // The fixed groups the reader has rows in, and those its node shows under in the tree.
    QStringList FixedRows(const QString& reader)
    {
        ads::TAdsTable rows(dm->TalvexConnection, "GRP_RDR.DBF");
        rows.Open();
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName("READER_ID").AsString().trimmed() == reader
                && rows.FieldByName("GROUP_ID").AsString().trimmed() != "Lobby")
                out << rows.FieldByName("GROUP_ID").AsString().trimmed();
        return out;
    }
    QStringList FixedNodes(const QString& reader)
    {
        QStringList out;
        for (int id : { 130, 131 }) {
            QTreeWidgetItem* group = Node(BuiltText(id), ReaderGroupNodeKind);
            for (int i = 0; group && i < group->childCount(); ++i)
                if (group->child(i)->text(0).trimmed() == reader)
                    out << BuiltText(id);
        }
        return out;
    }

    // None, In, Out, None as the operator sends them from the dialog's Configuration tab: the panel leaves
    // the other fixed group before it joins one, the rows and tree follow, and the choice stays shown.
    template <class Dialog> void SendReaderTypes(Dialog& d, const QString& reader, std::uint8_t node,
        const std::function<std::set<int>()>& held)
    {
        d.PageControl1->setCurrentWidget(d.ConfigSheet);
        Run(1000);
        ASSERT_TRUE(d.PrimaryInButton->isChecked());
        struct Step {
            QRadioButton* Dialog::*button;
            std::vector<sim::Bytes> frames;
            QStringList rows;
            std::set<int> held;
        } steps[] = {
            { &Dialog::PrimaryNoneButton, { GroupControl(224, false, node), GroupControl(225, false, node) }, {}, {} },
            { &Dialog::PrimaryInButton, { GroupControl(225, false, node), GroupControl(224, true, node) },
                { BuiltText(130) }, { 224 } },
            { &Dialog::PrimaryOutButton, { GroupControl(224, false, node), GroupControl(225, true, node) },
                { BuiltText(131) }, { 225 } },
            { &Dialog::PrimaryNoneButton, { GroupControl(224, false, node), GroupControl(225, false, node) }, {}, {} },
        };
        int i = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(i++);
            d.ConfigEditBtn->click();
            (d.*step.button)->click();
            bus.Clear();
            d.ConfigSendBtn->click();
            Run(2000);
            EXPECT_EQ(GroupControls(node), step.frames);
            EXPECT_EQ(FixedRows(reader), step.rows);
            EXPECT_EQ(FixedNodes(reader), step.rows);
            EXPECT_EQ(held(), step.held);
            EXPECT_TRUE((d.*step.button)->isChecked());
        }
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    }

    sim::DorvellePanel tq { memory, doors };
    std::unique_ptr<TProp47TqForm> tqDialog;
};

TEST_P(ReaderTypeLanguagesTest, NoneInOutNoneFromTheQvLpxDialog)
{
    SendReaderTypes(Open(), "Door 5", DoorNode, [this] {
        std::set<int> held = groups.Groups("S5");
        held.erase(226);
        return held;
    });
}

TEST_P(ReaderTypeLanguagesTest, NoneInOutNoneFromThe46TqDialog)
{
    SendReaderTypes(OpenTq(), "Door 7", TqNode, [this] { return tq.Groups(TqNode); });
}

// The same language as the reference, then a site built in English run in German and the other way round,
// and one built in French run in German.
const Languages LanguagePairs[] = { { 0, 0 }, { 0, 3 }, { 3, 0 }, { 2, 3 } };

std::string PairName(const ::testing::TestParamInfo<Languages>& info)
{
    static const char* const names[] = { "English", "Dutch", "French", "German" };
    return std::string(names[info.param.database]) + "BuiltRunIn" + names[info.param.program];
}

INSTANTIATE_TEST_SUITE_P(Languages, ReaderTypeLanguagesTest, ::testing::ValuesIn(LanguagePairs), PairName);

} // namespace
