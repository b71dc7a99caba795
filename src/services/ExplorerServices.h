#pragma once
// What the main window and the job dialog ask of the site explorer controller TQVExplForm, which lives
// in a higher folder and implements this interface.
#include <QString>

class QTreeWidgetItem;

// The explorer's reader jobs, each running exactly while its timer is enabled
// (tmrFindReaders, tmrSearchRdrs, tmrLoginRdrs, tmrGetConfig, tmrRestore).
enum class ReaderJob { Find, Search, Login, ConfigBackup, Restore };

class ExplorerServices {
public:
    virtual ~ExplorerServices() = default;

    virtual bool ReaderJobRunning(ReaderJob job) const = 0;
    // Sets the job's abort flag; the job stops at its next step.
    virtual void AbortReaderJob(ReaderJob job) = 0;
    // Sets the connect-abort flag and the dial-and-wait abort flag of the connect job.
    virtual void AbortConnectJob() = 0;
    // Restarts the minute count of the periodic reader check.
    virtual void ResetReaderCheckMinutes() = 0;
    // Reacts to the site tree's selected node (actions, pages, selected location).
    virtual void UpdateExplorerSelection() = 0;
    // The location's node among the site tree's top-level locations, or none.
    virtual QTreeWidgetItem* FindLocationNode(const QString& location) = 0;
    // TQVExplForm::LocationFilter: the name of the location whose rows the location's table components
    // show (the filter takes it as a value); empty for none.
    virtual void SetLocationFilter(const QString& location) = 0;
    // Disconnects the connected location as a whole; keepJobDialog leaves the job dialog to the caller.
    virtual void DisconnectLocation(bool keepJobDialog) = 0;
    // Positions the data module's ApllReaders on the reader of that name in the location (index
    // "RDRLR"); false when the location has no such reader.
    virtual bool FindReaderRecord(const QString& readerName, const QString& location) = 0;
    // Positions the data module's ApllLocations on the location's row; false when there is none.
    virtual bool FindLocationRecord(const QString& location) = 0;
    // The location's next card send must be a full one (SENDCOK "F").
    virtual void MarkFullSendNeeded(const QString& location) = 0;
};
