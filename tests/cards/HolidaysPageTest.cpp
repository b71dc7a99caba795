// The main window's Holidays page offscreen, on a real database, with the real holidays form behind the
// card-holder services: the rights, the 32-holiday limit, the renumbering, the caption, the log lines,
// the send block and the date an insert proposes.
#include "mainwin/MainForm.h"

#include "cards/HolEntryDlg.h"
#include "cards/HolidaysForm.h"
#include "cards/HolidaysPage.h"
#include "data/DataModuleFixture.h"
#include "services/HolidayServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "widgets/Navigator.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "support/ActivityLog.h"
#include "support/RecordingNeighbours.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Card-holder neighbour whose Holidays() hands out whatever form the fixture stores here, so the
// page's service calls reach the real holidays form.
struct HolidayCards : RecordingCardHolders {
    HolidayServices* holidays = nullptr;
    HolidayServices* Holidays() override { return holidays; }
};

// Builds the main window offscreen on a real database, with two locations, "Main" and "Other",
// under one site node. "Main" is both connected and selected. The holiday entry dialog is replaced
// by a scripted answer.
class HolidaysPage : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // The global DM points at the fixture's data module, so code that goes through the global
        // sees the test database. TearDown clears it again.
        DM = dm.get();
        // The program clock starts on 5 January 2026 at 09:00 Amsterdam time. Every date the entry
        // dialog proposes comes from this clock.
        clock = std::make_unique<vcl::TestClock>(
            QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone("Europe/Amsterdam")));
        form = std::make_unique<TQVMainForm>();
        holidays = std::make_unique<TfrmHolidays>(form.get());
        // The page is given the window's own grid, navigator and Send button. It drives those
        // widgets rather than copies of them.
        page = std::make_unique<THolidaysPage>(*form, *form->DBGridHol, *form->RzDBHolidayNav,
            form->RzToolbar1->findChild<QToolButton*>("btnSendHolidays"));
        frmHolidays = holidays.get();
        cards.holidays = holidays.get();
        // Routes the card-holder neighbour to the holidays form above, and frmHolidays points at
        // the same object. Page code and form code therefore share one dataset.
        Neighbours.CardHolders = &cards;
        job = std::make_unique<TfrmTagUpdateWait>(form.get());
        frmTagUpdateWait = job.get();
        // Tree items are parented to the window's tree view and to each other, so only the form's
        // teardown releases them.
        root = new QTreeWidgetItem(form->QVTreeView, QStringList { "Site" });
        main = new QTreeWidgetItem(root, QStringList { "Main" });
        other = new QTreeWidgetItem(root, QStringList { "Other" });
        // The explorer resolves a location name to its tree node through this map. Selecting a
        // node is how a test switches locations.
        scope.explorer.locations = { { "Main", main }, { "Other", other } };
        // Each location also needs a LOCATIONS.DBF row for the database side to know it.
        for (const char* name : { "Main", "Other" }) {
            ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
            locations.Open();
            locations.Append();
            locations.FieldByName("LOCATION").SetString(name);
            locations.Post();
        }
        // Full rights by default. Tests lower them to check what the page hides and refuses.
        form->ExpPriv = PrivFull;
        ConnectedLocationNode = main;
        SelectedLocationNode = main;
        // Stands in for showing the dialog. It counts calls and records the date the dialog
        // proposed before touching it. A null entryDate means Cancel: nothing is filled in and
        // Rejected comes back. Otherwise the date, the yearly box and a fixed description are set,
        // and the dialog is accepted.
        holidays->ExecEntryDialog = [this](TfrmHolEntryDlg& dialog) {
            ++dialogs;
            presetDate = dialog.Date();
            if (entryDate.isNull())
                return int(QDialog::Rejected);
            dialog.SetDate(entryDate);
            dialog.ChkBxYearly->setChecked(entryYearly);
            dialog.edtBxDescription->setText("Holiday");
            return int(QDialog::Accepted);
        };
    }

    // Globals are cleared before their objects go. The page and the holidays form are released
    // before the window they were built on.
    void TearDown() override
    {
        ConnectedLocationNode = SelectedLocationNode = nullptr;
        frmTagUpdateWait = nullptr;
        job.reset();
        page.reset();
        holidays.reset();
        form.reset();
        clock.reset();
        DM = nullptr;
    }

    // Writes rows straight into the table, bypassing the page. They are numbered 1..count and
    // dated 2 January 2026 onward: row i gets 1 January plus i days. With count 5 the dates run
    // from 2 to 6 January.
    void AddRows(const QString& location, int count)
    {
        ads::TAdsTable table(dm->TalvexConnection, "HOLIDAYS.DBF");
        table.Open();
        for (int i = 1; i <= count; ++i) {
            table.Append();
            table.FieldByName("NUMBER").SetInteger(i);
            table.FieldByName("DATE").SetDate(QDate(2026, 1, 1).addDays(i));
            table.FieldByName("LOCATION").SetString(location);
            table.Post();
        }
    }

    // Inserts through the navigator handler, as the Insert button would. The scripted dialog then
    // supplies date and yearly flag.
    void Insert(const QDate& date, bool yearly = false)
    {
        entryDate = date;
        entryYearly = yearly;
        page->RzDBHolidayNavClick(TNavigator::nbInsert);
    }

    // Walks the form's holidays dataset from First to Eof. This leaves its cursor at the end, so
    // tests reposition with First() before reading a row.
    QList<qint64> Numbers()
    {
        QList<qint64> numbers;
        // Reads the dataset the form has open, which shows only the selected location's rows.
        ads::TAdsTable& table = holidays->apllHolidays;
        for (table.First(); !table.Eof(); table.Next())
            numbers << table.FieldByName("NUMBER").AsInteger();
        return numbers;
    }

    QToolButton* SendButton() const { return form->RzToolbar1->findChild<QToolButton*>("btnSendHolidays"); }
    // The list caption the page should show for "Main" with the given number of holidays, built
    // from the same language strings the page uses.
    QString Caption(int count) const
    {
        return " " + LoadLangString(162) + "Main/" + LoadLangString(440) + ", " + QString::number(count) + " "
            + LoadLangString(308);
    }

    NeighbourScope scope;
    HolidayCards cards;
    vcl::MessageBoxRecorder boxes;
    std::unique_ptr<vcl::TestClock> clock;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmHolidays> holidays;
    std::unique_ptr<THolidaysPage> page;
    std::unique_ptr<TfrmTagUpdateWait> job;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* main = nullptr;
    QTreeWidgetItem* other = nullptr;
    QDate entryDate;
    bool entryYearly = false;
    // The date the dialog held when it opened, i.e. what the page proposed, kept even when the
    // dialog is then cancelled.
    QDate presetDate;
    int dialogs = 0;
};

