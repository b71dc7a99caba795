/*
 * Lets one process per user hold the program's instance. The lock file and the socket live in the
 * runtime folder (or the temporary folder when there is none), and both carry the user id in their
 * names. Acquire takes the lock before it creates the server. A later process, whose Acquire
 * failed, calls NotifyRunning to send "raise" to that server, which turns it into RaiseRequested.
 */
#include "platform/vcl/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace vcl {

namespace {
QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString SocketName(const QString& name)
{
    return QDir(RuntimeFolder()).filePath(QString("%1-%2.sock").arg(name).arg(getuid()));
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire()
{
    lock_ = std::make_unique<QLockFile>(QDir(RuntimeFolder()).filePath(QString("%1-%2.lock").arg(name_).arg(getuid())));
    lock_->setStaleLockTime(0);   // a lock left by a crashed instance is taken over (its pid is gone)
    // tryLock(0) does not wait: a lock held by a living process means another instance is running,
    // and the lock object is dropped.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    const QString socket = SocketName(name_);
    // Holding the lock means no living instance owns this socket name, so a file left behind by an
    // instance that ended is removed before listen uses the name.
    QLocalServer::removeServer(socket);
    server_ = std::make_unique<QLocalServer>();
    // Only the same user may connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Any read that contains "raise" emits the signal. The peer is disconnected either
                // way, and its disconnected signal deletes it later.
                if (peer->readAll().contains("raise"))
                    emit RaiseRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    server_->listen(socket);
    return true;
}

bool SingleInstance::NotifyRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(SocketName(name_));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("raise\n");
    return socket.waitForBytesWritten(timeoutMs);
}

} // namespace vcl
