/*
 * Implements ApdPort over either a QTcpSocket or a QSerialPort, choosing between them on every
 * call through IsSocket(). The constructor connects the signals of both devices once, and each
 * handler reports to listener_ only while open_ is set and its own transport is the active one, so
 * events from an idle or closing device are dropped. A socket port counts as open from the moment
 * the connect starts, a serial port only once the device has opened. When the peer disconnects,
 * Close(true) moves the unread bytes into keptAfterClose_, and InBuffUsed and GetBlock serve them
 * while the port is closed, until the next open or flush.
 */
#include "platform/apd/TApdWinsockPort.h"

#include "platform/apd/TextMatcher.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Wait.h"

#include <algorithm>

namespace apd {

TApdWinsockPort::TApdWinsockPort()
{
    // The listener's handlers run under the application's exception handler: an error in one never
    // unwinds into the event loop.
    const auto guarded = [this](auto handler) {
        return [this, handler](auto... arguments) { vcl::Application::Run(&socket_, [&] { handler(arguments...); }); };
    };
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, guarded([this] {
        // Only the number of waiting bytes is reported; nothing is read here, so the listener
        // takes them with GetBlock or WaitForStrings.
        if (open_ && IsSocket() && listener_)
            listener_->OnTriggerAvail(*this, static_cast<std::size_t>(socket_.bytesAvailable()));
    }));
    QObject::connect(&socket_, &QTcpSocket::connected, &socket_, guarded([this] {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (open_ && IsSocket() && listener_)
            listener_->OnWsConnect(*this);
    }));
    QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, guarded([this] { OnPeerDisconnected(); }));
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_,
        guarded([this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                return; // reported as a disconnect
            if (open_ && IsSocket() && listener_)
                listener_->OnWsError(*this, static_cast<int>(error));
        }));
    QObject::connect(&serial_, &QSerialPort::readyRead, &serial_, guarded([this] {
        if (open_ && !IsSocket() && listener_)
            listener_->OnTriggerAvail(*this, static_cast<std::size_t>(serial_.bytesAvailable()));
    }));
    QObject::connect(&serial_, &QSerialPort::errorOccurred, &serial_,
        guarded([this](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError && open_ && !IsSocket() && listener_)
                listener_->OnTriggerLineError(*this, static_cast<int>(error));
        }));
}

TApdWinsockPort::~TApdWinsockPort()
{
    // The listener is cleared and all signals disconnected before the devices are shut, so
    // whatever the abort and close emit reaches neither the listener nor this object while it is
    // being destroyed.
    listener_ = nullptr;
    socket_.disconnect();
    serial_.disconnect();
    socket_.abort();
    serial_.close();
}

void TApdWinsockPort::SetBaud(int baud)
{
    baud_ = baud;
    if (serial_.isOpen())
        serial_.setBaudRate(baud);
}

bool TApdWinsockPort::SetOpen(bool open)
{
    // Asking for the current state does nothing, so kept bytes survive a SetOpen(false) on a port
    // already closed; any real change drops them below.
    if (open == open_)
        return true;
    keptAfterClose_.clear();
    keptRead_ = 0;
    if (open) {
        if (IsSocket()) {
            // The socket port reports itself open before the connection exists; success arrives
            // later as OnWsConnect, failure as OnWsError, and this call returns true in either
            // case.
            open_ = true;
            if (listener_)
                listener_->OnPortOpen(*this);
            socket_.connectToHost(QString::fromStdString(address_), static_cast<quint16>(wsPort_));
            return true;
        }
        serial_.setPortName(vcl::SerialDevicePath(comNumber_));
        serial_.setBaudRate(baud_);
        serial_.setDataBits(QSerialPort::Data8);
        serial_.setParity(QSerialPort::NoParity);
        serial_.setStopBits(QSerialPort::OneStop);
        serial_.setFlowControl(QSerialPort::NoFlowControl);
        if (!serial_.open(QIODevice::ReadWrite))
            return false;
        open_ = true;
        if (listener_)
            listener_->OnPortOpen(*this);
        return true;
    }
    Close(false);
    return true;
}

void TApdWinsockPort::Close(bool keepReceived)
{
    if (keepReceived) {
        // The bytes must be taken before the abort or close below, after which the device no
        // longer serves them.
        keptAfterClose_ = Device().readAll();
        keptRead_ = 0;
    }
    // open_ is cleared first so that a disconnected or error signal raised by the abort is ignored
    // by the handlers and by OnPeerDisconnected.
    open_ = false;
    if (IsSocket())
        socket_.abort();
    else
        serial_.close();
    if (listener_)
        listener_->OnPortClose(*this);
}

