#pragma once
// TDM1: the data module of one client connection inside the procedure library. It works only inside
// the connection it is bound to and keeps the build's abort flag and counters between calls.
#include <QString>
#include <atomic>

namespace ads {
class TAdsConnection;
}

class TDM1 {
public:
    explicit TDM1(ads::TAdsConnection& dataConn);

    // The client's own connection; every table is reached through it.
    ads::TAdsConnection& DataConn;

    // Set by AbortDownload, possibly from another thread; cleared by BuildDownload before it starts.
    std::atomic<bool> AbortRequested { false };
    bool NothingToSend = false;
    // The current or last build's counters, for GetProgress.
    std::atomic<int> PartsComplete { 0 };
    std::atomic<int> TotalParts { 0 };

    // Builds the location's download list with a progress row in "cardSendStatus.adt". True when every
    // card holder was visited; false when stopped, or when the download list is held by another
    // connection (nothing written then).
    bool BuildDownloadList(const QString& location);
    // Brings the location's send archive and answer table up to date for cards first..last as
    // members of group. False (nothing changed) for card 0 or a location without an answer table;
    // a missing send archive raises.
    bool UpdateAnswerBlockRange(quint16 first, quint16 last, const QString& location, const QString& group);
};
