/*
 * Sets an override cursor on construction and restores it on destruction. Nested instances stack,
 * and copying is barred so each set meets one restore.
 */
#pragma once
// The application's busy cursor for a scope.
#include <QApplication>
#include <QCursor>

class TBusyCursor {
public:
    explicit TBusyCursor(Qt::CursorShape shape = Qt::WaitCursor) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
