// Adding site items: the name dialog's keys and length, the name checks and the duplicate loop, reader
// group numbers, a new location's rows in one transaction, and the rights each New command checks.
#include "explorer/SiteFixture.h"

#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <deque>

namespace {

// Types the text into the widget key by key.
void Type(QWidget* widget, const QString& text)
{
    // Only key presses are sent, one per character. The key code is the upper-case character and
    // the text is the character itself, so the widget's key filter sees each character as typed.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class AddSiteItemsTest : public SiteFixture {
protected:
    // The dialog's answers in order: a name (and zone) with OK, or Cancel when the name is null.
    struct Answer {
        QString name;
        QString zone;
    };
    // Each dialog run takes the next answer. It first records the text the dialog shows, then
    // either fills in the name (and the zone when one is given) and accepts, or rejects when the
    // script is empty or the next name is null. A null zone leaves the zone field as it was.
    void Script(std::deque<Answer> answers)
    {
        script = std::move(answers);
        nameDialog->ExecDialog = [this](TAddRdrDlg& dialog) {
            shownNames << dialog.RdrNameEdit->text();
            if (script.empty() || script.front().name.isNull())
                return int(QDialog::Rejected);
            dialog.RdrNameEdit->setText(script.front().name);
            if (!script.front().zone.isNull())
                dialog.edtZone->setText(script.front().zone);
            script.pop_front();
            return int(QDialog::Accepted);
        };
    }
    // Counts the table rows whose trimmed LOCATION equals the location; each comparison adds 1 or
    // 0.
    int Count(const QString& table, const QString& location)
    {
        int n = 0;
        ads::TAdsTable t(dm->TalvexConnection, table);
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            n += t.FieldByName("LOCATION").AsString().trimmed() == location;
        return n;
    }
    // Lists each group of the location as "GROUP_ID=GRP_NODE" in table order, for example
    // "Dock=227".
    QStringList GroupNumbers(const QString& location)
    {
        QStringList numbers;
        ads::TAdsTable t(dm->TalvexConnection, "GROUPS.DBF");
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("LOCATION").AsString().trimmed() == location)
                numbers << t.FieldByName("GROUP_ID").AsString().trimmed() + "=" + t.FieldByName("GRP_NODE").AsString();
        return numbers;
    }

    std::deque<Answer> script;
    QStringList shownNames;
};

TEST_F(AddSiteItemsTest, NameFieldRefusesOtherKeysAndTakesNineteenCharacters)
{
    QLineEdit* edit = nameDialog->RdrNameEdit;
    edit->clear();
    // The hyphen and the full stop are refused, each with string 404. That gives two boxes and
    // turns "Ab-9_ .z" into "Ab9_ z".
    Type(edit, "Ab-9_ .z");
    EXPECT_EQ(edit->text(), "Ab9_ z");
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(404), LoadLangString(404) }));
    edit->clear();
    // Typing 25 characters leaves 19: the field stops taking keys at that length.
    Type(edit, QString(25, 'x'));
    EXPECT_EQ(edit->text().size(), 19);
    // IsValidItemName is static, so it is checked here without running the dialog.
    EXPECT_TRUE(TAddRdrDlg::IsValidItemName("Gate [2]"));
    EXPECT_FALSE(TAddRdrDlg::IsValidItemName("O'Brien"));
    // The backslash, which a rename refuses, cannot be typed either.
    edit->clear();
    boxes.Clear();
    Type(edit, "a\\b");
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(404) });
    EXPECT_FALSE(TAddRdrDlg::IsValidItemName("Back\\slash"));
}

