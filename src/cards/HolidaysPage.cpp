/*
 * Shows one location's holidays in the page's grid, edits them through the navigator and the
 * Holiday Entry dialog, and starts the job that sends them. The table, the location, the changed
 * flag and the send block all come from the HolidayServices of the card-holder services; when
 * those are missing, each method returns without doing anything. ShowHolidaysPage must run first,
 * since it sets the location, the filter and the index and opens the table. The navigator and Send
 * clicks rely on it. The Send click packs the rows into the block and hands the job to
 * StartHolidaySend.
 */
#include "cards/HolidaysPage.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderServices.h"
#include "services/ExplorerServices.h"
#include "services/HolidayServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "widgets/JobDialog.h"
#include "widgets/Navigator.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

constexpr int kContentsOf = 162, kHolidays = 440, kItems = 308;
constexpr int kDate = 552, kYearly = 3753, kDescription = 3032;
constexpr int kAddedLog = 4236, kDeletedLog = 4491;
constexpr int kSendJob = 4229;

// Null when there are no card-holder services, and every entry point then returns early.
HolidayServices* Holidays()
{
    return Neighbours.CardHolders ? Neighbours.CardHolders->Holidays() : nullptr;
}

QString Trimmed(const QTreeWidgetItem* node)
{
    return node ? node->text(0).trimmed() : QString();
}

} // namespace

// Both clicks run through vcl::Application::Run with the dialog parent.
THolidaysPage::THolidaysPage(MainShell& shell, TDBGrid& grid, TNavigator& navigator, QToolButton* send)
    : shell_(shell)
    , DBGridHol(&grid)
    , RzDBHolidayNav(&navigator)
{
    QWidget* window = shell_.DialogParent();
    navigatorClicked_ = QObject::connect(
        RzDBHolidayNav, &TNavigator::Clicked, window, [this, window](TNavigator::Button button) {
            vcl::Application::Run(window, [this, button] { RzDBHolidayNavClick(button); });
        });
    if (send)
        sendClicked_ = QObject::connect(send, &QToolButton::clicked, window,
            [this, window] { vcl::Application::Run(window, [this] { btnSendHolidaysClick(); }); });
}

// The connections have the window as their context and would outlive the page. Disconnecting them
// keeps their lambdas, which capture this, from running after the page is gone.
THolidaysPage::~THolidaysPage()
{
    QObject::disconnect(navigatorClicked_);
    QObject::disconnect(sendClicked_);
}

// The count is 0 without services or with the table closed.
QString THolidaysPage::HolidaysCaption()
{
    HolidayServices* holidays = Holidays();
    const qint64 count
        = holidays && holidays->HolidayTable().Active() ? holidays->HolidayTable().RecordCount() : 0;
    return " " + LoadLangString(kContentsOf) + (holidays ? holidays->HolidayLocation().trimmed() : QString())
        + "/" + LoadLangString(kHolidays) + ", " + QString::number(count) + " " + LoadLangString(kItems);
}

void THolidaysPage::ShowHolidaysPage()
{
    HolidayServices* holidays = Holidays();
    if (!holidays)
        return;
    ads::TAdsTable& table = holidays->HolidayTable();
    QString& location = holidays->HolidayLocation();

    DBGridHol->SetColumns({ { "NUMBER", "#" }, { "DATE", LoadLangString(kDate) },
        { "YearlyYN", LoadLangString(kYearly) }, { "DESCR", LoadLangString(kDescription) } });
    // With no selected location, the first row of LOCATIONS.DBF is used and its explorer node
    // selected. The node stays null when the explorer has none of that name.
    if (SelectedLocationNode) {
        location = Trimmed(SelectedLocationNode);
    } else {
        ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        locations.First();
        location = locations.Eof() ? QString() : locations.FieldByName("LOCATION").AsString().trimmed();
        if (Neighbours.Explorer)
            SelectedLocationNode = Neighbours.Explorer->FindLocationNode(location);
    }
    // Trimmed names are compared case-sensitively here, while the send job compares locations
    // case-blind.
    const bool connectedHere = ConnectedLocationNode && SelectedLocationNode
        && Trimmed(ConnectedLocationNode) == Trimmed(SelectedLocationNode);
    TMainFormState& state = shell_.RunState();
    state.HolidaysPageOn = true;

    // The HOLIDAY index gives both the grid's order and the order Renumber numbers in.
    table.SetIndexName("HOLIDAY");
    table.SetFilter(kLocationFilter, { location });
    table.SetFiltered(true);
    // The filter applies whether the table was open already or is opened here.
    if (!table.Active())
        table.Open();
    table.First();
    // The flag is reset on each showing, so the close warning covers only changes made since.
    holidays->HolidaysChanged() = false;

    // Editing buttons need full rights; the Send button also needs the shown location to be the
    // connected one.
    const bool full = state.ExpPriv == PrivFull;
    shell_.SetToolBarItemShown("btnSendHolidays", full && connectedHere);
    std::vector<TNavigator::Button> buttons { TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
        TNavigator::nbLast };
    if (full)
        buttons.insert(buttons.end(), { TNavigator::nbInsert, TNavigator::nbDelete, TNavigator::nbEdit });
    RzDBHolidayNav->SetVisibleButtons(buttons);

    DBGridHol->SetDataSet(&table);
    DBGridHol->Reload();
    shell_.ShowSitePage("Holidays", true);
    shell_.SetListCaption(HolidaysCaption());
}

