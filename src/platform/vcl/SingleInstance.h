#pragma once
// One running instance per desktop user. The first instance holds a lock file and listens on a local
// socket; a later instance finds the lock held, asks the first one (through the socket) to raise its
// window, and should then exit.
#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

namespace vcl {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first instance (it now holds the lock and listens).
    bool Acquire();
    // From a later instance: asks the running one to raise its window. False when it did not answer.
    bool NotifyRunning(int timeoutMs = 2000) const;

signals:
    // In the first instance: a later start asked for the window to be raised.
    void RaiseRequested();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace vcl