TEST_F(AddSiteItemsTest, NamesAreCheckedAgainOnOkAndDuplicatesFoundCaseBlind)
{
    SelectedLocationNode = Location(Site);
    // Pasted text with a quote or a backslash, a blank name, an existing group in other case, then Cancel.
    Script({ { "Bad'Name", {} }, { "Back\\slash", {} }, { "   ", {} }, { "lobby ", {} }, { QString(), {} } });
    // The row and child counts are taken first, to prove that nothing was added across the five
    // dialog runs.
    const int groups = Rows("GROUPS.DBF");
    const int children = Location(Site)->childCount();
    explorer->Group2Click();
    // The first three answers are each refused with string 404. "lobby " is refused with 147 as a
    // duplicate, and the null name then cancels without a box.
    EXPECT_EQ(boxes.Texts(),
        (QStringList { LoadLangString(404), LoadLangString(404), LoadLangString(404), LoadLangString(147) }));
    // The dialog shows the rejected text again.
    EXPECT_EQ(shownNames, (QStringList { "New Group", "Bad'Name", "Back\\slash", "   ", "lobby " }));
    EXPECT_EQ(Rows("GROUPS.DBF"), groups);
    EXPECT_EQ(Location(Site)->childCount(), children);
}

TEST_F(AddSiteItemsTest, ReaderGroupTakesTheLowestFreeNumberOfItsLocation)
{
    // O'Brien uses 224 and 226; North's numbers do not count.
    Add("GROUPS.DBF", { { "GROUP_ID", "Far" }, { "LOCATION", "North" }, { "GRP_NODE", 227 } });
    SelectedLocationNode = Location(Site);
    Script({ { "Dock", {} } });
    // The new group Dock is stored under Site with 227 and becomes the tree's current item, with
    // 227 as its node data.
    explorer->Group2Click();
    EXPECT_TRUE(GroupNumbers(Site).contains("Dock=227"));
    QTreeWidgetItem* node = Node("Dock", ReaderGroupNodeKind);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(NodeDataValue(node), 227);
    EXPECT_EQ(form->QVTreeView->currentItem(), node);
    // For North, which now holds 227, the lowest free number is 226.
    EXPECT_EQ(explorer->FreeReaderGroupNumber("North"), 226);
    // A full range refuses before the dialog.
    for (int n = 228; n <= 250; ++n)
        Add("GROUPS.DBF", { { "GROUP_ID", QString("G%1").arg(n) }, { "LOCATION", Site }, { "GRP_NODE", n } });
    boxes.Clear();
    shownNames.clear();
    explorer->Group2Click();
    // The refusal is string 144, and no dialog runs at all, since shownNames stays empty.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(144) });
    EXPECT_TRUE(shownNames.isEmpty());
}

TEST_F(AddSiteItemsTest, AccessGroupZoneIsCheckedBeforeAnythingIsWritten)
{
    SelectedLocationNode = Location(Site);
    // The zone "ab" is refused with string 4972 and the dialog runs again. The second answer, with
    // zone 5, is the one stored.
    Script({ { "Night", "ab" }, { "Night", "5" } });
    form->UserGroup1Click();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4972) });
    ads::TAdsTable groups(dm->TalvexConnection, "USRGROUPS.DBF");
    groups.Open();
    ASSERT_TRUE(groups.Locate("GROUP_ID", { "Night" }));
    EXPECT_EQ(groups.FieldByName("TIME_ZONE").AsInteger(), 5);
    EXPECT_FALSE(groups.FieldByName("INCLOUD").AsBool());
    QTreeWidgetItem* node = Node("Night", AccessGroupNodeKind);
    ASSERT_NE(node, nullptr);
    // The new access group's tree node gets two children at once.
    EXPECT_EQ(node->childCount(), 2);
    // The contents list shows the new group's zone at once.
    QStringList zones;
    for (int i = 0; i < form->QVListView->topLevelItemCount(); ++i)
        if (form->QVListView->topLevelItem(i)->text(0) == "Night")
            zones << form->QVListView->topLevelItem(i)->text(2);
    // The contents list shows the zone in two digits: 5 appears as "05".
    EXPECT_EQ(zones, QStringList { "05" });
    EXPECT_EQ(form->ReminderText, LoadLangString(4055));
    // Once the dialog is done, the zone field is hidden again but keeps the last text entered.
    EXPECT_FALSE(nameDialog->edtZone->isVisibleTo(nameDialog.get()));
    EXPECT_EQ(nameDialog->edtZone->text(), "5");
}

