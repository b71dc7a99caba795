#pragma once
// TfrmReport: the six printed reports of the program, the cursors they read and the handlers that set
// their captions, titles and export file names and walk the site tables. One instance per print job.
//
// Every report reads through cursors of its own, opened like the program's views they print (table,
// index, filter): the program's shared table components keep their filter, index and row. Preparing
// reads the rows once; the preview then shows the prepared pages and reads no table.
#include "platform/ads/Table.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QVariantList>
#include <array>
#include <functional>

class QWidget;

namespace ads {
class TAdsConnection;
}

// The view of a table component that a report prints: its table, order and filter.
struct TReportDataView {
    QString TableName;
    QString IndexName;
    QString Filter;
    QVariantList FilterParams;
    bool Filtered = false;
};

// The view a table component shows now.
TReportDataView ViewOf(ads::TAdsTable& table);
// Opens a report's own cursor (read-only) on that view.
void OpenOn(ads::TAdsTable& cursor, const TReportDataView& view);

// Bold and italic of the rows of one transaction category (valid use, violation, system).
struct TRowFont {
    bool Bold = false;
    bool Italic = false;
};

struct TTransactionReportInput {
    TReportDataView View;
    QString ScopeCaption;   // the transaction view's caption
    bool CardColumn = true; // false with view-only transaction rights
    std::array<TRowFont, 3> RowFonts;
};

struct TUserReportInput {
    TReportDataView View;
    QString ListedTitle;    // the Users view's caption
    bool CardColumn = true; // false where the Users grid hides the card number
    // The label of a card-holder field in the preferences' order (user 1, 2, 3, department, title,
    // extension, employee number, parking, vehicle 1, vehicle 2).
    std::function<QString(int)> FieldLabel;
};

class TfrmReport {
public:
    TfrmReport(ads::TAdsConnection& connection, report::ExportFilters filters);
    ~TfrmReport();
    TfrmReport(const TfrmReport&) = delete;
    TfrmReport& operator=(const TfrmReport&) = delete;

    // With preset filters the location and access-group moves leave the filters the caller set.
    bool PresetFilters = false;
    // The program clock: the printed date and time and the file names' date.
    std::function<QDateTime()> Now;

    report::Report frxTransReport1 { "frxTransReport1" };
    report::Report frxUsersReport { "frxUsersReport" };
    report::Report frxUserDetailReport { "frxUserDetailReport" };
    report::Report frxExploreReport { "frxExploreReport" };
    report::Report frxAccGrpReport { "frxAccGrpReport" };
    report::Report frxActivityReport { "frxActivityReport" };

    // The reports' cursors.
    ads::TAdsTable frxDBTransDataset1;
    ads::TAdsTable frxDBUserDataset1;
    ads::TAdsTable frxDBLocDataset;
    ads::TAdsTable frxDBGroupsDataset;
    ads::TAdsTable frxDBReaderDataset;
    ads::TAdsTable frxDBGrpRdrDataset;
    ads::TAdsTable frxDBMemberReader; // the reader of a reader-group member
    ads::TAdsTable frxDBAccGrpDataset;
    ads::TAdsTable frxDBAccGrpRdrDataset;
    ads::TAdsTable frxDBActivityDataset;

    // Each designs its report over its cursors, opened on the view given. Then Prepare and Preview.
    void DesignTransactionReport(const TTransactionReportInput& input);
    void DesignUserReport(const TUserReportInput& input);
    void DesignUserDetailReport(const TUserReportInput& input);
    void DesignExploreReport();
    // The access group of the location with its readers: the cursors are narrowed to them here.
    void DesignAccGrpReport(const QString& location, const QString& group);
    void DesignActivityReport(const TReportDataView& view);

    // Prepares the report (the earlier pages discarded) and closes the cursors; the pages stay.
    void Prepare(report::Report& report);
    // Shows the prepared pages of the report in the preview (modal) under that caption.
    void ShowPreview(report::Report& report, const QString& caption, QWidget* parent);

    // ---- Handlers ----
    void frxTransReport1BeginDoc();
    void frxTransReport1BeforePrint(report::Band& band);
    void frxUsersReportBeginDoc();
    void frxUserDetailReportBeforePrint();
    void frxExploreReportBeforePrint();
    void frxAccGrpReportBeforePrint();
    void frxDBLocDatasetFirst() { NarrowToLocation(); }
    void frxDBLocDatasetNext() { NarrowToLocation(); }
    void frxDBGroupsDatasetFirst() { NarrowToGroup(); }
    void frxDBGroupsDatasetNext() { NarrowToGroup(); }
    void frxDBGrpRdrDatasetFirst() { FindMemberReader(); }
    void frxDBGrpRdrDatasetNext() { FindMemberReader(); }
    void frxDBAccGrpDatasetFirst() { NarrowToAccessGroup(); }
    void frxDBAccGrpDatasetNext() { NarrowToAccessGroup(); }

private:
    void SetText(report::Report& report, const QString& memo, const QString& text);
    void SetExportNames(const QString& stem);
    QDate Today() const;
    void NarrowToLocation();
    void NarrowToGroup();
    void FindMemberReader();
    void NarrowToAccessGroup();
    void DesignSiteWalk(report::Report& report, bool systemReport);

    report::ExportFilters filters_;
    TTransactionReportInput transInput_;
    TUserReportInput userInput_;
    QString accessGroup_;
};
