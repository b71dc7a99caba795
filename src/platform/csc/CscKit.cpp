/*
 * Keeps each client connection as an owned QTcpSocket in a map keyed by channel number. Every call
 * looks its socket up by number and works through Qt's blocking wait functions, so it holds the
 * calling thread for at most its own wait. Unknown numbers give false, empty data or NotConnected.
 * Channel numbers count up from 0 and are not reused after cscClose.
 */
#include "platform/csc/CscKit.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace csc {

TCscKit::TCscKit() = default;

TCscKit::~TCscKit()
{
    cscRelease();
}

QTcpSocket* TCscKit::Socket(int channel) const
{
    const auto it = sockets_.find(channel);
    return it == sockets_.end() ? nullptr : it->second.get();
}

int TCscKit::cscClient(const QString& server, int port)
{
    // The port is checked before any socket exists; a failed connect destroys its socket on return
    // and uses up no channel number.
    if (port < 1 || port > 65535)
        return BadPort;
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(server, static_cast<quint16>(port));
    if (!socket->waitForConnected(ConnectWaitMs)) {
        // HostNotFound and SocketTimeout map to their own codes; every other failure counts as
        // Refused.
        switch (socket->error()) {
        case QAbstractSocket::HostNotFoundError:
            return NoSuchHost;
        case QAbstractSocket::SocketTimeoutError:
            return TimedOut;
        default:
            return Refused;
        }
    }
    const int channel = nextChannel_++;
    sockets_[channel] = std::move(socket);
    return channel;
}

bool TCscKit::cscAwaitData(int channel, int waitMs)
{
    QTcpSocket* socket = Socket(channel);
    if (!socket)
        return false;
    // Data already buffered answers at once without waiting.
    return socket->bytesAvailable() > 0 || socket->waitForReadyRead(waitMs);
}

QByteArray TCscKit::cscGetString(int channel, int maxBytes)
{
    QTcpSocket* socket = Socket(channel);
    return socket ? socket->read(maxBytes) : QByteArray();
}

bool TCscKit::cscIsConnected(int channel) const
{
    QTcpSocket* socket = Socket(channel);
    if (!socket)
        return false;
    // A close by the server is seen once the socket looks at the line again.
    socket->waitForReadyRead(0);
    return socket->state() == QAbstractSocket::ConnectedState;
}

int TCscKit::cscPutData(int channel, const QByteArray& bytes)
{
    QTcpSocket* socket = Socket(channel);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return NotConnected;
    if (socket->write(bytes) != bytes.size())
        return WriteFailed;
    // Waits until the socket's buffer has drained; a timeout while still connected is TimedOut, a
    // lost connection WriteFailed.
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(ConnectWaitMs))
            return socket->state() == QAbstractSocket::ConnectedState ? TimedOut : WriteFailed;
    }
    return static_cast<int>(bytes.size());
}

void TCscKit::cscClose(int channel)
{
    const auto it = sockets_.find(channel);
    if (it == sockets_.end())
        return;
    // The socket is aborted before erasing so it closes at once; erasing its map entry deletes it.
    it->second->abort();
    sockets_.erase(it);
}

QString TCscKit::cscErrorText(int code)
{
    switch (code) {
    case NoSuchHost:
        return QStringLiteral("The video server's address was not found.");
    case Refused:
        return QStringLiteral("The video server refused the connection.");
    case TimedOut:
        return QStringLiteral("The video server did not answer in time.");
    case NotConnected:
        return QStringLiteral("The connection to the video server is closed.");
    case WriteFailed:
        return QStringLiteral("The data could not be sent to the video server.");
    case BadPort:
        return QStringLiteral("The video server's port is not 1 to 65535.");
    default:
        return {};
    }
}

void TCscKit::cscRelease()
{
    for (auto& [channel, socket] : sockets_)
        socket->abort();
    sockets_.clear();
}

} // namespace csc
