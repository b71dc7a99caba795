/*
 * Runs the stored procedure BuildDownload for one location in a thread the constructor starts, on
 * a connection of its own; the destructor waits for it to end. A failed call, a result other than
 * "T", or nothing2Send "T" sets the shared abort flag. The running flag is cleared once Execute
 * returns.
 */
#include "cards/BuildDownloadThread.h"

#include "platform/ads/ProcedureHost.h"
#include "platform/ads/Query.h"

TThreadBuildDownload::TThreadBuildDownload(const QString& location, const QString& databaseFolder,
    std::shared_ptr<ads::TAdsProcedureHost> host, std::atomic<bool>& cardSendAborted,
    std::atomic<bool>& buildDownloadRunning)
    : location_(location)
    , cardSendAborted_(cardSendAborted)
    , buildDownloadRunning_(buildDownloadRunning)
{
    // The connection is configured before start(), so the thread sees it ready; start is the
    // constructor's last step, after every member is set.
    connection_.SetConnectPath(databaseFolder);
    connection_.SetUsername(ads::kAdministratorUser);
    connection_.SetProcedureHost(std::move(host));
    start();
}

TThreadBuildDownload::~TThreadBuildDownload()
{
    // Blocks until run has returned, so the thread never outlives this object; the two flags it
    // references must outlive it too.
    wait();
}

void TThreadBuildDownload::run()
{
    Execute();
    buildDownloadRunning_ = false;
}

void TThreadBuildDownload::Execute()
{
    QString result, nothingToSend;
    try {
        connection_.Connect();
        ads::TAdsQuery procedure(connection_, "EXECUTE PROCEDURE BuildDownload(?)");
        // The location is passed as at most 255 characters.
        procedure.SetParams({ location_.left(255) });
        procedure.Open();
        result = procedure.FieldByName("result").AsString().trimmed();
        nothingToSend = procedure.FieldByName("nothing2Send").AsString().trimmed();
        procedure.Close();
    } catch (const std::exception& error) {
        // The message is kept for Error(). result stays empty, so the check below sets the abort
        // flag.
        error_ = QString::fromUtf8(error.what());
    }
    try {
        // A disconnect is tried even after a failed connect, and its errors are ignored.
        connection_.Disconnect();
    } catch (const std::exception&) {
    }
    // Both "not built" and "built but empty" abort the card send.
    if (result != "T" || nothingToSend == "T")
        cardSendAborted_ = true;
}
