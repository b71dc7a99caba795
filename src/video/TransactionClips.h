#pragma once
// Clips of transactions: the recorded video of every camera of a transaction's reader from some
// seconds before the event to some seconds after it, played in the video panel or downloaded to a
// file ("HIK Vision"), or handed to the external player; runs of clips over consecutive transactions;
// and the external player and live client started on request.
#include "video/CameraRows.h"

#include <QColor>
#include <QDate>
#include <functional>

namespace ads {
class TAdsConnection;
}

namespace video {

class VideoPage;

// What a clip needs of a transaction.
struct TransactionRow {
    QString location, reader;
    QDate date;
    QString time; // "hh:mm"
    QString text;
    int second = 0;
    int category = 0; // 0 valid, 1 violation, 2 system
};

// The live view's reader text "reader/location" split at its first "/"; no "/": no reader.
TransactionRow SplitReaderLocation(const QString& readerLocation);

struct ClipHost {
    std::function<QString()> kind;
    std::function<ads::TAdsConnection&()> connection;
    std::function<QString(const QString&)> decipher; // a stored camera password in clear text
    std::function<bool()> videoPageShown;
    std::function<void()> showVideoPage; // shows the page and names it "Video"
    std::function<void(const QString&)> addNetMessage;
    std::function<QColor(int)> categoryColour;
    std::function<int()> secondsBefore, secondsAfter;
    std::function<QString()> playerPath, liveClientPath, databaseFolder;
    std::function<void(const QString&)> setListCaption;
    // Starts an outside program with one argument (or none when empty); false when it did not start.
    std::function<bool(const QString&, const QString&)> startProgram;
};

class TransactionClips {
public:
    TransactionClips(VideoPage& page, ClipHost host);

    bool ShowTransactionClip(const TransactionRow& row);
    bool DownloadTransactionClip(const TransactionRow& row);
    // The Show Clip and Download Clip commands: a reader without camera is reported.
    void ShowClip(const TransactionRow& row);
    void DownloadClip(const TransactionRow& row);
    // A run of clips: next fills the next transaction and returns false after the last one.
    void RunClips(const std::function<bool(TransactionRow&)>& next);
    bool SequenceRunning() const { return sequenceRunning_; }
    void LaunchPlayer();
    void LaunchLiveClient();

private:
    void ReportNoCamera(const QString& reader);
    void PrepareClip(const TransactionRow& row, const CameraRow& camera, const QDateTime& eventTime);
    bool WaitForRunningClip();
    void Launch(const QString& program, const QString& argument);

    VideoPage& page_;
    ClipHost host_;
    bool sequenceRunning_ = false;
};

} // namespace video
