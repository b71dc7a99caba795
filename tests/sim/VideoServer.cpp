/*
 * Runs a loopback TCP server on a thread of its own and lets the test's thread watch it. The
 * constructor moves a Worker onto that thread and blocks until Start has listened and handed back
 * the port. Accept then counts each connection, appends every byte read to one shared buffer and
 * counts each disconnect, all under the Worker's mutex, waking the condition so that WaitForBytes
 * and WaitForEnded, blocked on the caller's thread, can check their counts again. The destructor
 * deletes the Worker on its own thread before stopping that thread.
 */
#include "sim/VideoServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>

class VideoServer::Worker : public QObject {
public:
    Worker(Mode mode, QByteArray greeting)
        : mode_(mode)
        , greeting_(std::move(greeting))
    {
    }

    std::uint16_t Start()
    {
        // Parented to the Worker, so deleting the Worker also deletes the server and the sockets
        // it hands out.
        server_ = new QTcpServer(this);
        // Port 0 lets the kernel choose; serverPort() then reports the port it chose.
        server_->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] { Accept(); });
        return server_->serverPort();
    }

    void CloseAll()
    {
        for (QTcpSocket* socket : sockets_)
            socket->disconnectFromHost();
    }

    mutable QMutex mutex;
    QWaitCondition arrived;
    int connections = 0;
    int ended = 0;
    QByteArray received;

private:
    void Accept()
    {
        // Drains every pending connection, since one newConnection signal may stand for several.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            {
                QMutexLocker lock(&mutex);
                ++connections;
            }
            sockets_ << socket;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                QMutexLocker lock(&mutex);
                received += socket->readAll();
                arrived.wakeAll();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
                QMutexLocker lock(&mutex);
                ++ended;
                arrived.wakeAll();
            });
            if (mode_ != Mode::Silent)
                socket->write(greeting_);
            // The greeting is flushed before the close, so a Closing server still sends it first.
            if (mode_ == Mode::Closing) {
                socket->flush();
                socket->disconnectFromHost();
            }
        }
    }

    Mode mode_;
    QByteArray greeting_;
    QTcpServer* server_ = nullptr;
    QList<QTcpSocket*> sockets_;
};

VideoServer::VideoServer(Mode mode, QByteArray greeting)
{
    worker_ = new Worker(mode, std::move(greeting));
    worker_->moveToThread(&thread_);
    thread_.start();
    // Start must run on the Worker's thread so that the server and its sockets belong to it; the
    // blocking call means port_ is set before the constructor returns.
    QMetaObject::invokeMethod(worker_, [this] { port_ = worker_->Start(); }, Qt::BlockingQueuedConnection);
}

VideoServer::~VideoServer()
{
    // Deleted on its own thread, where its objects live, and before that thread is stopped.
    QMetaObject::invokeMethod(worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

int VideoServer::Connections() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->connections;
}

QByteArray VideoServer::Received() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->received;
}

bool VideoServer::WaitForBytes(int count, int waitMs) const
{
    QDeadlineTimer deadline(waitMs);
    QMutexLocker lock(&worker_->mutex);
    // The loop absorbs spurious wakeups; on timeout the count is checked one last time, so bytes
    // that arrived just at the deadline still count.
    while (worker_->received.size() < count)
        if (!worker_->arrived.wait(&worker_->mutex, deadline))
            return worker_->received.size() >= count;
    return true;
}

bool VideoServer::WaitForEnded(int count, int waitMs) const
{
    QDeadlineTimer deadline(waitMs);
    QMutexLocker lock(&worker_->mutex);
    while (worker_->ended < count)
        if (!worker_->arrived.wait(&worker_->mutex, deadline))
            return worker_->ended >= count;
    return true;
}

void VideoServer::CloseAll()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->CloseAll(); }, Qt::BlockingQueuedConnection);
}
