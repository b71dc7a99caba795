#pragma once
// The badge service: the one designer shown for the Users page and the holder dialog, the badge runs
// of selected card holders and of a card range, and the user-properties sheet.
#include "platform/report/Preview.h"
#include "services/BadgeServices.h"

#include <QString>
#include <functional>
#include <memory>

class TlabelsDlg;
namespace ads {
class TAdsTable;
}
struct TMainFormState;
class QPrinter;

// Puts the card-holder table on each holder numbered first..last in the location, in card order, and
// runs each there; the number of holders visited. The table is left on the index "USRLOCCHK".
int VisitRangeHolders(
    ads::TAdsTable& users, quint16 first, quint16 last, const QString& location, const std::function<void()>& each);

class TBadgeService : public BadgeServices {
public:
    TBadgeService(TlabelsDlg& designer, const TMainFormState& state);

    void ShowBadgeTemplates() override;
    bool ShowBadgeDesignerForHolder(std::function<void()> previous, std::function<void()> next) override;
    void PrintSelectedBadges(const QList<qint64>& records) override;
    void PrintBadgeRange(quint16 first, quint16 last, const QString& location) override;
    void PrintUserProperties(QWidget* parent) override;

    // The user-properties sheet's exports and what it takes from the main window.
    report::ExportFilters Exports;
    std::function<QString(int)> UserFieldLabel; // the label of a card-holder field, as the Users page names it
    QString Creator;  // the about box's "User" text
    QString Producer; // its "Company" text
    // The printer of a badge run; tests hand one that writes a file.
    std::function<std::unique_ptr<QPrinter>()> MakePrinter;

private:
    bool Allowed(QWidget* parent) const;
    // Prints the current holder's badge; the print dialog only for the first of a run.
    bool PrintOne(QPrinter& printer, bool& asked);

    TlabelsDlg& designer_;
    const TMainFormState& state_;
};
