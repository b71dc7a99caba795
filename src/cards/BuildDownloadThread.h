#pragma once
// TThreadBuildDownload: the worker of a server build. It runs the stored procedure BuildDownload once,
// on a database connection of its own that it opens at its start and closes at its end, and reports
// only through the engine's two flags: CardSendAbortFlag (set when the build did not give a list to
// send) and BuildDownloadRunning (cleared as its very last action). It touches no user-interface object.
#include "platform/ads/Connection.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace ads {
class TAdsProcedureHost;
}

class TThreadBuildDownload : public QThread {
    Q_OBJECT
public:
    // Starts at once. databaseFolder: the folder of the program's database; host: its procedure host.
    TThreadBuildDownload(const QString& location, const QString& databaseFolder,
        std::shared_ptr<ads::TAdsProcedureHost> host, std::atomic<bool>& cardSendAborted,
        std::atomic<bool>& buildDownloadRunning);
    ~TThreadBuildDownload() override;

    // The worker's connection, to name it to the procedure host (an abort); never used from outside.
    const ads::TAdsConnection& Connection() const { return connection_; }
    // The failure the procedure call reported, if any (read after the worker ended).
    QString Error() const { return error_; }

protected:
    void run() override;

private:
    void Execute();

    QString location_;
    ads::TAdsConnection connection_;
    std::atomic<bool>& cardSendAborted_;
    std::atomic<bool>& buildDownloadRunning_;
    QString error_;
};
