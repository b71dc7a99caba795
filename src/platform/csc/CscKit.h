#pragma once
// The client side of the video servers' text link: numbered client connections over TCP with the calls
// the video links make. Every call returns at once or after its own bounded wait; nothing is thrown.
// Negative results are error codes whose text cscErrorText gives. The kit is released once, when the
// program ends (or by cscRelease), never because one server failed.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

class QTcpSocket;

namespace csc {

enum ErrorCode {
    NoSuchHost = -1,
    Refused = -2,
    TimedOut = -3,
    NotConnected = -4,
    WriteFailed = -5,
    BadPort = -6,
};

class TCscKit {
public:
    TCscKit();
    ~TCscKit();
    TCscKit(const TCscKit&) = delete;
    TCscKit& operator=(const TCscKit&) = delete;

    // How long cscClient waits for the connection to open.
    int ConnectWaitMs = 3000;

    // Opens a client connection; its number (0 or more), or a negative error code.
    int cscClient(const QString& server, int port);
    // Waits up to waitMs for data on the connection; true when some is waiting.
    bool cscAwaitData(int channel, int waitMs);
    // Takes up to maxBytes of the waiting data.
    QByteArray cscGetString(int channel, int maxBytes);
    bool cscIsConnected(int channel) const;
    // Writes all bytes and waits until they left; the count written, or a negative error code.
    int cscPutData(int channel, const QByteArray& bytes);
    void cscClose(int channel);
    // The text of an error code; empty for an unknown one.
    static QString cscErrorText(int code);
    // Closes every connection.
    void cscRelease();

    // The connections open now.
    int OpenCount() const { return static_cast<int>(sockets_.size()); }

private:
    QTcpSocket* Socket(int channel) const;

    std::map<int, std::unique_ptr<QTcpSocket>> sockets_;
    int nextChannel_ = 0;
};

} // namespace csc
