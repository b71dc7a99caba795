#include "app/ReportWiring.h"

#include "app/Startup.h"
#include "data/DataModule.h"
#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include <QAction>
#include <memory>

void StartReports(TTalvexProgram& program, TQVMainForm& form)
{
    program.Reports = std::make_unique<ProgramReports>();
    ProgramReports& made = *program.Reports;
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

void StopReports(TTalvexProgram& program)
{
    if (program.Reports && Neighbours.Reports == program.Reports->service.get())
        Neighbours.Reports = nullptr;
    program.Reports.reset();
}