void THolidaysPage::RzDBHolidayNavClick(int button)
{
    HolidayServices* holidays = Holidays();
    if (!holidays || !holidays->HolidayTable().Active())
        return;
    ads::TAdsTable& table = holidays->HolidayTable();
    const QString location = holidays->HolidayLocation().trimmed();
    const bool editing
        = button == TNavigator::nbInsert || button == TNavigator::nbEdit || button == TNavigator::nbDelete;
    // The rights are checked again here, not only by hiding the buttons.
    if (editing && shell_.RunState().ExpPriv != PrivFull)
        return;

    switch (button) {
    case TNavigator::nbInsert:
    case TNavigator::nbEdit: {
        // Edit on an empty table becomes an insert.
        bool inserting = button == TNavigator::nbInsert || table.IsEmpty();
        try {
            if (inserting) {
                table.Append(); // refused with its message at the 33rd holiday
                table.FieldByName("DATE").SetDate(vcl::Now().date());
            }
        } catch (const ads::EAdsAbort&) {
            break;
        }
        HolidayEntryValues values;
        values.Date = table.FieldByName("DATE").AsDate();
        if (!values.Date.isValid())
            values.Date = vcl::Now().date();
        values.Description = table.FieldByName("DESCR").AsString().trimmed();
        values.Yearly = table.FieldByName("YEARLY").AsBool();
        // For an insert, the appended row is cancelled. For an edit the table is still in Browse,
        // since Edit comes only after an accepted dialog, so there is nothing to cancel.
        if (!holidays->ExecHolidayEntry(values)) {
            if (table.State() != ads::TAdsDataSetState::Browse)
                table.Cancel();
            break;
        }
        if (!inserting)
            table.Edit();
        table.FieldByName("DATE").SetDate(values.Date);
        table.FieldByName("DESCR").SetString(values.Description);
        table.FieldByName("YEARLY").SetBool(values.Yearly);
        table.Post();
        // Edits and inserts mark the list changed, but only inserts are logged.
        holidays->HolidaysChanged() = true;
        if (inserting)
            DM->LogActivity(LoadLangString(kAddedLog) + location);
        break;
    }
    case TNavigator::nbDelete:
        // On an empty table, or when the box is not answered OK, nothing is deleted.
        if (table.IsEmpty()
            || vcl::MessageDlg(
                   "Delete record?", vcl::MsgKind::Confirmation, vcl::mbOKCancel, shell_.DialogParent())
                != vcl::mrOk)
            break;
        table.Delete(); // the table's rule packs and renumbers
        DM->LogActivity(LoadLangString(kDeletedLog) + location);
        break;
    default:
        // First, Prior, Next and Last only move the grid.
        DBGridHol->Navigate(static_cast<TNavigator::Button>(button));
        break;
    }
    // This runs after every button, refused or not.
    DBGridHol->Reload();
    shell_.SetListCaption(HolidaysCaption());
}

void THolidaysPage::btnSendHolidaysClick()
{
    HolidayServices* holidays = Holidays();
    // The rights and the connected location are checked here too, not only by hiding the button.
    TMainFormState& state = shell_.RunState();
    if (!holidays || state.ExpPriv != PrivFull || !ConnectedLocationNode || !SelectedLocationNode
        || Trimmed(ConnectedLocationNode) != Trimmed(SelectedLocationNode)
        || !holidays->HolidayTable().Active())
        return;
    ads::TAdsTable& table = holidays->HolidayTable();
    HolidaySendBlockBytes& block = holidays->HolidaySendBlock();
    // Byte 1 holds the daylight-saving mode, and entry k fills bytes 2+3k to 4+3k. A full list of
    // 32 entries ends at byte 97, the 98 bytes the send takes.
    block.fill(0);
    block[1] = static_cast<std::uint8_t>(state.DaylightSavingMode);
    table.DisableControls();
    int entry = 0;
    for (table.First(); !table.Eof() && entry < MaxHolidays; table.Next(), ++entry)
        PutHolidayEntry(block.data() + 2 + 3 * entry, table.FieldByName("DATE").AsDate(),
            table.FieldByName("YEARLY").AsBool());
    // The cursor goes back to the first row after the packing walk.
    table.First();
    table.EnableControls();

    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetFilter(kLocationFilter, { Trimmed(ConnectedLocationNode) });
    readers.SetFiltered(true);
    readers.Open();
    // The total counts every reader row of the location, connected or not, and becomes the job's
    // progress total.
    const int total = static_cast<int>(readers.RecordCount());
    readers.Close();
    shell_.SetJobProgress(0, total);
    shell_.ShowJobProgress();
    if (frmTagUpdateWait) {
        // The abort answer is false, meaning nothing was aborted, when there are no card-holder
        // services or the page is off.
        frmTagUpdateWait->SetJob(LoadLangString(kSendJob), shell_.DialogParent(), [&state] {
            CardHolderServices* cards = Neighbours.CardHolders;
            if (!cards || !state.HolidaysPageOn)
                return false;
            cards->AbortHolidaySend();
            return true;
        });
        frmTagUpdateWait->MemoStatus->clear();
    }
    // The job dialog is started before the send job begins ticking.
    shell_.StartJobDialog();
    holidays->StartHolidaySend(total);
}
