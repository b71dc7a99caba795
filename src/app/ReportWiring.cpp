/*
 * Builds the report service and the badge service on a ProgramReports owned by the program. Each
 * is hooked to the main window through callbacks that read it when a report runs, and both are
 * published in Neighbours. StartReports makes the report service and then calls StartBadges;
 * StopReports withdraws both before freeing them.
 */
#include "app/ReportWiring.h"

#include "app/Startup.h"
#include "data/DataModule.h"
#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "services/BadgeServices.h"
#include "services/ReportServices.h"
#include "widgets/UserPhotos.h"

#include <QAction>
#include <memory>

void StartReports(TTalvexProgram& program, TQVMainForm& form)
{
    program.Reports = std::make_unique<ProgramReports>();
    ProgramReports& made = *program.Reports;
    // The filters are members of ProgramReports, which sits behind a unique_ptr. The addresses
    // handed here therefore stay valid until StopReports frees the whole struct.
    made.service = std::make_unique<TReportService>(*program.DataModule,
        report::ExportFilters { &made.frxPDFExport1, &made.frxHTMLExport1, &made.frxSimpleTextExport1, &made.frxXLSExport1 });
    TReportService& service = *made.service;
    TfrmTransDb* store = program.TransactionStore.get();
    service.Transactions = store;
    service.Hooks.TransactionScopeCaption = [store] { return store->ScopeCaption; };
    // Three row fonts in fixed order: the Use style, the Inv style, then the Sys style.
    service.Hooks.TransactionRowFonts = [&form] {
        const TransactionStylePreferences style = form.TransactionStyle();
        return std::array<TRowFont, 3> { TRowFont { style.UseBold, style.UseItalic },
            TRowFont { style.InvBold, style.InvItalic }, TRowFont { style.SysBold, style.SysItalic } };
    };
    service.Hooks.UserFieldLabel = UserFieldLabels(form);
    // A missing ViewColCard item counts as the card column being shown.
    service.Hooks.UserCardColumnShown = [&form] {
        const QAction* item = form.Item("ViewColCard");
        return !item || item->isChecked();
    };
    service.Hooks.Parent = [&form] { return static_cast<QWidget*>(&form); };
    Neighbours.Reports = &service;
    StartBadges(made, form);
}

void StartBadges(ProgramReports& made, TQVMainForm& form)
{
    made.labels = std::make_unique<TlabelsDlg>(&form);
    labelsDlg = made.labels.get();
    TlabelsDlg& labels = *made.labels;
    labels.RootSection = form.RootSection;
    labels.PhotoPath = [&form](const QString& name) { return PhotoPathInside(PhotoFolder(form.DatabaseFolder), name); };
    // With no photo file, the stored JPEG bytes are decoded. Otherwise the file inside the
    // database's photo folder is loaded, and an empty path from PhotoPathInside gives an empty
    // image.
    labels.UserPhoto = [&form](const QString& photoFile, const QByteArray& jpeg) {
        if (photoFile.isEmpty())
            return DecodeJpeg(jpeg);
        const QString path = PhotoPathInside(PhotoFolder(form.DatabaseFolder), photoFile);
        return path.isEmpty() ? QImage() : LoadPhotoFile(path);
    };
    made.badges = std::make_unique<TBadgeService>(labels, form);
    TBadgeService& badges = *made.badges;
    // Badges get the PDF, HTML and text filters; the spreadsheet slot is null.
    badges.Exports = report::ExportFilters { &made.frxPDFExport1, &made.frxHTMLExport1, &made.frxSimpleTextExport1, nullptr };
    badges.UserFieldLabel = UserFieldLabels(form);
    // Creator and producer come from an ini file beside the program and are empty when the keys
    // are missing.
    const vcl::TIniFile ini(vcl::FileBesideProgram("qv_language.ini"));
    badges.Creator = ini.ReadString("User", "Value", {});
    badges.Producer = ini.ReadString("Company", "Value", {});
    Neighbours.Badges = &badges;
}

void StopReports(TTalvexProgram& program)
{
    // Each Neighbours pointer is cleared only if it still names these parts, so pointers set
    // elsewhere are left alone.
    if (program.Reports && Neighbours.Badges == program.Reports->badges.get())
        Neighbours.Badges = nullptr;
    if (program.Reports && Neighbours.Reports == program.Reports->service.get())
        Neighbours.Reports = nullptr;
    // Members are destroyed in reverse declaration order: badges before the designer they hold,
    // and the service before the export filters it points at.
    program.Reports.reset();
}
