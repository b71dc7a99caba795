// The access-group properties dialog on the offscreen platform over the real database, in a folder and on
// the tests' database server, with the real main window and explorer: each location's own group row, Add
// All with its tree nodes, deleting a reader, changing its zone, the default-zone check, the operator's
// rights, Send and Print.
#include "config/PropUsrGrpForm.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/DialogOpeners.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "support/OpenDataModule.h"
#include "support/PgServer.h"
#include "support/RecordingNeighbours.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "widgets/Navigator.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each ChooseAccessZone call is recorded with the zone it was asked about. The call returns
// whatever `answer` holds at that moment, and std::nullopt stands for an operator who picks no
// zone. Tests set `answer` before they click the zone button.
struct ZoneChoosingCards : RecordingCardHolders {
    std::optional<int> answer;
    std::optional<int> ChooseAccessZone(int zone) override
    {
        calls << QString("ChooseAccessZone %1").arg(zone);
        return answer;
    }
};

// Reads the group row the moment the report is asked for.
struct ReportReadingRow : RecordingReports {
    // Runs after the call is recorded, while the dialog is still inside its print step. This lets
    // a test read the database at that moment.
    std::function<void()> onPrint;
    void PrintAccessGroupReport(const QString& location, const QString& group) override
    {
        RecordingReports::PrintAccessGroupReport(location, group);
        if (onPrint)
            onPrint();
    }
};

// Every test runs twice, once per backend: local tables in a temporary folder, and a fresh
// database on the tests' server. The Remote run is skipped when the server is unavailable.
class AccessGroupProperties : public ::testing::TestWithParam<ads::TAdsServerType> {
protected:
    void SetUp() override
    {
        QString server;
        if (Remote()) {
            if (!PgServer::Instance().Available())
                GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
            // Each Remote run gets a new database. Its name serves as the data module's server
            // connection and is kept for Psql queries and for the second connection in the first
            // test.
            server = database = PgServer::Instance().NewDatabase();
        }
        dm = OpenDataModule(folder.path(), server);
        // The global DM and the Neighbours pointers are aimed at this test's objects. TearDown
        // clears them so the next test never sees freed ones.
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        // All four privileges are set to full so the dialog allows editing.
        // WithoutFullRightsNothingChanges lowers ExpPriv before opening the dialog.
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->ShowWarningsReminders = true;
        explorer = std::make_unique<TQVExplForm>(*form, nullptr);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        form->BindExplorerActions(*explorer);
        // The rows are added before the explorer indexes are set and its tree is built, so the
        // tree already holds both locations and North's group.
        Fill();
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode("North");
    }

    void TearDown() override
    {
        // The dialog goes first because its links point at the explorer and the main form. The
        // explorer goes before the form it was built from.
        dialog.reset();
        explorer.reset();
        form.reset();
        Neighbours.Explorer = nullptr;
        Neighbours.ExplorerReplies = nullptr;
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        DM = nullptr;
    }

