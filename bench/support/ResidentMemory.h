#pragma once
// The resident memory of this process, in kB (0 where /proc cannot tell).
#include <QByteArray>
#include <QFile>

namespace bench {

inline long ResidentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace bench