TEST_F(HolidaysPage, RightsDecideTheNavigatorButtonsAndTheSendButton)
{
    using N = TNavigator;
    AddRows("Main", 2);
    // Rights 1 stands for anything below full rights. It must hide the editing buttons and Send,
    // but keep the moving buttons.
    for (int priv : { PrivFull, 1 }) {
        form->ExpPriv = priv;
        page->ShowHolidaysPage();
        const bool full = priv == PrivFull;
        EXPECT_EQ(ToolButtonVisible(SendButton()), full) << priv;
        for (N::Button b : { N::nbFirst, N::nbPrior, N::nbNext, N::nbLast })
            EXPECT_FALSE(form->RzDBHolidayNav->ButtonAt(b)->isHidden()) << priv;
        for (N::Button b : { N::nbInsert, N::nbDelete, N::nbEdit })
            EXPECT_EQ(form->RzDBHolidayNav->ButtonAt(b)->isHidden(), !full) << priv;
        // Refresh stays hidden whatever the rights.
        EXPECT_TRUE(form->RzDBHolidayNav->ButtonAt(N::nbRefresh)->isHidden());
    }
    // Rights 1: the handlers refuse too.
    Insert(QDate(2026, 5, 1));
    // With rights still at 1, the insert, delete and send handlers must do nothing. No dialog
    // opens, rows 1 and 2 stay, no send starts, and no message box appears.
    page->RzDBHolidayNavClick(N::nbDelete);
    page->btnSendHolidaysClick();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Numbers(), QList<qint64>({ 1, 2 }));
    EXPECT_FALSE(holidays->SendRunning());
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Another location than the connected one: no Send, and the handler sends nothing.
    form->ExpPriv = PrivFull;
    // The Send button and handler follow the connected location. Selecting "Other" while "Main" is
    // connected leaves nothing to send.
    SelectedLocationNode = other;
    page->ShowHolidaysPage();
    EXPECT_FALSE(ToolButtonVisible(SendButton()));
    page->btnSendHolidaysClick();
    EXPECT_FALSE(holidays->SendRunning());
    // Showing the page still switches to the holidays tab and marks the window as being on the
    // holidays page.
    EXPECT_EQ(form->RzPageControl1->currentWidget()->objectName(), "TabSheetHolidays");
    EXPECT_EQ(form->SelectedLocation, "Holidays");
    EXPECT_TRUE(form->HolidaysPageOn);
}