    bool Remote() const { return GetParam() == ads::TAdsServerType::Remote; }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    // Every reader sits in the "Line" group with type 3. Only the image number and the two flags
    // vary, which gives each added tree node its own state.
    void Reader(const QString& location, const QString& name, int node, int image, bool answering, bool loggedIn)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", location }, { "GROUP_ID", "Line" },
                { "RDR_IMG", image }, { "COMM_OK", answering }, { "PC_LOGIN", loggedIn }, { "RDR_TYPE", 3 } });
    }

    // Two locations with a "Master Users" each; North's lists Door A already. Door D's row names its
    // location in capitals.
    void Fill()
    {
        // Both locations get the same "Line" group and the default time zones, so neither
        // location's setup differs from the other.
        for (const char* location : { "North", "South" }) {
            Add("LOCATIONS.DBF", { { "LOCATION", location } });
            Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", location }, { "GRP_NODE", 0 } });
            CreateDefaultTimeZones(dm->TalvexConnection, location);
        }
        // Both locations use the same group name but a different zone (2 and 7) and memo. A dialog
        // that loaded the wrong location's row would therefore show the wrong values.
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Master Users" }, { "LOCATION", "North" }, { "TIME_ZONE", 2 }, { "MEMO", "north desk" } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Master Users" }, { "LOCATION", "South" }, { "TIME_ZONE", 7 }, { "MEMO", "south desk" } });
        Reader("North", "Door A", 1, 12, true, true);
        Reader("North", "Door B", 2, 10, true, false);
        Reader("North", "Door C", 3, 14, false, false);
        // Door D's row names its location as "NORTH". The Add All test expects this reader to
        // count as North's.
        Reader("NORTH", "Door D", 4, 16, true, true);
        Reader("South", "Gate", 1, 10, true, true);
        // Door A is already a member with zone 3, not the group's default of 2. Add All must leave
        // this row as it is.
        Add("USRGRPRDR.DBF",
            { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "Master Users" }, { "LOCATION", "North" }, { "TIME_ZONE", 3 } });
    }

    // Each call replaces and destroys any earlier dialog, so the returned reference is valid only
    // until the next Open or TearDown. The names are set before FormShow, which is called directly
    // after show.
    TfrmPropUsrGrp& Open(const QString& location, const QString& group = "Master Users")
    {
        PropUsrGrpLinks links;
        links.Connection = &dm->TalvexConnection;
        links.State = form.get();
        links.Shell = form.get();
        links.Explorer = explorer.get();
        links.CardHolders = &cards;
        links.Reports = &reports;
        dialog = std::make_unique<TfrmPropUsrGrp>(links);
        dialog->GroupName = group;
        dialog->LocationName = location;
        dialog->show();
        dialog->FormShow();
        return *dialog;
    }

    QVariant Stored(const QString& table, const QString& field, const QString& where, const QVariantList& values)
    {
        // Field, table and condition are pasted into the SQL text. The values are bound to the '?'
        // marks in order. Only the first column of the first row is returned, or a null QVariant
        // when no row matches.
        ads::TAdsQuery query(dm->TalvexConnection, "SELECT " + field + " FROM [" + table + "] WHERE " + where);
        query.SetParams(values);
        query.Open();
        return query.Eof() ? QVariant() : query.Fields(0).Value();
    }
    QVariant GroupField(const QString& location, const QString& field)
    {
        return Stored("USRGROUPS.DBF", field, "GROUP_ID = 'Master Users' AND LOCATION = ?", { location });
    }
    // "reader/zone" of the group's rows in the location (as cursors see them: deleted rows hidden), sorted.
    QStringList Members(const QString& location)
    {
        // The table is read through a cursor rather than a query, so rows the dialog deleted are
        // skipped just as the dialog's own cursor skips them. The location must match exactly
        // after trimming, so a row stored as "NORTH" would not count.
        ads::TAdsTable rows(dm->TalvexConnection, "USRGRPRDR.DBF");
        rows.Open();
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName("GROUP_ID").AsString().trimmed() == "Master Users"
                && rows.FieldByName("LOCATION").AsString().trimmed() == location)
                out << rows.FieldByName("READER_ID").AsString().trimmed() + "/"
                        + QString::number(rows.FieldByName("TIME_ZONE").AsInteger());
        // Sorting makes the comparison independent of the order in which rows were appended.
        out.sort();
        return out;
    }
    QString SendState(const QString& location)
    {
        // This is "" after ClearSendState and "F" once a change has marked the location for a full
        // send.
        return Stored("LOCATIONS.DBF", "SENDCOK", "LOCATION = ?", { location }).toString().trimmed();
    }
    // Clears the state of every location, so a later "F" can only come from the step under test.
    void ClearSendState() { dm->TalvexConnection.Execute("UPDATE LOCATIONS SET SENDCOK = ''"); }
    // "reader image state" of the nodes under North's Master Users.
    QStringList TreeMembers()
    {
        QStringList out;
        // Returns an empty list when North's group node is missing. Each entry joins a child's
        // text, node kind and state image.
        QTreeWidgetItem* group = explorer->FindLocationChildNode("Master Users", AccessGroupNodeKind, "North");
        for (int i = 0; group && i < group->childCount(); ++i)
            out << QString("%1 %2 %3").arg(group->child(i)->text(0)).arg(ExplorerNodeKind(group->child(i))).arg(
                NodeStateImage(group->child(i)));
        return out;
    }
    int GridRowOf(const QString& reader)
    {
        // Returns -1 for a reader that is not in the grid. The tests wrap GoToRow in ASSERT_TRUE,
        // so a missing reader stops the test there.
        for (int row = 0; row < dialog->DBGrid1->rowCount(); ++row)
            if (dialog->DBGrid1->CellText(row, 0) == reader)
                return row;
        return -1;
    }

    // Members are destroyed in reverse order of declaration. The dialog therefore goes before the
    // recorders it uses, and the folder outlives the data module that has files open in it.
    TempFolder folder;
    QString database;
    vcl::MessageBoxRecorder boxes;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;
    ZoneChoosingCards cards;
    ReportReadingRow reports;
    std::unique_ptr<TfrmPropUsrGrp> dialog;
};

