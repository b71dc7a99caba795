/*
 * Runs the printed-report commands. Each command builds a TfrmReport on the connection with the
 * shared export filters. It has the form design one report from a view of its source table and the
 * hooks' values, then prepares the report and shows the preview under the hook's parent widget.
 * The transaction, user and activity commands first return without output when the operator's
 * rights are PrivNone or their source table has no name. The system and access-group reports skip
 * those checks.
 */
#include "reports/ReportService.h"

#include "data/DataModule.h"
#include "data/WorkstationSession.h"
#include "services/CardHolderServices.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"

#include <optional>

TReportService::TReportService(TDM& dm, report::ExportFilters filters)
    : dm_(dm)
    , filters_(filters)
{
}

void TReportService::Show(TfrmReport& form, report::Report& report, const QString& caption)
{
    form.Prepare(report);
    form.ShowPreview(report, caption, Parent());
}

void TReportService::PrintTransactionReport()
{
    // Without a session the rights count as none, so nothing is printed.
    const int rights = dm_.Session ? dm_.Session->TransPriv : PrivNone;
    if (rights == PrivNone)
        return;
    // The archive table is used only when a TransactionServices is set and it reports the archive
    // as shown; otherwise the live table is used.
    const bool archive = Transactions && Transactions->ArchiveShown();
    ads::TAdsTable& shown = archive ? dm_.AdsTblTransArc : dm_.ApllTrans;
    if (shown.TableName().isEmpty())
        return;
    TTransactionReportInput input;
    input.View = ViewOf(shown);
    // Stays empty unless both Transactions and the hook are set; TransactionReportScope then falls
    // back to string 916.
    input.ScopeCaption = Transactions && Hooks.TransactionScopeCaption ? Hooks.TransactionScopeCaption() : QString();
    // View-only rights drop the card number column; every other right except none keeps it.
    input.CardColumn = rights != PrivViewOnly;
    if (Hooks.TransactionRowFonts)
        input.RowFonts = Hooks.TransactionRowFonts();
    TfrmReport form(dm_.TalvexConnection, filters_);
    form.DesignTransactionReport(input);
    Show(form, form.frxTransReport1, LoadLangString(2790));
}

void TReportService::PrintUserReport(bool detailed)
{
    const int rights = dm_.Session ? dm_.Session->UserPriv : PrivNone;
    if (rights == PrivNone || dm_.AplCrdUsr.TableName().isEmpty())
        return;
    // The wait cursor is held only for the detailed report, which is the one shown as slow to
    // prepare.
    std::optional<TBusyCursor> hourglass;
    if (detailed)
        hourglass.emplace(Qt::WaitCursor);
    TUserReportInput input;
    input.View = ViewOf(dm_.AplCrdUsr);
    input.ListedTitle = Neighbours.CardHolders ? Neighbours.CardHolders->ListedTitle() : QString();
    // An unset hook counts as the column being shown.
    input.CardColumn = !Hooks.UserCardColumnShown || Hooks.UserCardColumnShown();
    input.FieldLabel = Hooks.UserFieldLabel;
    TfrmReport form(dm_.TalvexConnection, filters_);
    if (detailed)
        form.DesignUserDetailReport(input);
    else
        form.DesignUserReport(input);
    report::Report& rep = detailed ? form.frxUserDetailReport : form.frxUsersReport;
    form.Prepare(rep);
    // Released after Prepare but before the preview, so the preview does not open under the wait
    // cursor.
    hourglass.reset();
    form.ShowPreview(rep, LoadLangString(detailed ? 4083 : 2700), Parent());
}

void TReportService::PrintSystemReport()
{
    TfrmReport form(dm_.TalvexConnection, filters_);
    form.DesignExploreReport();
    Show(form, form.frxExploreReport, QStringLiteral("TALVEX System Report"));
}

void TReportService::PrintAccessGroupReport(const QString& location, const QString& group)
{
    TfrmReport form(dm_.TalvexConnection, filters_);
    form.DesignAccGrpReport(location, group);
    Show(form, form.frxAccGrpReport, QStringLiteral("TALVEX Access Group Report"));
}

void TReportService::PrintActivityReport()
{
    if (dm_.adsTblActivity.TableName().isEmpty())
        return;
    TfrmReport form(dm_.TalvexConnection, filters_);
    form.DesignActivityReport(ViewOf(dm_.adsTblActivity));
    Show(form, form.frxActivityReport, LoadLangString(4258));
}