TEST_F(HolidaysPage, InsertsAreNumberedLoggedAfterOkAndAThirtyThirdIsRefusedWithoutDialogOrLog)
{
    page->ShowHolidaysPage();
    EXPECT_EQ(form->RzLabelListViewCap->text(), Caption(0));
    Insert(QDate(2026, 12, 25), true);
    // A null date makes the scripted dialog cancel, so the page writes no row and no log line.
    Insert(QDate()); // cancelled: no row, no log line
    Insert(QDate(2026, 7, 4));
    EXPECT_EQ(Numbers(), QList<qint64>({ 1, 2 }));
    // One log line per accepted insert: two, because the cancelled one is not counted.
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).count(LoadLangString(4236).trimmed() + " Main"), 2);
    EXPECT_EQ(form->RzLabelListViewCap->text(), Caption(2));
    EXPECT_TRUE(holidays->Modified);
    EXPECT_EQ(form->DBGridHol->rowCount(), 2);
    // Column 2 tells a yearly holiday (row 0, 25 December) from a one-off one (row 1, 4 July).
    EXPECT_EQ(form->DBGridHol->CellText(0, 2), LoadLangString(161));
    EXPECT_EQ(form->DBGridHol->CellText(1, 2), LoadLangString(426));

    // 30 more rows take "Main" to 32 holidays, the limit. "Other" gets 31 so it stays one below.
    AddRows("Main", 30);
    AddRows("Other", 31);
    page->ShowHolidaysPage();
    const int before = dialogs;
    const int logged = LoggedActions(dm->TalvexConnection).size();
    // At 32 holidays the page refuses before opening the dialog. It shows the limit message, logs
    // nothing and leaves the dataset browsing, not inserting.
    Insert(QDate(2026, 8, 1));
    EXPECT_EQ(boxes.Texts(),
        QStringList { "You have reached the maximum of 32 holidays allowed.\nNo more can be added" });
    EXPECT_EQ(dialogs, before);
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), logged);
    EXPECT_EQ(holidays->apllHolidays.RecordCount(), 32);
    EXPECT_EQ(holidays->apllHolidays.State(), ads::TAdsDataSetState::Browse);

    // The limit counts one location's rows only. With 31 rows, "Other" accepts one more, numbered
    // 32.
    SelectedLocationNode = other; // another location can still take its 32nd
    page->ShowHolidaysPage();
    Insert(QDate(2026, 8, 1));
    EXPECT_EQ(holidays->apllHolidays.RecordCount(), 32);
    holidays->apllHolidays.Last();
    EXPECT_EQ(holidays->apllHolidays.FieldByName("NUMBER").AsInteger(), 32);
    EXPECT_EQ(holidays->apllHolidays.FieldByName("LOCATION").AsString().trimmed(), "Other");
}

