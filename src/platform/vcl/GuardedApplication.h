#pragma once
// The programs' application object: an error that escapes the delivery of an event (one no closer
// guard caught) goes to Application::HandleException instead of ending the program.
#include <QApplication>

namespace vcl {

class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vcl
