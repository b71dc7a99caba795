#pragma once
// Turns the signals that ask the program to end (SIGTERM from a service stop, SIGHUP from a desktop
// logout) into a Qt signal delivered by the message loop. The handler only writes the signal's number
// to a pipe; the loop reads it there, so whatever answers it runs as ordinary code on the window's
// thread. One watcher at a time; destroying it puts the previous handlers back.
#include <QObject>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vcl {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then keep their old handling.
    bool Watching() const { return notifier_ != nullptr; }

signals:
    // One of the watched signals arrived.
    void Received(int signalNumber);

private:
    void ReadPipe();

    struct Previous;
    std::vector<Previous> previous_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vcl