TEST_F(HolidaysPage, DeletingTheSecondOfFiveRenumbersWithoutAGap)
{
    AddRows("Main", 5);
    AddRows("Other", 3);
    page->ShowHolidaysPage();
    holidays->apllHolidays.First();
    holidays->apllHolidays.Next();
    // Answers the delete confirmation with Ok.
    boxes.Answer(vcl::mrOk);
    page->RzDBHolidayNavClick(TNavigator::nbDelete);
    // Deleting number 2 of 1..5 renumbers the rows after it, so the numbers stay contiguous.
    EXPECT_EQ(Numbers(), QList<qint64>({ 1, 2, 3, 4 }));
    holidays->apllHolidays.First();
    holidays->apllHolidays.Next();
    // AddRows dated the five rows 2 to 6 January. After deleting the second (3 January), the
    // second row is the former third, 4 January.
    EXPECT_EQ(holidays->apllHolidays.FieldByName("DATE").AsDate(), QDate(2026, 1, 4))
        << "the third row moved up";
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).contains(LoadLangString(4491).trimmed() + " Main"));
    EXPECT_EQ(form->RzLabelListViewCap->text(), Caption(4));
    EXPECT_TRUE(holidays->Modified);

    // The other location's rows keep their numbers.
    SelectedLocationNode = other;
    page->ShowHolidaysPage();
    EXPECT_EQ(Numbers(), QList<qint64>({ 1, 2, 3 }));
    // Closing the form with unsent changes warns.
    boxes.Clear();
    // FormClose warns whenever Modified is set, whatever set it.
    holidays->Modified = true;
    holidays->FormClose();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4054) });
}

TEST_F(HolidaysPage, WhileAnotherWorkstationHoldsTheTableADeleteRenumbersTheRowsInView)
{
    AddRows("Main", 3);
    // A second connection, as administrator, opens HOLIDAYS.DBF so the table is held elsewhere
    // while the page works.
    dm->AdsConnectProc.SetUsername(ads::kAdministratorUser);
    dm->AdsConnectProc.Connect();
    ads::TAdsTable elsewhere(dm->AdsConnectProc, "HOLIDAYS.DBF");
    elsewhere.Open();
    page->ShowHolidaysPage();
    // Pack throwing proves the table really is held. A delete must still renumber without packing.
    ASSERT_THROW(holidays->apllHolidays.Pack(), ads::EAdsDatabaseError) << "the pack cannot have the table";
    holidays->apllHolidays.First();
    boxes.Answer(vcl::mrOk);
    page->RzDBHolidayNavClick(TNavigator::nbDelete);
    EXPECT_EQ(Numbers(), QList<qint64>({ 1, 2 }));
    EXPECT_EQ(holidays->apllHolidays.RecordCount(), 2);
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).contains(LoadLangString(4491).trimmed() + " Main"));
    elsewhere.Close();
    dm->AdsConnectProc.Disconnect();
}

// Three holidays inserted in a known order, one of them yearly, then sent with daylight saving
// off.
TEST_F(HolidaysPage, SendFillsTheBlockInTableOrderAndStartsTheJob)
{
    page->ShowHolidaysPage();
    Insert(QDate(2026, 12, 25), true);
    Insert(QDate(2024, 7, 4));
    Insert(QDate(2000, 1, 1));
    form->DaylightSavingMode = DaylightOff;
    page->btnSendHolidaysClick();
    // The expected block is all zeros except the daylight mode in byte 1, and from byte 2 on nine
    // bytes for the three holidays in the order they were inserted.
    HolidaySendBlockBytes expected {};
    expected[1] = DaylightOff;
    // Byte values as the form must lay them out, in table order.
    const std::uint8_t entries[] = { 12, 25, 121, 7, 4, 24, 1, 1, 0 };
    std::copy(std::begin(entries), std::end(entries), expected.begin() + 2);
    EXPECT_EQ(holidays->HolidayBlock, expected);
    EXPECT_TRUE(holidays->SendRunning());
    EXPECT_EQ(job->windowTitle(), LoadLangString(4229));
    // After AbortSend, the send ends on the next timer ticks. The first handles the start row and
    // the second finds the job stopped.
    holidays->AbortSend();
    holidays->tmrHoliday->Fire(); // the start row: no readers here
    holidays->tmrHoliday->Fire();
    EXPECT_FALSE(holidays->SendRunning());

    // No holidays: only the mode.
    SelectedLocationNode = other;
    // "Other" has no holidays. Connecting it makes Send allowed, and the block then carries only
    // the mode.
    ConnectedLocationNode = other;
    page->ShowHolidaysPage();
    page->btnSendHolidaysClick();
    HolidaySendBlockBytes empty {};
    empty[1] = DaylightOff;
    EXPECT_EQ(holidays->HolidayBlock, empty);
}

