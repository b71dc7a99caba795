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

// The reason of a refused read, for a message that names the file ("is not a regular file").
QString RefusalReason(RegularFileRead::Outcome outcome, qint64 maxSize);

// Writing a file where a user or another program can place something else. The bytes go to a new file
// in the same folder, which then takes the name: a symbolic link in the name's place is replaced itself,
// never written through (its target stays as it was), and a reader never sees half a file. A FIFO, a
// device or a directory in the name's place is refused and left as it is. A regular file that is
// replaced keeps its permissions; a new one gets newFileMode (less the umask, unless ownerOnly).
struct RegularFileWrite {
    enum Outcome { Ok, NotRegular, Failed };
    Outcome outcome = Failed;
    QString error; // names the file, for Failed and NotRegular
    bool ok() const { return outcome == Ok; }
};
// ownerOnly: the file is made readable and writable by its owner alone (0600), whatever was there.
RegularFileWrite WriteRegularFile(const QString& path, const QByteArray& bytes, bool ownerOnly = false);

} // namespace vcl
