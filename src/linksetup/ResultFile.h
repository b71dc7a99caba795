#pragma once
// "tcpFind.txt", the wizard's answer to the main program: one line per check-list line, in list order,
// "@<enabled> <state> <image> <disabled image> <text>" with CR LF, ASCII without a byte-order mark.
// An image index of -1 reads "---", any other three digits.
#include <QByteArray>
#include <QString>

class TRzCheckList;

namespace linksetup {

inline const QString ResultFileName = QStringLiteral("tcpFind.txt");

QByteArray ResultFileLine(bool enabled, int state, int imageIndex, int disabledImageIndex, const QString& text);
QByteArray ResultFileBytes(const TRzCheckList& list);
// Replaces the file at path with bytes; false when it could not (a stale file is then removed, so the
// main program never reads an earlier run's answer).
bool WriteResultFile(const QString& path, const QByteArray& bytes);

} // namespace linksetup
