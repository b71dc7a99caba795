#pragma once
// The printed reports as the program's parts ask for them: each command takes the view it prints from
// the program (the shown transaction table, the Users page's view, the activity log), checks the
// operator's rights, prepares the report through TfrmReport and shows the preview.
#include "reports/ReportForm.h"
#include "services/ReportServices.h"

#include <functional>

class TDM;
class TransactionServices;

// What the reports take from the main window; start-up fills them in.
struct TReportHooks {
    std::function<std::array<TRowFont, 3>()> TransactionRowFonts;
    // The scope caption of the Transactions page.
    std::function<QString()> TransactionScopeCaption;
    // The card-holder field labels (the preferences' label, or the default caption).
    std::function<QString(int)> UserFieldLabel;
    // Whether the Users grid shows the card number column.
    std::function<bool()> UserCardColumnShown;
    // The parent of the preview window.
    std::function<QWidget*()> Parent;
};

class TReportService : public ReportServices {
public:
    // The filters are the program's export filters: they keep the names the last report set.
    TReportService(TDM& dm, report::ExportFilters filters);

    TReportHooks Hooks;
    // The transaction views (live table or archive); none: the live table, no scope.
    const TransactionServices* Transactions = nullptr;

    void PrintTransactionReport() override;
    void PrintUserReport(bool detailed) override;
    void PrintSystemReport() override;
    void PrintAccessGroupReport(const QString& location, const QString& group) override;
    void PrintActivityReport() override;

private:
    void Show(TfrmReport& form, report::Report& report, const QString& caption);
    QWidget* Parent() const { return Hooks.Parent ? Hooks.Parent() : nullptr; }

    TDM& dm_;
    report::ExportFilters filters_;
};