// With mobile access on, the cloud hears of a new access group once it is stored; the mirror marks it
// once the cloud took it.
TEST_F(AddSiteItemsTest, ANewAccessGroupGoesToTheCloudAsStored)
{
    // The recording cloud appends "group location zone" for each call and adds " (not stored)"
    // when the row is not yet in USRGROUPS. The expected lines carry no suffix, which shows the
    // row is written before the cloud is told.
    struct GroupsCloud : RecordingCloud {
        void CloudAddAccessGroup(const QString& group, const QString& location, int zone) override
        {
            ads::TAdsTable stored(DM->TalvexConnection, "USRGROUPS.DBF");
            stored.Open();
            calls << QString("%1 %2 %3%4")
                         .arg(group, location)
                         .arg(zone)
                         .arg(stored.Locate("GROUP_ID", { group }) ? "" : " (not stored)");
        }
    } cloud;
    Neighbours.Cloud = &cloud;
    form->MobileAccessOn = true;
    SelectedLocationNode = Location(Site);
    // Each pass scripts one dialog run, so the two groups yield two cloud calls in this order.
    for (const QString name : { "Night", "Weekend" }) {
        Script({ { name, "5" } });
        form->UserGroup1Click();
        ads::TAdsTable groups(dm->TalvexConnection, "USRGROUPS.DBF");
        groups.Open();
        ASSERT_TRUE(groups.Locate("GROUP_ID", { name }));
        // INCLOUD stays false after the recording cloud's call.
        EXPECT_FALSE(groups.FieldByName("INCLOUD").AsBool()) << name.toStdString();
    }
    EXPECT_EQ(
        cloud.calls, (QStringList { "Night " + QString(Site) + " 5", "Weekend " + QString(Site) + " 5" }));
    // Cleared so that nothing reaches the local cloud after it goes out of scope.
    Neighbours.Cloud = nullptr;
}

TEST_F(AddSiteItemsTest, NewLocationGetsItsDefaultRowsAndNodes)
{
    // Location1Click adds a top-level location and needs no selected location.
    Script({ { "Harbour", {} } });
    form->Location1Click();
    EXPECT_EQ(Count("LOCATIONS.DBF", "Harbour"), 1);
    // A new location gets three groups: Connection1 with node 0, and two reader groups at 224 and
    // 225.
    EXPECT_EQ(GroupNumbers("Harbour"), (QStringList { "Connection1=0", "IN Readers=224", "OUT Readers=225" }));
    EXPECT_EQ(Count("USRGROUPS.DBF", "Harbour"), 2);
    // Seventeen time-zone rows are written for the new location, alongside its two access groups.
    EXPECT_EQ(Count("TZONE.DBF", "Harbour"), 17);
    ASSERT_TRUE(explorer->FindLocationRecord("Harbour"));
    // The field reads that follow come from ApllLocations and ApllGroups as the lookups leave
    // them.
    EXPECT_EQ(dm->ApllLocations.FieldByName("SENDCOK").AsString().trimmed(), "F");
    EXPECT_EQ(dm->ApllLocations.FieldByName("DEF_LD_GRP").AsString().trimmed(), "Connection1");
    ASSERT_TRUE(explorer->FindConnGroupRecord("Connection1", "Harbour"));
    EXPECT_EQ(dm->ApllGroups.FieldByName("BAUD_RATE").AsInteger(), 38400);
    EXPECT_EQ(dm->ApllGroups.FieldByName("TCP_PORT").AsString().trimmed(), "10001");
    QTreeWidgetItem* node = Location("Harbour");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(SelectedLocationNode, node);
    // The new location's node gets 12 children and becomes both the selected location and the
    // selected tree node.
    EXPECT_EQ(node->childCount(), 12);
    EXPECT_EQ(SelectedTreeNode, node);
}

