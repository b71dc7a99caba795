// The activity-log window: its grid shows the log, Erase All empties it with the table to itself and
// leaves its own line, and Print opens the activity report.
#include "OperatorFixture.h"

#include "operators/ActivityLogForm.h"
#include "widgets/DBGrid.h"
#include "texts/LangStrings.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include "platform/vcl/Clock.h"

#include <QLocale>
#include <QPushButton>

namespace {

// Tests of the activity-log form. SetUp writes two log lines under a fixed test clock and leaves
// the activity table open at its last record, and each test opens the form on that data. The tests
// cover the grid's columns and current row, Erase All with and without a second connection holding
// the table, the rights check that blocks erasing, and Print routed through a recording report
// service.
class ActivityLogFormTest : public OperatorFixture {
protected:
    void SetUp() override
    {
        OperatorFixture::SetUp();
        // Both log lines are written while this clock object is in scope, which is where the
        // grid's 9 March 2026 date and its 07:05:00 time come from.
        vcl::TestClock clock(QDateTime(QDate(2026, 3, 9), QTime(7, 5)));
        dm->LogActivity("Operator: Ann added");
        dm->LogActivity("Card holder 12 <Lee> changed");
        dm->adsTblActivity.Open();
        dm->adsTblActivity.Last();
    }

    // Collects column 3 of every grid row, the action text, in row order.
    QStringList GridActions(TfrmActivityLog& form)
    {
        QStringList actions;
        for (int row = 0; row < form.DBGrid1->rowCount(); ++row)
            actions << form.DBGrid1->CellText(row, 3);
        return actions;
    }
};

TEST_F(ActivityLogFormTest, TheGridShowsTheLogAtItsLastLine)
{
    TfrmActivityLog form;
    form.show();
    ASSERT_EQ(form.DBGrid1->rowCount(), 2);
    EXPECT_EQ(form.DBGrid1->CellText(0, 0), dm->TalvexConnection.Username());
    EXPECT_EQ(form.DBGrid1->CellText(0, 1), QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat));
    EXPECT_EQ(form.DBGrid1->CellText(0, 2), "07:05:00");
    EXPECT_EQ(GridActions(form), QStringList({ "Operator: Ann added", "Card holder 12 <Lee> changed" }));
    // Row 1 is the second line, matching the Last() in SetUp; nbFirst then moves the grid to row
    // 0.
    EXPECT_EQ(form.DBGrid1->currentRow(), 1);
    form.DBGrid1->Navigate(TNavigator::nbFirst);
    EXPECT_EQ(form.DBGrid1->currentRow(), 0);
}

TEST_F(ActivityLogFormTest, EraseAllLeavesOnlyItsOwnLine)
{
    TfrmActivityLog form;
    form.show();
    form.Button2->click();
    const QStringList expected { "Activity log erased by " + dm->TalvexConnection.Username() };
    EXPECT_EQ(LoggedActions(dm->TalvexConnection), expected);
    EXPECT_EQ(GridActions(form), expected);
    // Erasing takes the table to itself, so these checks show it is handed back shared and still
    // open.
    EXPECT_FALSE(dm->adsTblActivity.Exclusive());
    EXPECT_TRUE(dm->adsTblActivity.Active());
}

TEST_F(ActivityLogFormTest, EraseAllWhileAnotherWorkstationReadsTheLogKeepsItAndSaysSo)
{
    // A second connection holding ACTV_LOG open keeps the form from taking the table exclusively.
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    ads::TAdsTable reader(other, "ACTV_LOG");
    reader.Open();

    TfrmActivityLog form;
    form.show();
    form.Button2Click();
    // Nothing is erased. The refusal is logged as a third line, language string 4431, and the grid
    // shows all three rows.
    EXPECT_EQ(LoggedActions(dm->TalvexConnection),
        QStringList({ "Operator: Ann added", "Card holder 12 <Lee> changed", LoadLangString(4431) }));
    EXPECT_EQ(form.DBGrid1->rowCount(), 3);
}

TEST_F(ActivityLogFormTest, OnlyFullAdministrationRightsEraseTheLog)
{
    state.AdminPriv = PrivPartial;
    state.OperatorGroup = "Supervisors";
    TfrmActivityLog form;
    form.Button2Click();
    // The refusal joins two language strings around the operator's group, and both log lines
    // remain.
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4117) + "Supervisors" + LoadLangString(4964) }));
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), 2);
}

TEST_F(ActivityLogFormTest, PrintOpensTheActivityReport)
{
    struct Recorder : ReportServices {
        int activity = 0;
        void PrintTransactionReport() override { }
        void PrintUserReport(bool) override { }
        void PrintSystemReport() override { }
        void PrintAccessGroupReport(const QString&, const QString&) override { }
        void PrintActivityReport() override { ++activity; }
    } reports;
    // Neighbours.Reports is a shared pointer, so it is cleared before the checks to leave no
    // pointer to this local recorder for later tests.
    Neighbours.Reports = &reports;
    TfrmActivityLog form;
    form.Button3->click();
    Neighbours.Reports = nullptr;
    EXPECT_EQ(reports.activity, 1);
}

} // namespace