// While South's dialog is open, a second connection edits North's memo. Closing South must save
// only South's row and leave North's edit in place.
TEST_P(AccessGroupProperties, EachLocationsMasterUsersShowsAndSavesItsOwnRow)
{
    TfrmPropUsrGrp& south = Open("South");
    EXPECT_EQ(south.windowTitle(), LoadLangString(504) + ": Master Users");
    EXPECT_EQ(south.pnlGroupName->text(), LoadLangString(505) + ": Master Users");
    EXPECT_EQ(south.DBEdtTZone->text(), "7");
    EXPECT_EQ(south.DBMemo1->toPlainText(), "south desk");
    EXPECT_EQ(south.lblZoneName->text(), LoadLangString(4909) + LoadLangString(418) + " 7");
    EXPECT_EQ(south.DBGrid1->rowCount(), 0);
    if (Remote()) {
        // The row is held for the dialog's life without a server transaction.
        EXPECT_EQ(PgServer::Instance()
                      .Psql(database, "SELECT count(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%'")
                      .trimmed(),
            "0");
    }
    // Another workstation edits the other location's row meanwhile.
    {
        // This connection opens inside the block and closes at its end, before the dialog saves.
        ads::TAdsConnection other;
        other.SetConnectPath(folder.path());
        if (Remote()) {
            other.SetServerType(ads::TAdsServerType::Remote);
            other.SetServerConnection(database);
        }
        other.SetUsername(ads::kAdministratorUser);
        other.Connect();
        other.Execute("UPDATE USRGROUPS SET MEMO = 'north edited' WHERE LOCATION = 'North'");
    }
    south.DBEdtTZone->setText("9");
    south.DBMemo1->setPlainText("south gate");
    // Closing the dialog writes the edited zone and memo.
    south.CloseBtn->click();
    EXPECT_EQ(GroupField("South", "TIME_ZONE").toInt(), 9);
    EXPECT_EQ(GroupField("South", "MEMO").toString().trimmed(), "south gate");
    EXPECT_EQ(GroupField("North", "TIME_ZONE").toInt(), 2);
    EXPECT_EQ(GroupField("North", "MEMO").toString().trimmed(), "north edited");
}

TEST_P(AccessGroupProperties, AddAllAddsOnlyTheMissingReadersWithTheDefaultZoneAndTheirNodes)
{
    TfrmPropUsrGrp& north = Open("North");
    ASSERT_EQ(north.DBGrid1->rowCount(), 1);
    const QStringList before = TreeMembers();
    // One reader was a member before, so three are added with the group's default zone of 2. Door
    // A keeps its own zone of 3.
    north.btnAddAll->click();
    // Door D's row names its location in capitals: it belongs to North all the same.
    EXPECT_EQ(Members("North"), (QStringList { "Door A/3", "Door B/2", "Door C/2", "Door D/2" }));
    EXPECT_TRUE(Members("South").isEmpty());
    EXPECT_EQ(north.DBGrid1->rowCount(), 4);
    // The three new nodes are appended after the nodes already under the group.
    EXPECT_EQ(TreeMembers(), before + QStringList({ "Door B 20 -1", "Door C 25 0", "Door D 26 1" }));
    EXPECT_EQ(SendState("North"), "F");
    EXPECT_EQ(form->ReminderText, LoadLangString(185));
    // Nothing is missing any more: a second Add All adds nothing.
    north.btnAddAll->click();
    EXPECT_EQ(Members("North").size(), 4);
    EXPECT_EQ(TreeMembers().size(), before.size() + 3);
}

