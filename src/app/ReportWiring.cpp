#include "app/ReportWiring.h"

#include "app/Startup.h"
#include "data/DataModule.h"
#include "eventlog/ReportService.h"
#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "platform/report/Exports.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include <QAction>
#include <memory>

namespace {

struct ProgramReports {
    report::PdfExport frxPDFExport1 { "TALVEX Rpt.pdf" };
    report::HtmlExport frxHTMLExport1 { "TALVEX Rpt.htm" };
    report::TextExport frxSimpleTextExport1 { "TALVEX Rpt.txt" };
    report::XlsxExport frxXLSExport1 { "TALVEX Rpt.xlsx" };
    std::unique_ptr<TReportService> service;
};

std::unique_ptr<ProgramReports> programReports;

} // namespace

void StartReports(TTalvexProgram& program, TQVMainForm& form)
{
    programReports = std::make_unique<ProgramReports>();
    ProgramReports& made = *programReports;
    made.service = std::make_unique<TReportService>(*program.DataModule,
        report::ExportFilters { &made.frxPDFExport1, &made.frxHTMLExport1, &made.frxSimpleTextExport1, &made.frxXLSExport1 });
    TReportService& service = *made.service;
    service.TransactionStore = program.TransactionStore.get();
    service.Hooks.TransactionRowFonts = [&form] {
        const TransactionStylePreferences style = form.TransactionStyle();
        return std::array<TRowFont, 3> { TRowFont { style.UseBold, style.UseItalic },
            TRowFont { style.InvBold, style.InvItalic }, TRowFont { style.SysBold, style.SysItalic } };
    };
    service.Hooks.UserFieldLabel = UserFieldLabels(form);
    service.Hooks.UserCardColumnShown = [&form] {
        const QAction* item = form.Item("ViewColCard");
        return !item || item->isChecked();
    };
    service.Hooks.Parent = [&form] { return static_cast<QWidget*>(&form); };
    Neighbours.Reports = &service;
}

void StopReports()
{
    if (programReports && Neighbours.Reports == programReports->service.get())
        Neighbours.Reports = nullptr;
    programReports.reset();
}
