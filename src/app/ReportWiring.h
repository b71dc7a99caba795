#pragma once
// Creates the printed reports with the program's export filters (made once; they keep the file names
// the last report proposed) and what the reports take from the main window, and makes them the
// program's report service.
#include "reports/BadgeService.h"
#include "reports/LabelsDlg.h"
#include "reports/ReportService.h"
#include "platform/report/Exports.h"

#include <QString>
#include <functional>
#include <memory>

struct TTalvexProgram;
class CardHolderHostServices;
class TQVMainForm;

// The program's export filters and its report service.
struct ProgramReports {
    report::PdfExport frxPDFExport1 { "TALVEX Rpt.pdf" };
    report::HtmlExport frxHTMLExport1 { "TALVEX Rpt.htm" };
    report::TextExport frxSimpleTextExport1 { "TALVEX Rpt.txt" };
    report::XlsxExport frxXLSExport1 { "TALVEX Rpt.xlsx" };
    std::unique_ptr<TReportService> service;
    // The badge designer, made once, and the badge service on it.
    std::unique_ptr<TlabelsDlg> labels;
    std::unique_ptr<TBadgeService> badges;
};

void StartReports(TTalvexProgram& program, TQVMainForm& form);
// The badge designer and the badge service (part of the reports).
void StartBadges(ProgramReports& made, TQVMainForm& form);
// Withdraws and frees the report service before the parts it reads are freed.
void StopReports(TTalvexProgram& program);
// The label of each card-holder field as the user reports print it.
std::function<QString(int)> UserFieldLabels(const CardHolderHostServices& host);
