#pragma once
// The printed reports: each command prepares its report from the program's current views and shows it
// in the preview. Implemented by the report part; callers reach it through Neighbours.Reports.
#include "services/TransactionServices.h"

#include <QString>

class ReportServices {
public:
    virtual ~ReportServices() = default;

    // The rows of the transaction table or archive that the Transactions page shows, as it filters and
    // orders them.
    virtual void PrintTransactionReport() = 0;
    // One line (or, detailed, a block) per card holder of the Users page's view.
    virtual void PrintUserReport(bool detailed) = 0;
    // Every location with its connection groups, reader groups and access groups.
    virtual void PrintSystemReport() = 0;
    // One access group of one location with its readers and time zones.
    virtual void PrintAccessGroupReport(const QString& location, const QString& group) = 0;
    // The operator activity log.
    virtual void PrintActivityReport() = 0;

    // The Print command's choice.
    void PrintReport(PrintedReport report)
    {
        switch (report) {
        case PrintedReport::Transactions:
            PrintTransactionReport();
            break;
        case PrintedReport::Users:
            PrintUserReport(false);
            break;
        case PrintedReport::Network:
            PrintSystemReport();
            break;
        }
    }
};

