#pragma once
// Reading a file that a user or another program can place. An ordinary open of a FIFO waits for a writer
// and a device may never end, so the file is opened without waiting, read only when it is a regular file
// and only up to a limit; anything else is refused at once, with the reason, for the caller to name.
#include <QByteArray>
#include <QString>

namespace vcl {

struct RegularFileRead {
    enum Outcome { Ok, Missing, NotRegular, TooLarge, Unreadable };
    Outcome outcome = Missing;
    QByteArray bytes; // the whole file, for Ok
    bool ok() const { return outcome == Ok; }
};

// Reads the file the path names (a symbolic link is followed) when it is a regular file of at most
// maxSize bytes.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxSize);

// True when the path names a regular file (a symbolic link is followed), judged without opening it.
bool IsRegularFile(const QString& path);

} // namespace vcl
