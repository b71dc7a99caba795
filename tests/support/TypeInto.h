#pragma once
// Types into an edit as the keyboard does: the old text selected and replaced key by key.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    QApplication::sendEvent(edit, &erase);
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &key);
    }
}
