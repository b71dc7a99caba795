#pragma once
// A video server of the event link on 127.0.0.1 (kernel-chosen port), served by a thread of its own so
// that the program's blocking waits can be answered: it greets each new connection (unless silent),
// records the bytes it receives, and on request closes each connection once it is greeted.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <cstdint>

class VideoServer {
public:
    enum class Mode { Greeting, Silent, Closing };

    explicit VideoServer(Mode mode = Mode::Greeting, QByteArray greeting = "CSC VIDEO SERVER READY\r\n");
    ~VideoServer();
    VideoServer(const VideoServer&) = delete;
    VideoServer& operator=(const VideoServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Connections accepted so far, and everything received on all of them, in order of arrival.
    int Connections() const;
    QByteArray Received() const;
    // Waits (up to waitMs) until at least count bytes have arrived.
    bool WaitForBytes(int count, int waitMs = 5000) const;
    // Waits (up to waitMs) until at least count connections have ended, closed by either side.
    bool WaitForEnded(int count, int waitMs = 5000) const;
    // Closes every open connection from the server's side.
    void CloseAll();

private:
    class Worker;
    QThread thread_;
    Worker* worker_ = nullptr;
    std::uint16_t port_ = 0;
};