TEST_P(AccessGroupProperties, DeletingAReaderRemovesItsRowAndItsNodeOnceConfirmed)
{
    TfrmPropUsrGrp& north = Open("North");
    north.btnAddAll->click();
    // The send state from Add All is cleared, so the "F" checked later can only come from the
    // delete.
    ClearSendState();
    ASSERT_TRUE(north.DBGrid1->GoToRow(GridRowOf("Door B")));
    QToolButton* remove = north.DBNavigator1->ButtonAt(TNavigator::nbDelete);
    ASSERT_FALSE(remove->isHidden());
    // The first answer is Cancel, which must leave the row in place. The second answer, Ok,
    // deletes it. Both attempts show the same confirmation text.
    boxes.Answer(vcl::mrCancel);
    remove->click();
    EXPECT_EQ(Members("North").size(), 4);
    boxes.Answer(vcl::mrOk);
    remove->click();
    ASSERT_EQ(boxes.Texts(), QStringList({ LoadLangString(4911), LoadLangString(4911) }));
    EXPECT_EQ(Members("North"), (QStringList { "Door A/3", "Door C/2", "Door D/2" }));
    EXPECT_FALSE(TreeMembers().join(",").contains("Door B"));
    EXPECT_EQ(SendState("North"), "F");
    EXPECT_EQ(form->ReminderText, LoadLangString(4046));
    EXPECT_EQ(north.DBGrid1->rowCount(), 3);
}

TEST_P(AccessGroupProperties, AReadersZoneChangesThroughTheChoiceAndEditingMarksAFullSend)
{
    TfrmPropUsrGrp& north = Open("North");
    ASSERT_TRUE(north.DBGrid1->GoToRow(GridRowOf("Door A")));
    // A zone choice of nothing leaves both the row's zone and the send state untouched.
    cards.answer = std::nullopt;
    north.RzBitBtn1->click();
    EXPECT_EQ(Members("North"), QStringList { "Door A/3" });
    EXPECT_EQ(SendState("North"), "");
    // The chooser is asked with Door A's current zone of 3. It answers 6, which is stored and
    // marks the full send.
    cards.answer = 6;
    north.RzBitBtn1->click();
    EXPECT_EQ(cards.calls.last(), "ChooseAccessZone 3");
    EXPECT_EQ(Members("North"), QStringList { "Door A/6" });
    EXPECT_EQ(SendState("North"), "F");
    // A double click and Enter on the grid both put the row into edit mode, which marks the full send.
    for (const char* way : { "double click", "Enter" }) {
        SCOPED_TRACE(way);
        ClearSendState();
        if (std::string(way) == "Enter") {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(north.DBGrid1, &enter);
        } else {
            // The double click is emitted as the grid's signal. Enter is sent as a real key event.
            emit north.DBGrid1->cellDoubleClicked(0, 0);
        }
        EXPECT_EQ(north.apllUsrGrpRdr.State(), ads::TAdsDataSetState::Edit);
        EXPECT_EQ(SendState("North"), "F");
        // Cancel returns the row to browse state, so the next pass starts out of edit mode.
        north.apllUsrGrpRdr.Cancel();
    }
}

// Zone 16 is refused at three points: the page change snaps back to the properties page with text
// 507, Send never reaches the card holders, and Close keeps the dialog open with the stored zone
// still 2.
TEST_P(AccessGroupProperties, ADefaultZoneAbove15IsRefusedBeforeAnyPageChangeSendOrSave)
{
    TfrmPropUsrGrp& north = Open("North");
    north.DBEdtTZone->setText("16");
    north.PageControl1->setCurrentWidget(north.readersSheet);
    EXPECT_EQ(north.PageControl1->currentWidget(), north.propSheet);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(507) });
    north.btnSend2Rdrs->click();
    EXPECT_FALSE(cards.calls.contains("SendUsersToAllReaders"));
    north.CloseBtn->click();
    EXPECT_TRUE(north.isVisible());
    EXPECT_EQ(GroupField("North", "TIME_ZONE").toInt(), 2);

    // 15 is accepted, so the limit includes 15 itself.
    north.DBEdtTZone->setText("15");
    north.PageControl1->setCurrentWidget(north.readersSheet);
    EXPECT_EQ(north.PageControl1->currentWidget(), north.readersSheet);
    north.btnSend2Rdrs->click();
    EXPECT_TRUE(cards.calls.contains("SendUsersToAllReaders"));
    north.CloseBtn->click();
    EXPECT_EQ(GroupField("North", "TIME_ZONE").toInt(), 15);
}