TEST_F(AddSiteItemsTest, NewLocationThatFailsMidwayLeavesNoRowAndNoNode)
{
    // Another connection holds the access-group table exclusively: the last of the location's tables
    // cannot be written.
    dm->apllUsrGroups.Close();
    dm->AdsConnectProc.Connect();
    ads::TAdsTable lock(dm->AdsConnectProc, "USRGROUPS.DBF");
    // Exclusive mode is set before Open, so the table is opened exclusively.
    lock.SetExclusive(true);
    lock.Open();
    Script({ { "Harbour", {} } });
    const int locations = Root()->childCount();
    form->Location1Click();
    // The lock is released before counting, so that Count can open USRGROUPS.
    lock.Close();
    // No table keeps a Harbour row, so the rows written before the failure were undone together.
    for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "TZONE.DBF", "USRGROUPS.DBF" })
        EXPECT_EQ(Count(table, "Harbour"), 0) << table;
    EXPECT_EQ(Location("Harbour"), nullptr);
    EXPECT_EQ(Root()->childCount(), locations);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // One box reports the failure; its text starts with string 4151 followed by the location name.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(LoadLangString(4151) + "Harbour"));
}

TEST_F(AddSiteItemsTest, RefusedOperatorsCommandsChangeNothing)
{
    SelectedLocationNode = Location(Site);
    // Four answers are queued, but no command reaches the dialog, since shownNames stays empty.
    Script({ { "X1", {} }, { "X2", {} }, { "X3", {} }, { "X4", {} } });
    struct Case {
        int exp, misc;
        std::function<void()> command;
        int refusal;
    };
    // Each case pairs ExpPriv and MiscPriv values with a command and the refusal string it must
    // show. Location1Click is refused both with exp 1 and with misc 2.
    const Case cases[] = {
        { 1, 0, [this] { form->Location1Click(); }, 4696 },
        { 0, 2, [this] { form->Location1Click(); }, 4696 },
        { 0, 2, [this] { form->NewConnection1Click(); }, 4697 },
        { 1, 0, [this] { form->Group1Click(); }, 4970 },
        { 2, 0, [this] { form->UserGroup1Click(); }, 4971 },
    };
    const int total = Rows("LOCATIONS.DBF") + Rows("GROUPS.DBF") + Rows("USRGROUPS.DBF");
    for (const Case& c : cases) {
        form->ExpPriv = c.exp;
        form->MiscPriv = c.misc;
        boxes.Clear();
        c.command();
        // Each refused command shows one box: string 4117, the operator name "Guards", then the
        // case's string.
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4117) + "Guards" + LoadLangString(c.refusal) });
    }
    EXPECT_TRUE(shownNames.isEmpty());
    EXPECT_EQ(Rows("LOCATIONS.DBF") + Rows("GROUPS.DBF") + Rows("USRGROUPS.DBF"), total);
    // Without a selected location the group commands refuse.
    form->ExpPriv = form->MiscPriv = 0;
    SelectedLocationNode = nullptr;
    boxes.Clear();
    form->Group1Click();
    form->UserGroup1Click();
    // With both privileges at 0 and no selected location, Group1Click refuses with 142 and then
    // UserGroup1Click with 173.
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(142), LoadLangString(173) }));
}

TEST_F(AddSiteItemsTest, ConnectionGroupProposesAFreeNameAndWritesItsDefaults)
{
    // With "New Group" and "New Group1" taken, the proposal moves on to the next suffix, "New
    // Group2".
    Add("GROUPS.DBF", { { "GROUP_ID", "New Group" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
    Add("GROUPS.DBF", { { "GROUP_ID", "New Group1" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
    SelectedLocationNode = Location(Site);
    Script({ { "Link Two", {} } });
    form->NewConnection1Click();
    EXPECT_EQ(shownNames, QStringList { "New Group2" });
    ASSERT_TRUE(explorer->FindConnGroupRecord("Link Two", Site));
    // The new connection group is written with GATEWAY set and an all-zero TCP address.
    EXPECT_TRUE(dm->ApllGroups.FieldByName("GATEWAY").AsBool());
    EXPECT_EQ(dm->ApllGroups.FieldByName("TCP_ADDR").AsString().trimmed(), "000.000.000.000");
    EXPECT_NE(Node("Link Two", ConnectionGroupNodeKind), nullptr);
}

} // namespace