void TApdWinsockPort::OnPeerDisconnected()
{
    if (!open_ || !IsSocket())
        return;
    // The converter ended the connection: the socket is gone and so is the port, but what it sent
    // before stays readable.
    if (listener_)
        listener_->OnWsDisconnect(*this);
    // OnWsDisconnect may itself close the port, so open_ is checked again to avoid a second close
    // and a second OnPortClose.
    if (open_)
        Close(true);
}

QIODevice& TApdWinsockPort::Device()
{
    return IsSocket() ? static_cast<QIODevice&>(socket_) : static_cast<QIODevice&>(serial_);
}

const QIODevice& TApdWinsockPort::Device() const
{
    return IsSocket() ? static_cast<const QIODevice&>(socket_) : static_cast<const QIODevice&>(serial_);
}

std::size_t TApdWinsockPort::InBuffUsed() const
{
    // While closed, the count is what is left of the kept bytes: 10 kept with 4 already read gives
    // 6.
    return open_ ? static_cast<std::size_t>(Device().bytesAvailable())
                 : static_cast<std::size_t>(keptAfterClose_.size() - keptRead_);
}

std::size_t TApdWinsockPort::OutBuffFree() const
{
    if (!open_)
        return 0;
    const auto pending = static_cast<std::size_t>(Device().bytesToWrite());
    return pending >= OutBufferSize ? 0 : OutBufferSize - pending;
}

std::size_t TApdWinsockPort::GetBlock(std::uint8_t* destination, std::size_t max)
{
    if (max == 0)
        return 0;
    if (!open_) {
        const auto count
            = std::min<qsizetype>(static_cast<qsizetype>(max), keptAfterClose_.size() - keptRead_);
        std::copy_n(keptAfterClose_.constData() + keptRead_, count, reinterpret_cast<char*>(destination));
        keptRead_ += count;
        return static_cast<std::size_t>(count);
    }
    const qint64 read = Device().read(reinterpret_cast<char*>(destination), static_cast<qint64>(max));
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

bool TApdWinsockPort::PutBlock(const std::uint8_t* bytes, std::size_t count)
{
    if (!open_)
        return false;
    if (IsSocket() && socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 written = Device().write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count));
    // Hand the bytes to the system now rather than on the next turn of the event loop.
    if (IsSocket())
        socket_.flush();
    else
        serial_.flush();
    return written == static_cast<qint64>(count);
}

void TApdWinsockPort::FlushInBuffer()
{
    keptAfterClose_.clear();
    keptRead_ = 0;
    if (!open_)
        return;
    // For a serial port the driver's input is cleared too; readAll then drops what Qt had already
    // buffered.
    if (!IsSocket())
        serial_.clear(QSerialPort::Input);
    Device().readAll();
}

int TApdWinsockPort::WaitForStrings(
    const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase, bool processEvents)
{
    // Returns the 1-based index of the text found, or 0 on timeout, on a closed port, or when the
    // port closes during the wait.
    if (!open_)
        return 0;
    TextMatcher matcher(texts, ignoreCase);
    int found = 0;
    // Consumes received bytes one at a time, so bytes after the awaited text stay in the port; bytes that
    // arrived with a match may still complete an alternative listed before it ("**" before "*").
    auto scan = [&] {
        char byte = 0;
        while (found == 0 && open_ && Device().bytesAvailable() > 0 && Device().getChar(&byte))
            found = matcher.Feed(static_cast<std::uint8_t>(byte));
        while (found > 1 && matcher.EarlierMayComplete(found) && open_ && Device().bytesAvailable() > 0
            && Device().getChar(&byte)) {
            // Example with texts "**" and "*": a received '*' gives found 2. Since it begins "**",
            // one more byte is read. A second '*' makes Feed return 1, while any other byte ends
            // the loop, that byte having been consumed.
            const int earlier = matcher.Feed(static_cast<std::uint8_t>(byte));
            if (earlier == 0 || earlier >= found)
                break;
            found = earlier;
        }
        return found != 0;
    };
    const std::int64_t timeoutMs = TicksToMs(ticks);
    // On a test clock every wait runs on virtual time: the clock's settle step brings the line's bytes.
    if (processEvents || vcl::TestClock::Installed()) {
        vcl::WaitUntil(scan, timeoutMs, processEvents);
        return found;
    }
    // Without event processing, the loop blocks in waitForReadyRead for at most 50 ms at a time,
    // so the deadline and open_ are rechecked often; with 120 ms left and no data it waits 50, 50,
    // then 20.
    const std::int64_t deadline = vcl::TickCount() + timeoutMs;
    while (!scan() && open_) {
        const std::int64_t left = deadline - vcl::TickCount();
        if (left <= 0)
            break;
        Device().waitForReadyRead(static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
    return found;
}

} // namespace apd