// The window's navigator and Send button run the page while it exists, and nothing once it is gone.
TEST_F(HolidaysPage, TheWindowsButtonsRunThePageWhileItExists)
{
    // The navigator's own Insert button and the toolbar's Send button are clicked, not the
    // handlers, to prove the window's signals reach the page.
    page->ShowHolidaysPage();
    entryDate = QDate(2026, 12, 25);
    form->RzDBHolidayNav->ButtonAt(TNavigator::nbInsert)->click();
    EXPECT_EQ(Numbers(), QList<qint64>({ 1 }));
    SendButton()->click();
    EXPECT_TRUE(holidays->SendRunning());
    holidays->AbortSend();
    holidays->tmrHoliday->Fire();
    holidays->tmrHoliday->Fire();
    ASSERT_FALSE(holidays->SendRunning());

    // Once the page is destroyed, the same clicks must neither insert nor start a send.
    page.reset();
    form->RzDBHolidayNav->ButtonAt(TNavigator::nbInsert)->click();
    SendButton()->click();
    EXPECT_EQ(Numbers(), QList<qint64>({ 1 }));
    EXPECT_FALSE(holidays->SendRunning());
}

// With no selected node, showing the page falls back to the first location, "Main". It selects
// that node and captions its one row.
TEST_F(HolidaysPage, WithoutASelectedLocationTheFirstLocationIsShownAndSelected)
{
    SelectedLocationNode = nullptr;
    AddRows("Main", 1);
    page->ShowHolidaysPage();
    EXPECT_EQ(holidays->Location, "Main");
    EXPECT_EQ(SelectedLocationNode, main);
    EXPECT_EQ(form->RzLabelListViewCap->text(), Caption(1));
}

TEST_F(HolidaysPage, InsertProposesTheProgramClocksDateAcrossAMidnightWhereClocksChange)
{
    // Chile moves its clocks from midnight to one o'clock on 8 September 2024: that midnight never is.
    clock.reset();
    // The clock is replaced with one at 23:59:59 on 7 September 2024 in Santiago.
    clock = std::make_unique<vcl::TestClock>(
        QDateTime(QDate(2024, 9, 7), QTime(23, 59, 59), QTimeZone("America/Santiago")));
    page->ShowHolidaysPage();
    entryDate = QDate();
    page->RzDBHolidayNavClick(TNavigator::nbInsert);
    EXPECT_EQ(presetDate, QDate(2024, 9, 7));
    // Advancing 2000 carries the clock past a midnight the zone skips, so local time reads one
    // o'clock on 8 September. The proposed date must follow that local date.
    clock->Advance(2000);
    ASSERT_EQ(vcl::Now().time().hour(), 1);
    page->RzDBHolidayNavClick(TNavigator::nbInsert);
    EXPECT_EQ(presetDate, QDate(2024, 9, 8));
    // The stored DATE must read back as 8 September. A date-time shifted by the missing hour could
    // land on another day.
    Insert(QDate(2024, 9, 8)); // the date itself, stored as a date
    holidays->apllHolidays.First();
    EXPECT_EQ(holidays->apllHolidays.FieldByName("DATE").AsDate(), QDate(2024, 9, 8));
    // Edit on an empty location proposes today too.
    SelectedLocationNode = other;
    page->ShowHolidaysPage();
    entryDate = QDate();
    // Edit on a location with no rows opens the dialog with today's date, like Insert.
    page->RzDBHolidayNavClick(TNavigator::nbEdit);
    EXPECT_EQ(presetDate, QDate(2024, 9, 8));
}

} // namespace
