/*
 * Each override appends one text to calls, so a test compares that list with the reports it
 * expected, in order; the constructor makes this object Neighbours.Reports while it lives.
 */
#pragma once
// A report service that records the reports asked for; installed as the program's service while it
// lives.
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include <QStringList>

struct RecordingReports : ReportServices {
    QStringList calls;
    RecordingReports() { Neighbours.Reports = this; }
    ~RecordingReports() override
    {
        // Cleared only if still this object, so a recorder installed later is not unhooked.
        if (Neighbours.Reports == this)
            Neighbours.Reports = nullptr;
    }
    RecordingReports(const RecordingReports&) = delete;
    RecordingReports& operator=(const RecordingReports&) = delete;

    void PrintTransactionReport() override { calls << "TransactionReport"; }
    void PrintUserReport(bool detailed) override { calls << (detailed ? "UserDetailReport" : "UserReport"); }
    void PrintSystemReport() override { calls << "SystemReport"; }
    void PrintAccessGroupReport(const QString& location, const QString& group) override
    {
        // Location A and group B give "AccessGroupReport A B".
        calls << "AccessGroupReport " + location + " " + group;
    }
    void PrintActivityReport() override { calls << "ActivityReport"; }
};
