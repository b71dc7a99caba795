// The transaction store driving the real main window's Transactions page, on a real database: view
// scopes with the filter, the caption, rights, the 3-second watch and the large-table offer, erase and
// the archive commands (with the hold of live events on the engine's links).
#include "eventlog/TransArchiveDialogs.h"
#include "eventlog/TransArchives.h"
#include "eventlog/TransactionRowStyle.h"
#include "eventlog/TransactionsPage.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "widgets/Navigator.h"

#include "TransStoreFixture.h"

#include "data/DataModule.h"
#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

using namespace pumptest;

namespace {

// Expected texts are built from the language table by id, so the tests follow whatever wording
// that table holds.
QString T(int id)
{
    return LoadLangString(id);
}

// Sends only a key press, without a release, through sendEvent, so the widget's key handler has
// run before Key returns.
void Key(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Fixture for every test below except the row-style test: a filled QVTRANS table, the Transactions
// page over the form's widgets, and a store wired to that page and the pump's engine.
class TransViewsTest : public TransStoreFixture {
protected:
    // The order matters: rights and location are set and the 60 rows committed before the store
    // exists, so its first InitTransactionView counts all 60.
    TransViewsTest()
    {
        form.TransPriv = PrivFull;
        form.SelectedLocation = "Transactions";
        form.ShowWarningsReminders = true;
        // Two locations, two access groups, cards 1..5, all three categories.
        ads::EnsureTable(dm->TalvexConnection, "QVTRANS.DBF");
        ads::TAdsTransaction transaction(dm->TalvexConnection);
        // Worked numbers the tests rely on: i%3 gives 20 North and 40 Main rows; i%2 gives 30
        // Staff and 30 Guests; i%4 gives 15 rows with TRANS_CAT 1; each of the ten January days
        // gets 6 rows, so days 1 to 5 hold 30.
        for (int i = 0; i < 60; ++i)
            AddRow(i % 3 ? "Main" : "North", i % 2 ? "Staff" : "Guests", i % 5 + 1, i % 4, QDate(2026, 1, 1 + i % 10));
        // All 60 inserts land in one commit, before the page is built.
        transaction.Commit();
        // The page gets the form's selector, navigator, page control, photo label and launcher;
        // the form and the neighbours table then point at the page and the store.
        page = std::make_unique<TTransactionsPage>(
            form, *form.cBoxTransSel, *form.DBNavigator1, *form.RzPageControlTrans, *form.transUserImage, *form.RzLauncher1);
        form.TransactionsPage = page.get();
        store = std::make_unique<TfrmTransDb>(form);
        store->Page = page.get();
        store->Engine = &engine;
        Neighbours.Transactions = store.get();
        store->InitTransactionView();
    }
    // The grids are detached before the store and page go, and the form's page pointer is cleared
    // before the page is destroyed. The base destructor then only finds an empty store.
    ~TransViewsTest() override
    {
        page->DetachTransactionGrids();
        store.reset();
        form.TransactionsPage = nullptr;
        page.reset();
    }

    // TRANS_TYPE is 3 for category 1 and 0 otherwise, and READER_ID is always 'Door'. Passing a
    // second connection writes the row as another workstation would.
    void AddRow(const QString& location, const QString& group, int card, int category, const QDate& date,
        ads::TAdsConnection* on = nullptr)
    {
        // Four bound markers plus the literal 'Door' fill the seven columns.
        ads::Statement insert(on ? *on : dm->TalvexConnection,
            "INSERT INTO \"QVTRANS\" (\"LOCATION\", \"USRGRP_ID\", \"USER_ID\", \"TRANS_CAT\", \"TRANSDATE\", "
            "\"TRANS_TYPE\", \"READER_ID\") VALUES (?, ?, ?, ?, ?, ?, 'Door')");
        insert.Bind(1, location), insert.Bind(2, group), insert.Bind(3, card), insert.Bind(4, category);
        insert.Bind(5, date), insert.Bind(6, category == 1 ? 3 : 0);
        insert.Execute();
    }

    // Counts rows of QVTRANS not marked deleted, with an optional condition ANDed on. This is the
    // tests' own SQL reckoning, independent of what the store shows.
    qint64 Count(const QString& where)
    {
        ads::Statement count(dm->TalvexConnection,
            "SELECT COUNT(*) FROM \"QVTRANS\" WHERE __deleted = 0" + (where.isEmpty() ? QString() : " AND " + where));
        // Step moves to the single result row before column 0 is read.
        count.Step();
        return count.Int(0);
    }

    // The rows the page's table shows, walked.
    qint64 Shown()
    {
        // Walking moves this table's cursor, so a test that reads a field after Shown reads it at
        // wherever the walk left the table.
        ads::TAdsTable& trans = DM->ApllTrans;
        qint64 rows = 0;
        for (trans.First(); !trans.Eof(); trans.Next())
            ++rows;
        return rows;
    }

    QString Caption() { return form.RzLabelListViewCap->text(); }
    // Example: scope "Main/" plus T(821) with 40 rows gives a leading space, T(162), the scope, ",
    // 40 " and T(308).
    QString CaptionOf(const QString& scope, qint64 count)
    {
        return " " + T(162) + scope + ", " + QString::number(count) + " " + T(308);
    }

    // A second connection to the same folder as administrator, connected on first use. Rows
    // written through it and tables opened through it stand for another workstation.
    ads::TAdsConnection& Other()
    {
        if (!other.IsConnected()) {
            other.SetConnectPath(folder.path());
            other.SetUsername(ads::kAdministratorUser);
            other.Connect();
        }
        return other;
    }

    // The hold flags of the real-time control messages a link sent, in order (repeats counted once).
    std::vector<bool> Holds(comm::PortHandle handle)
    {
        engine.RandWaitTimerTimer();
        const std::vector<std::uint8_t> wire = Port(handle).TakeWritten();
        std::vector<bool> holds;
        // i + 3 < size keeps all four bytes of a candidate in range. The scan moves one byte at a
        // time, so a message may start at any offset.
        for (std::size_t i = 0; i + 3 < wire.size(); ++i) {
            // A match is broadcast node, PC node, a type byte and Ack. The low seven bits of the
            // type byte must be the real-time transaction type.
            if (wire[i] != comm::BroadcastNode || wire[i + 1] != comm::PcNode || wire[i + 3] != MessageType::Ack
                || (wire[i + 2] & 0x7F) != MessageType::RealTimeTransaction)
                continue;
            // The top bit of the type byte is the hold flag.
            const bool hold = (wire[i + 2] & 0x80) != 0;
            // Only changes are kept: hold, hold, release becomes {true, false}.
            if (holds.empty() || holds.back() != hold)
                holds.push_back(hold);
        }
        return holds;
    }

    std::unique_ptr<TTransactionsPage> page;
    ads::TAdsConnection other;
    vcl::MessageBoxRecorder boxes;
};

// In these cases "0" for location or group means no limit. readerColumns picks READER_ID over
// RDR_LOC_STR, and a group of "0" shows USR_AGRP in place of USERNAME.
TEST_F(TransViewsTest, ScopesAndTheFilterChooseTheRowsAndTheCaption)
{
    // The unscoped caption, with no location or group: T(821) followed by T(916) in brackets.
    const QString all = T(821) + " (" + T(916) + ")";
    const QString tx = "/" + T(821);
    const struct {
        const char *location, *group;
        int card, readerColumns;
        bool filtered;
        QString scope;
        QString where;
    } cases[] = {
        { "0", "0", 0, 0, false, all, "" },
        { "Main", "0", 0, 1, false, "Main" + tx, "LOCATION = 'Main'" },
        { "Main", "Staff", 0, 1, false, "Main/Staff" + tx, "LOCATION = 'Main' AND USRGRP_ID = 'Staff'" },
        { "North", "0", 3, 0, false, "North/" + T(388) + "3" + tx, "LOCATION = 'North' AND USER_ID = 3" },
        { "0", "0", 0, 0, true, " /Violations" + tx, "TRANS_CAT = 1" },
        { "Main", "0", 0, 1, true, "Main/Violations" + tx, "LOCATION = 'Main' AND TRANS_CAT = 1" },
        { "Main", "Staff", 0, 1, true, "Main/Staff/Violations" + tx,
            "LOCATION = 'Main' AND USRGRP_ID = 'Staff' AND TRANS_CAT = 1" },
        { "North", "0", 3, 0, true, "North/" + T(388) + "3/Violations" + tx,
            "LOCATION = 'North' AND USER_ID = 3 AND TRANS_CAT = 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        // The filter text is always set but appears in the caption only when an expression is
        // present. With no location it follows a lone space, as in " /Violations".
        store->LiveFilterExpr = c.filtered ? "TRANS_CAT = 1" : "";
        store->LiveFilterText = "Violations";
        store->SetViewScope(c.location, c.group, c.card, c.readerColumns);
        // Example for the last case: North and card 3 means i ≡ 12 mod 15, so i is 12, 27, 42 or
        // 57. Only 57 has i%4 == 1, so one row is expected.
        const qint64 expected = Count(c.where);
        // A case can't pass by showing nothing where nothing was expected.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(Caption(), CaptionOf(c.scope, expected));
        EXPECT_EQ(page->TransGridColumnVisible("READER_ID"), c.readerColumns != 0);
        EXPECT_EQ(page->TransGridColumnVisible("RDR_LOC_STR"), c.readerColumns == 0);
        EXPECT_EQ(page->TransGridColumnVisible("USERNAME"), QString(c.group) != "0");
        EXPECT_EQ(page->TransGridColumnVisible("USR_AGRP"), QString(c.group) == "0");
    }
}

// Each level of rights is applied and InitTransactionView rerun, then the erase and archive
// commands, pack, card numbers and the menu are checked.
TEST_F(TransViewsTest, TheOperatorsRightsDecideWhatThePageOffers)
{
    const struct {
        int priv;
        bool erase, pack, cardNumbers, menu;
    } cases[] = {
        { PrivFull, true, true, true, true },
        { PrivPartial, false, true, true, true },
        { PrivViewOnly, false, false, false, true },
        { PrivNone, false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priv);
        form.TransPriv = c.priv;
        store->InitTransactionView();
        for (const char* name : { "Erase1", "Erase2", "Archive1", "Archive2" }) {
            // A name without an action is a submenu, whose menuAction carries its enabled state.
            const QAction* item = form.Item(name) ? form.Item(name) : form.Menu(name)->menuAction();
            EXPECT_EQ(item->isEnabled(), c.erase) << name;
        }
        EXPECT_EQ(form.findChild<QToolButton*>("btnEraseTrans")->isEnabled(), c.erase);
        EXPECT_EQ(form.Item("TransPackDatabase2")->isEnabled(), c.pack);
        EXPECT_EQ(page->TransGridColumnVisible("USER_ID"), c.cardNumbers);
        EXPECT_EQ(form.findChild<QLineEdit*>("DBEditUserNumber")->isHidden(), !c.cardNumbers);
        EXPECT_EQ(form.Menu("Transactions1")->menuAction()->isVisible(), c.menu);
    }
    // The commands check the rights themselves too.
    form.TransPriv = PrivPartial;
    // The group name is taken into each refusal message, between its two texts.
    form.OperatorGroup = "Guards";
    store->EraseCommand();
    store->ArchiveCommand();
    EXPECT_EQ(boxes.Texts(), (QStringList { T(4117) + "Guards" + T(4204), T(4117) + "Guards" + T(4209) }));
    // Both refused commands leave all 60 rows.
    EXPECT_EQ(Count(""), 60);
}

// The watch only counts while no reader job runs. Once idle, it counts every row in the table but
// shows only those in the current scope.
TEST_F(TransViewsTest, TheWatchShowsRowsOfOtherWorkstationsOnlyWhileIdle)
{
    store->SetViewScope("Main", "0", 0, 1);
    // The watch runs for the live table.
    ASSERT_TRUE(store->tmrCheckLast->Enabled());
    const qint64 before = Count("LOCATION = 'Main'");
    AddRow("Main", "Staff", 9, 0, QDate(2026, 1, 20), &Other());
    AddRow("North", "Staff", 9, 0, QDate(2026, 1, 20), &Other());

    // A running login job counts as busy, so the tick neither recounts nor refreshes.
    n.explorer.running.insert(ReaderJob::Login);
    store->tmrCheckLast->Fire();
    EXPECT_EQ(store->KnownRecordCount, 60);
    EXPECT_EQ(Caption(), CaptionOf("Main/" + T(821), before));

    n.explorer.running.clear();
    store->tmrCheckLast->Fire();
    // 62 is the whole table, both new rows included, although the view holds only Main.
    EXPECT_EQ(store->KnownRecordCount, 62);
    // The refresh keeps the scope: the other location's new row is not shown.
    EXPECT_EQ(Caption(), CaptionOf("Main/" + T(821), before + 1));
    EXPECT_EQ(Shown(), before + 1);
    // Following the newest row: the page is on the row just stored.
    EXPECT_EQ(DM->ApllTrans.FieldByName("USER_ID").AsInteger(), 9);
}

// The offer needs more than 100000 rows, at least 25 starts, no earlier refusal and full rights.
// Each case changes one of these conditions.
TEST_F(TransViewsTest, TheLargeTableOfferComesOnceAfterItsTicks)
{
    int shown = 0;
    store->ExecDialog = [&](QDialog& dialog) {
        ++shown;
        // The "don't ask" box is ticked before cancelling, so the offer can record the refusal.
        static_cast<TfrmTransLargeDlg&>(dialog).chkByDontAsk->setChecked(true);
        return 2; // Cancel
    };
    const struct {
        int rows, starts;
        bool refused;
        int priv;
        bool offered;
    } cases[] = {
        { 100001, 25, false, PrivFull, true },
        { 100000, 25, false, PrivFull, false }, // not above 100000
        { 100001, 24, false, PrivFull, false },
        { 100001, 25, true, PrivFull, false },
        { 100001, 25, false, PrivPartial, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        shown = 0;
        form.TransPriv = c.priv;
        form.TransArcCount = c.starts;
        form.NoAskTransArc = c.refused;
        // Ticks and the known count are reset so each case starts the same way.
        store->LargeTableTicks = 0;
        store->KnownRecordCount = 60;
        store->tmrCheckLast->Fire(); // counts 60 rows
        // The size the offer judges is set by hand; the closed table keeps the watch from
        // overwriting it.
        store->KnownRecordCount = c.rows;
        DM->ApllTrans.Close(); // the watch counts nothing more
        // The first tick plus these sixty make 61 with no offer; the 62nd tick, below, brings it.
        for (int tick = 2; tick <= 61; ++tick)
            store->tmrCheckLast->Fire();
        EXPECT_EQ(shown, 0);
        store->tmrCheckLast->Fire();
        EXPECT_EQ(shown, c.offered ? 1 : 0);
        if (c.offered) {
            // Cancel with "Dont ask me again" still stops every later offer.
            EXPECT_TRUE(form.NoAskTransArc);
            EXPECT_EQ(form.TransArcCount, 0);
        }
        // The table is reopened so the next case's first tick can count its 60 rows.
        DM->ApllTrans.Open();
    }
}

// A table open on another connection blocks erasing the live table. The refusal leaves the rows,
// the cloud and the open table as they were and adds a warning.
TEST_F(TransViewsTest, EraseOfTheLiveTableWaitsForOtherWorkstationsAndClearsTheCloud)
{
    form.MobileAccessOn = true;
    // This open table is the other workstation's hold on QVTRANS.
    ads::TAdsTable elsewhere(Other(), "QVTRANS.DBF");
    elsewhere.Open();
    // Answers are queued and taken by the next boxes shown, in order.
    boxes.Answer(vcl::mrYes);
    store->EraseCommand();
    EXPECT_EQ(boxes.Shown().front().text, T(291));
    EXPECT_EQ(Count(""), 60);
    EXPECT_EQ(form.WarningList[form.WarningCount - 1], T(290));
    EXPECT_TRUE(n.cloud.calls.isEmpty());
    EXPECT_TRUE(DM->ApllTrans.Active());

    elsewhere.Close();
    boxes.Answer(vcl::mrYes);
    store->EraseCommand();
    EXPECT_EQ(Count(""), 0);
    EXPECT_EQ(n.cloud.calls, QStringList { "CloudDeleteAllTransactions" });
    // After erasing, the view returns to the unscoped caption with 0 rows.
    EXPECT_EQ(Caption(), CaptionOf(T(821) + " (" + T(916) + ")", 0));
}

// One archive run moves days 1 to 5 into a new archive, holds both links while it runs and
// releases them, and flags the change for the cloud.
TEST_F(TransViewsTest, AnArchiveRunHoldsTheLinksAndMovesTheRange)
{
    form.MobileAccessOn = true;
    // The dialog is driven like an operator: a new archive "January" through 5 January. Its OK
    // check decides the result.
    store->ExecDialog = [](QDialog& dialog) {
        auto& archive = static_cast<TfrmTransArc&>(dialog);
        archive.rbNewFile->setChecked(true);
        archive.edtNewArc->setText("January");
        archive.ThruEventsOnButton->setChecked(true);
        archive.ThruDateEdit->setDate(QDate(2026, 1, 5));
        return archive.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // Drains what the links wrote before the run.
    Holds(north), Holds(south);
    store->ArchiveCommand();
    EXPECT_EQ(boxes.Texts(), QStringList { T(304) });
    const qint64 moved = 30; // days 1 to 5 of ten
    EXPECT_EQ(Count(""), 60 - moved);
    EXPECT_EQ(eventlog::ArchiveList(dm->TalvexConnection), QStringList { "January" });
    EXPECT_EQ(page->FileChoices(), (QStringList { T(4201), "January" }));
    EXPECT_EQ(store->KnownRecordCount, 60 - moved);
    EXPECT_EQ(n.cloud.calls, QStringList { "CloudFlagTransChange" });
    // Each link saw a hold followed by a release.
    for (comm::PortHandle link : { north, south })
        EXPECT_EQ(Holds(link), (std::vector<bool> { true, false }));

    // The archive shown in the selector: its rows counted, the live commands off, no watch.
    form.cBoxTransSel->setCurrentIndex(1);
    EXPECT_EQ(Caption(), CaptionOf(T(821) + " (" + T(916) + ")", moved));
    EXPECT_FALSE(form.Item("Erase1")->isEnabled());
    EXPECT_FALSE(store->tmrCheckLast->Enabled());

    // A failed run (the archive's table gone meanwhile) changes nothing and still releases the links.
    store->ExecDialog = [](QDialog&) { return int(QDialog::Accepted); };
    form.cBoxTransSel->setCurrentIndex(0);
    boxes.Clear();
    // The archive's dataset is closed before its table is dropped, since showing it at index 1
    // opened it.
    DM->AdsTblTransArc.Close();
    ads::DropTable(dm->TalvexConnection, eventlog::ArchiveTable("January"));
    store->ArchiveCommand();
    EXPECT_EQ(boxes.Texts(), QStringList { T(4210) });
    // 30 rows remain in the live table, as before the failed run.
    EXPECT_EQ(Count(""), 60 - moved);
}

// Erasing while an archive is shown asks first to erase and then to remove it. Both yes answers
// remove the list entry and the table and send the selector back to the live table.
TEST_F(TransViewsTest, ErasingAndRemovingTheShownArchiveReturnsToTheLiveTable)
{
    eventlog::AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    // No start date and thru 2 January: 6 rows a day, so 12 rows move.
    eventlog::MoveToArchive(dm->TalvexConnection, "Old", { {}, QDate(2026, 1, 2) });
    // The view is reinitialised so the selector lists the new archive.
    store->InitTransactionView();
    form.cBoxTransSel->setCurrentIndex(1);
    ASSERT_TRUE(DM->AdsTblTransArc.Active());
    boxes.Answer(vcl::mrYes); // erase the archive
    boxes.Answer(vcl::mrYes); // and remove it
    store->EraseCommand();
    EXPECT_EQ(boxes.Texts(), (QStringList { T(4206), T(4208) }));
    EXPECT_TRUE(eventlog::ArchiveList(dm->TalvexConnection).isEmpty());
    EXPECT_FALSE(eventlog::ArchiveTableExists(dm->TalvexConnection, "Old"));
    EXPECT_EQ(page->FileChoices(), QStringList { T(4201) });
    EXPECT_EQ(page->FileChoice(), 0);
    EXPECT_TRUE(form.Item("Erase1")->isEnabled());
    // The live table was not touched.
    EXPECT_EQ(Count(""), 48);
}

// An archive made by an older release lacks the reader-and-date index: shown in the selector, it gets
// that one and keeps the indexes it has.
TEST_F(TransViewsTest, AShownArchiveGetsTheIndexesItLacksAndKeepsTheOthers)
{
    eventlog::AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    const QString table = eventlog::ArchiveTable("Old");
    // Drops the index that showing the archive is expected to rebuild.
    ads::DropIndex(dm->TalvexConnection, table, "TRRDRDATE");
    // The date index's SQL name is kept so it can be seen unchanged afterwards.
    const QString dateIndex = ads::ReadStructure(dm->TalvexConnection, table).Index("TRANSDATE")->sqlName;
    store->InitTransactionView();
    form.cBoxTransSel->setCurrentIndex(1);
    ASSERT_TRUE(DM->AdsTblTransArc.Active());
    const ads::TAdsTableStructure structure = ads::ReadStructure(dm->TalvexConnection, table);
    ASSERT_NE(structure.Index("TRRDRDATE"), nullptr);
    EXPECT_EQ(structure.Index("TRRDRDATE")->keyFields, (QStringList { "READER_ID", "TRANSDATE", "HOUR", "MINUTE" }));
    EXPECT_EQ(structure.Index("TRANSDATE")->sqlName, dateIndex);
    // Nine indexes in all after the archive is shown.
    EXPECT_EQ(structure.indexes.size(), 9);
}

// Two archives, the second shown. Deleting it sends the selector back to the live table first, and
// only the other archive is left.
TEST_F(TransViewsTest, DeletingTheShownArchiveFirstShowsTheLiveTable)
{
    for (const char* name : { "Spring", "Summer" })
        eventlog::AddArchive(dm->TalvexConnection, name, QDateTime::currentDateTime());
    store->InitTransactionView();
    // Index 2 is "Summer", after the live entry and "Spring".
    form.cBoxTransSel->setCurrentIndex(2);
    ASSERT_TRUE(DM->AdsTblTransArc.Active());
    store->ExecDialog = [](QDialog& dialog) {
        auto& choice = static_cast<TfrmArcDelete&>(dialog);
        EXPECT_EQ(choice.SelectedArchive, 1); // the last one is chosen first
        return int(QDialog::Accepted);
    };
    boxes.Answer(vcl::mrYes);
    store->DeleteArchiveCommand();
    // One confirmation, made of two texts.
    EXPECT_EQ(boxes.Texts(), QStringList { T(4387) + T(4115) });
    EXPECT_EQ(page->FileChoices(), (QStringList { T(4201), "Spring" }));
    EXPECT_EQ(page->FileChoice(), 0);
    EXPECT_FALSE(eventlog::ArchiveTableExists(dm->TalvexConnection, "Summer"));
}

// ---- The page's and the live view's grids ----

TEST_F(TransViewsTest, TheBottomPaneShowsItsTabsByPreferencesAndRights)
{
    const struct {
        bool messages, trans;
        int priv;
        bool panel, transTab, debugTab, trace;
        const char* current;
    } cases[] = {
        { true, true, PrivFull, true, true, true, true, nullptr },
        { true, false, PrivFull, true, false, true, true, "TSDebug" },
        { false, true, PrivFull, true, true, false, false, "TSTrans" },
        { false, true, PrivNone, false, false, false, false, nullptr }, // no rights: the pane goes
        { true, true, PrivNone, true, false, true, true, nullptr },
        { false, false, PrivFull, false, false, false, false, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.messages << c.trans << c.priv);
        form.RawDataMemo->setPlainText("old lines");
        // Comma expressions set all three inputs in one statement.
        form.ShowNetMessages = c.messages, form.ShowTransView = c.trans, form.TransPriv = c.priv;
        // SetPaneVisibility reads these three inputs and applies them to the pane and its tabs.
        form.SetPaneVisibility();
        EXPECT_EQ(!form.DebugPanel->isHidden(), c.panel);
        EXPECT_EQ(form.RzPageControl2->isTabVisible(form.RzPageControl2->indexOf(form.TSTrans)), c.transTab);
        EXPECT_EQ(form.RzPageControl2->isTabVisible(form.RzPageControl2->indexOf(form.TSDebug)), c.debugTab);
        if (c.messages) {
            EXPECT_TRUE(form.RawDataMemo->toPlainText().isEmpty()); // the Messages tab starts empty
        }
        // The current tab is checked only in cases where one tab alone is visible.
        if (c.current) {
            EXPECT_EQ(form.RzPageControl2->currentWidget()->objectName(), c.current);
        }
        // A probe line is queued only while the Messages tab traces. The loop empties the queue so
        // the next case starts clean.
        engine.AddDebugLine("probe");
        EXPECT_EQ(engine.getNextDebugStr() != nullptr, c.trace);
        while (engine.getNextDebugStr()) { }
    }
    // Closing a tab with its button unchecks its menu item.
    form.ShowNetMessages = form.ShowTransView = true, form.TransPriv = PrivFull;
    form.Item("TransactionsViewMenu")->setChecked(true);
    form.Item("NetworkMessagesMenu")->setChecked(true);
    form.SetPaneVisibility();
    // The close handler takes the tab's index in the page control.
    form.RzPageControl2Close(form.RzPageControl2->indexOf(form.TSDebug));
    EXPECT_FALSE(form.Item("NetworkMessagesMenu")->isChecked());
    EXPECT_TRUE(form.Item("TransactionsViewMenu")->isChecked());
    form.RzPageControl2Close(form.RzPageControl2->indexOf(form.TSTrans));
    EXPECT_FALSE(form.Item("TransactionsViewMenu")->isChecked());
    EXPECT_TRUE(form.DebugPanel->isHidden());
}

// The page follows new rows only when it was last on the newest row. Each way of moving, whether
// click, key or navigator, sets or clears FollowNewest by where it lands.
TEST_F(TransViewsTest, ThePageFollowsNewRowsOnlyFromItsLastRow)
{
    auto* grid = form.findChild<TDataSetGrid*>("DBGrid1");
    ads::TAdsTable& trans = DM->ApllTrans;
    // Each new row comes from the other connection, then one watch tick picks it up.
    const auto newRow = [&](int card) {
        AddRow("Main", "Staff", card, 0, QDate(2026, 2, 1), &Other());
        store->tmrCheckLast->Fire();
    };
    // A click on a middle row freezes the page there while rows arrive.
    ASSERT_TRUE(grid->GoToRow(10));
    emit grid->clicked(grid->model()->index(10, 0));
    const qint64 frozen = trans.RecNo();
    EXPECT_FALSE(store->FollowNewest);
    newRow(41);
    EXPECT_EQ(trans.RecNo(), frozen);
    // End goes to the newest row, and new rows are followed again.
    Key(grid, Qt::Key_End);
    EXPECT_TRUE(store->FollowNewest);
    newRow(42);
    EXPECT_EQ(trans.FieldByName("USER_ID").AsInteger(), 42);
    // The navigator: Prior on the last row leaves it, Next back onto it follows again.
    page->DBNavigator1Click(TNavigator::nbPrior);
    EXPECT_FALSE(store->FollowNewest);
    // Leaving the last row records the position the page sits on.
    EXPECT_EQ(store->TransPagePosition, trans.RecNo());
    page->DBNavigator1Click(TNavigator::nbNext);
    EXPECT_TRUE(store->FollowNewest);
    page->DBNavigator1Click(TNavigator::nbFirst);
    EXPECT_FALSE(store->FollowNewest);
    page->DBNavigator1Click(TNavigator::nbLast);
    EXPECT_TRUE(store->FollowNewest);

    // With an archive shown, the page's moves leave the rule alone.
    eventlog::AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    eventlog::MoveToArchive(dm->TalvexConnection, "Old", { {}, QDate(2026, 1, 1) });
    // The selector gets the archive without reinitialising the view.
    page->SetFileChoices({ T(4201), "Old" });
    form.cBoxTransSel->setCurrentIndex(1);
    page->DBNavigator1Click(TNavigator::nbFirst);
    Key(grid, Qt::Key_Home);
    // Still true from the nbLast move above; moves on the archive leave the flag alone.
    EXPECT_TRUE(store->FollowNewest);
}

// The live view keeps its own flag, LiveViewFollowNewest, set by the same last-row rule through
// its keys.
TEST_F(TransViewsTest, TheLiveViewFollowsFromItsLastRowAndItsKeysMoveByTen)
{
    form.ShowTransView = true;
    // Refreshing with the view shown opens AdsTransView on its last row.
    page->RefreshTransView();
    auto* grid = form.findChild<TDataSetGrid*>("RzTransViewDBGrid2");
    ads::TAdsTable& view = DM->AdsTransView;
    ASSERT_TRUE(view.Active());
    const qint64 last = view.RecNo();
    Key(grid, Qt::Key_PageUp);
    EXPECT_FALSE(store->LiveViewFollowNewest);
    const qint64 frozen = view.RecNo();
    EXPECT_NE(frozen, last);
    AddRow("Main", "Staff", 43, 0, QDate(2026, 2, 1), &Other());
    page->RefreshTransView();
    // Off the last row, a refresh keeps the cursor where it was.
    EXPECT_EQ(view.RecNo(), frozen);
    // Page Down on the last page stops at the last row and follows again.
    Key(grid, Qt::Key_PageDown);
    Key(grid, Qt::Key_PageDown);
    EXPECT_TRUE(store->LiveViewFollowNewest);
    EXPECT_EQ(view.FieldByName("USER_ID").AsInteger(), 43);
    AddRow("Main", "Staff", 44, 0, QDate(2026, 2, 1), &Other());
    page->RefreshTransView();
    EXPECT_EQ(view.FieldByName("USER_ID").AsInteger(), 44);
    Key(grid, Qt::Key_Home);
    EXPECT_FALSE(store->LiveViewFollowNewest);
    Key(grid, Qt::Key_End);
    EXPECT_TRUE(store->LiveViewFollowNewest);
}

// A pure function: category, preferences and the row's selected and focused state give the font
// colour, styles and background.
TEST(TransactionRowStyleTest, CategoriesPreferencesAndTheSelectedRow)
{
    TransactionStylePreferences prefs;
    // Colours are given with red in the low byte: 0x0000FF becomes QColor(255, 0, 0) and 0x008000
    // becomes (0, 128, 0).
    prefs.ValidColour = 0x008000, prefs.AlertColour = 0x0000FF, prefs.InfoColour = 0x000000;
    prefs.InvBold = prefs.InvItalic = true;
    prefs.SysItalic = true;
    const QColor shading(Qt::lightGray), window(Qt::white);
    const struct {
        std::optional<int> category;
        bool selected, focused, turnOffShading;
        QColor font;
        bool bold, italic, underline, keep;
        std::optional<QColor> background;
    } cases[] = {
        { 0, false, false, false, QColor(0, 128, 0), false, false, false, true, {} },
        { 1, false, false, false, QColor(255, 0, 0), true, true, false, false, {} }, // both violation styles
        { 2, false, false, false, QColor(0, 0, 0), false, true, false, false, {} },
        { 7, false, false, false, QColor(0, 0, 0), false, true, false, false, {} }, // out of range: system
        { std::nullopt, false, false, false, QColor(0, 128, 0), false, false, false, true, {} }, // unreadable
        { 1, true, false, false, QColor(255, 0, 0), true, true, false, false, shading },
        { 1, true, false, true, QColor(255, 0, 0), true, true, false, false, window },
        { 1, true, true, false, QColor(255, 0, 0), true, false, true, false, shading }, // focused: bold underlined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.value_or(-1));
        prefs.TurnOffShading = c.turnOffShading;
        // Shading and window colours are passed in; a selected row takes shading, or the window
        // colour when shading is turned off.
        const TransactionCellStyle style = TransactionRowStyle(c.category, prefs, c.selected, c.focused, shading, window);
        EXPECT_EQ(style.Font, c.font);
        EXPECT_EQ(style.Bold, c.bold);
        EXPECT_EQ(style.Italic, c.italic);
        EXPECT_EQ(style.Underline, c.underline);
        EXPECT_EQ(style.KeepGridStyle, c.keep);
        EXPECT_EQ(style.Background, c.background);
    }
}

// Zoom shows the detail pane, which follows whichever table the selector shows. Turning zoom off
// leaves the grid on that table.
TEST_F(TransViewsTest, ZoomKeepsTheChosenTableAcrossASelectorChange)
{
    eventlog::AddArchive(dm->TalvexConnection, "Old", QDateTime::currentDateTime());
    // Moving through 1 January puts 6 rows in the archive, the rowCount checked at the end.
    eventlog::MoveToArchive(dm->TalvexConnection, "Old", { {}, QDate(2026, 1, 1) });
    store->InitTransactionView();
    auto* grid = form.findChild<TDataSetGrid*>("DBGrid1");
    auto* card = form.findChild<QLineEdit*>("DBEditUserNumber");
    page->ZoomIn1Click();
    EXPECT_TRUE(page->TransDetailShown());
    EXPECT_TRUE(form.Item("ZoomIn1")->isChecked());
    EXPECT_EQ(card->text(), QString::number(DM->ApllTrans.FieldByName("USER_ID").AsInteger()));
    form.cBoxTransSel->setCurrentIndex(1);
    // The card field now reads from the archive's dataset.
    EXPECT_EQ(card->text(), QString::number(DM->AdsTblTransArc.FieldByName("USER_ID").AsInteger()));
    page->ZoomIn1Click();
    EXPECT_FALSE(page->TransDetailShown());
    EXPECT_EQ(&grid->GridModel()->DataSet(), &DM->AdsTblTransArc);
    EXPECT_EQ(grid->model()->rowCount(), 6);
}

// The card holder is found by card and location, and needs the rights for card holders. Two
// holders share card 3 in different locations.
TEST_F(TransViewsTest, ADoubleClickOpensTheCardHolderOfTheRow)
{
    ads::EnsureTable(dm->TalvexConnection, "CARDUS2.DBF");
    dm->TalvexConnection.Execute("INSERT INTO \"CARDUS2\" (\"USERNUM\", \"LOCATION\", \"LASTNAME\") VALUES (3, 'North', 'Smith')");
    dm->TalvexConnection.Execute("INSERT INTO \"CARDUS2\" (\"USERNUM\", \"LOCATION\", \"LASTNAME\") VALUES (3, 'Main', 'Jones')");
    store->SetViewScope("North", "0", 3, 0);
    // With partial rights the double click is refused with a message naming the group.
    form.UserPriv = PrivPartial;
    form.OperatorGroup = "Guards";
    page->DBGrid1DblClick();
    EXPECT_EQ(boxes.Texts(), QStringList { T(4117) + "Guards" + T(4211) });
    form.UserPriv = PrivFull;
    page->DBGrid1DblClick();
    // The scope is North, so the North holder of card 3 opens.
    EXPECT_EQ(DM->AplCrdUsr.FieldByName("LASTNAME").AsString(), "Smith");
    // Edit on a row that is no door-open event acts as the double click.
    store->SetViewScope("Main", "0", 3, 0);
    page->EditTransClick();
    EXPECT_EQ(DM->AplCrdUsr.FieldByName("LASTNAME").AsString(), "Jones");
}

// UserPhoto replaces reading the file. The row's card holder is stored under 'NORTH' yet is found
// for the North row, and each row's photo is read once.
TEST_F(TransViewsTest, TheDetailShowsTheCardHoldersPhotoOncePerRow)
{
    ads::EnsureTable(dm->TalvexConnection, "CARDUS2.DBF");
    dm->TalvexConnection.Execute(
        "INSERT INTO \"CARDUS2\" (\"USERNUM\", \"LOCATION\", \"LASTNAME\", \"PHOTFNAME\") VALUES (3, 'NORTH', 'Smith', 'ann.jpg')");
    QStringList loads;
    // Records each requested file and returns a small solid image.
    store->UserPhoto = [&](const QString& file, const QByteArray&) {
        loads << file;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return picture;
    };
    // The card-holder table is opened before any photo lookup.
    store->OpenUserTable();
    store->SetViewScope("North", "0", 3, 0);
    page->ZoomIn1Click();
    EXPECT_EQ(loads, QStringList { "ann.jpg" });
    EXPECT_FALSE(form.transUserImage->isHidden());
    store->ShowTransactionUserPhoto(); // the same row: the picture stays, nothing is read again
    EXPECT_EQ(loads.size(), 1);
    // A card holder the table does not have: no picture.
    store->SetViewScope("Main", "0", 3, 0);
    store->ShowTransactionUserPhoto();
    // No holder for card 3 in Main, so the picture is hidden and nothing is read.
    EXPECT_TRUE(form.transUserImage->isHidden());
    EXPECT_EQ(loads.size(), 1);
}

// With archives present the dialog starts by appending to the last one, dated from the first row
// to today. Names are checked only at OK and only for a new archive.
TEST_F(TransViewsTest, TheArchiveDialogRefusesNamesAtOkAndPreselectsTheLastArchive)
{
    for (const char* name : { "Spring", "Summer" })
        eventlog::AddArchive(dm->TalvexConnection, name, QDateTime::currentDateTime());
    TfrmTransArc dialog(dm->TalvexConnection);
    EXPECT_TRUE(dialog.rbAppendExist->isChecked());
    EXPECT_EQ(dialog.cBoxArcFileName->currentText(), "Summer");
    EXPECT_EQ(dialog.FromDateEdit->date(), QDate(2026, 1, 1)); // the first row's date
    EXPECT_EQ(dialog.ThruDateEdit->date(), QDate::currentDate());
    // In append mode OK passes without a name.
    EXPECT_TRUE(dialog.OKBtnClick()); // appending checks nothing
    dialog.rbNewFile->setChecked(true);
    const struct {
        QString name;
        QString message;
    } cases[] = {
        { "", "Must enter file name for new archive." },
        { "summer", "Must enter a unique file name for new archive." },
        { "../etc", T(274) }, // pasted past the key filter
        { "Autumn", "" },
    };
    for (const auto& c : cases) {
        boxes.Clear();
        dialog.edtNewArc->setText(c.name);
        // OKBtnClick returns false and shows exactly one message for a refused name.
        EXPECT_EQ(dialog.OKBtnClick(), c.message.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(boxes.Texts(), c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
}

// A name in ARC_LIST whose table does not exist is reported when chosen, and the selector and grid
// go back to the live table.
TEST_F(TransViewsTest, AListedArchiveWithoutItsTableSendsTheSelectorBack)
{
    ads::EnsureTable(dm->TalvexConnection, "ARC_LIST.DBF");
    dm->TalvexConnection.Execute("INSERT INTO \"ARC_LIST\" (\"ARC_FILE\") VALUES ('Lost')");
    store->InitTransactionView();
    form.cBoxTransSel->setCurrentIndex(1);
    // The message wraps the table's file name between two texts.
    EXPECT_EQ(boxes.Texts(), QStringList { T(4693) + "Lost.DBF' " + T(4694) });
    EXPECT_EQ(page->FileChoice(), 0);
    EXPECT_EQ(&form.findChild<TDataSetGrid*>("DBGrid1")->GridModel()->DataSet(), &DM->ApllTrans);
}

} // namespace
