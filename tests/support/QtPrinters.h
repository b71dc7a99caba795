/*
 * Gives GoogleTest PrintTo overloads for QString and QStringList, so failed expectations print
 * their values as quoted text.
 */
#pragma once
// Readable GoogleTest output for Qt's text types.
#include <QString>
#include <QStringList>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join("\", \"").prepend('"').append('"').toStdString() << ']';
}
QT_END_NAMESPACE
