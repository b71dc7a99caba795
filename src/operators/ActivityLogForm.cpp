/*
 * Shows the data module's activity table in a grid whose navigator only browses and refreshes.
 * Erase All and Print run through vcl::Application::Run. Erase All checks the operator's rights
 * itself, reopens the table exclusively to empty and pack it, logs the outcome and then reopens
 * the table shared.
 */
#include "operators/ActivityLogForm.h"

#include "widgets/DBGrid.h"
#include "data/DataModule.h"
#include "texts/LangStrings.h"
#include "operators/OperatorAccess.h"
#include "platform/vcl/AppExceptions.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Field names of the activity table with their column captions.
const QList<TDBGrid::Column> kColumns
    = { { "OPERATOR", "Operator" }, { "DATE", "Date" }, { "TIME", "Time" }, { "ACTION", "Action" } };

} // namespace

TfrmActivityLog::TfrmActivityLog(QWidget* parent)
    : QDialog(parent)
    , DBGrid1(new TDBGrid("DBGrid1", this))
    , DBNavigator1(new TNavigator("DBNavigator1", this))
    , Button1(new QPushButton(LoadLangString(1896), this))
    , Button2(new QPushButton(LoadLangString(4259), this))
    , Button3(new QPushButton(LoadLangString(905), this))
{
    setObjectName("frmActivityLog");
    setWindowTitle(LoadLangString(4258));
    Button1->setObjectName("Button1");
    Button2->setObjectName("Button2");
    Button3->setObjectName("Button3");
    DBGrid1->SetColumns(kColumns);
    // The grid is only bound here; opening the table is left to whoever opens the window.
    DBGrid1->SetDataSet(&DM->adsTblActivity);
    DBGrid1->Bind(*DBNavigator1);
    DBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
        TNavigator::nbLast, TNavigator::nbRefresh });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button3Click(); }); });
}

void TfrmActivityLog::showEvent(QShowEvent* event)
{
    // Reloaded on each showing, so rows written since the last showing appear.
    DBGrid1->Reload();
    QDialog::showEvent(event);
}

void TfrmActivityLog::Button2Click()
{
    // Checked here as well, not only by whoever offers the button.
    if (!HasFullAdminRights(*DM)) {
        ShowAccessRefused(*DM, TextNoEraseAccess, this);
        return;
    }
    ads::TAdsTable& table = DM->adsTblActivity;
    bool erased = false;
    try {
        // EmptyTable and Pack need the table to itself. If any step throws, erased stays false and
        // text 4431 is logged instead.
        table.Close();
        table.SetExclusive(true);
        table.Open();
        table.EmptyTable();
        table.Pack();
        erased = true;
    } catch (const std::exception&) {
    }
    // Written while the table is still held, so that it is the first line of the new log.
    DM->LogActivity(
        erased ? "Activity log erased by " + DM->TalvexConnection.Username() : LoadLangString(4431));
    // The table is reopened shared whether or not the erase worked.
    table.Close();
    table.SetExclusive(false);
    table.Open();
    DBGrid1->Reload();
}

void TfrmActivityLog::Button3Click()
{
    // Does nothing when no reports service is registered.
    if (Neighbours.Reports)
        Neighbours.Reports->PrintActivityReport();
}