TEST_P(AccessGroupProperties, WithoutFullRightsNothingChanges)
{
    // ExpPriv 1 is below full rights. Calling btnAddAllClick directly shows that the handler
    // itself adds nothing, not only the disabled button. The zone edit is not saved either.
    form->ExpPriv = 1;
    TfrmPropUsrGrp& north = Open("North");
    EXPECT_TRUE(north.DBNavigator1->ButtonAt(TNavigator::nbDelete)->isHidden());
    EXPECT_FALSE(north.DBNavigator1->ButtonAt(TNavigator::nbFirst)->isHidden());
    EXPECT_TRUE(north.RzBitBtn1->isHidden());
    EXPECT_FALSE(north.btnAddAll->isEnabled());
    EXPECT_FALSE(north.btnSend2Rdrs->isEnabled());
    north.btnAddAllClick();
    north.DBEdtTZone->setText("4");
    north.CloseBtn->click();
    EXPECT_EQ(Members("North"), QStringList { "Door A/3" });
    EXPECT_EQ(GroupField("North", "TIME_ZONE").toInt(), 2);
    EXPECT_EQ(SendState("North"), "");
}

TEST_P(AccessGroupProperties, PrintSavesTheRowFirstAndLeavesTheSharedTablesAsTheyWere)
{
    // The filters and index of the data module's shared tables are recorded before opening. After
    // Print they must be back to the same values.
    const bool groupsFiltered = DM->apllUsrGroups.Filtered();
    const bool membersFiltered = DM->apllUsrGrpRdr.Filtered();
    const bool locationsFiltered = DM->ApllLocations.Filtered();
    const QString groupsIndex = DM->apllUsrGroups.IndexName();
    TfrmPropUsrGrp& north = Open("North");
    north.DBEdtTZone->setText("5");
    int zoneWhilePrinting = -1;
    reports.onPrint = [&] {
        zoneWhilePrinting = GroupField("North", "TIME_ZONE").toInt();
        EXPECT_NE(north.apllUsrGrp.State(), ads::TAdsDataSetState::Edit);
    };
    // Print writes zone 5 before reporting and leaves the row out of edit mode while printing.
    // Afterwards the row is back in edit mode.
    north.Button2->click();
    EXPECT_EQ(reports.calls, QStringList { "AccessGroupReport North Master Users" });
    EXPECT_EQ(zoneWhilePrinting, 5);
    EXPECT_EQ(north.apllUsrGrp.State(), ads::TAdsDataSetState::Edit);
    EXPECT_EQ(DM->apllUsrGroups.Filtered(), groupsFiltered);
    EXPECT_EQ(DM->apllUsrGrpRdr.Filtered(), membersFiltered);
    EXPECT_EQ(DM->ApllLocations.Filtered(), locationsFiltered);
    EXPECT_EQ(DM->apllUsrGroups.IndexName(), groupsIndex);
}

TEST_P(AccessGroupProperties, TheExplorersPropertiesOpenTheRegisteredDialog)
{
    DialogOpeners dialogs;
    RegisterAccessGroupProperties(dialogs);
    Neighbours.RunState = form.get();
    Neighbours.Shell = form.get();
    AccessGroupPropertiesRequest request { "Master Users", "South" };
    QString shownZone;
    // The zero-length timer fires once an event loop runs, which the test expects to happen while
    // Open shows the dialog. The timer reads the zone from the visible dialog and closes it. 7 is
    // South's zone.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<TfrmPropUsrGrp*>(window); shown && shown->isVisible()) {
                shownZone = shown->DBEdtTZone->text();
                shown->close();
            }
    });
    EXPECT_TRUE(dialogs.Open(request));
    EXPECT_EQ(shownZone, "7");
    Neighbours.RunState = nullptr;
    Neighbours.Shell = nullptr;
}

// Names each instance after its backend: "Local" or "Remote".
std::string BackendName(const ::testing::TestParamInfo<ads::TAdsServerType>& info)
{
    return info.param == ads::TAdsServerType::Remote ? "Remote" : "Local";
}

INSTANTIATE_TEST_SUITE_P(Backends, AccessGroupProperties,
    ::testing::Values(ads::TAdsServerType::Local, ads::TAdsServerType::Remote), BackendName);

} // namespace
