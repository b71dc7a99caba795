#pragma once
// An INI file in the plain Windows text format: "[Section]" lines and "key=value" lines, names matched
// without regard to case. Other programs write some of these files by hand, so a write changes only the
// line of the key it writes (or adds one) and leaves every other byte as it was, including the line
// endings. Every write goes to the file at once, through a new file that takes the name (a symbolic link
// in its place is replaced, never written through). Only a regular file of at most MaxFileSize bytes is
// read (a FIFO, a device or a directory in its place is refused at once and reads as empty).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vcl {

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    static constexpr qint64 MaxFileSize = 1024 * 1024;

    const QString& FileName() const { return fileName_; }
    // True when the file is there but was refused: no regular file, too large or unreadable.
    bool Refused() const { return refused_; }
    // Why it was refused ("is not a regular file"), empty when it was not.
    const QString& RefusalReason() const { return refusal_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // "1"/"0" as written by WriteBool; any other integer counts as true, an unreadable value as default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Each returns false when the file could not be written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // Several keys of one section in one write: the file is read again, the keys set in order, and
    // the file replaced once, so a reader never sees some of them changed and others not.
    bool WriteStrings(const QString& section, const std::vector<std::pair<QString, QString>>& values);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;   // the keys, in file order
    QStringList ReadSections() const;
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

private:
    struct Line {
        QByteArray text;       // without its line ending
        QByteArray ending;     // "\r\n", "\n" or "" for a last line without one
    };
    void Load();
    bool Save() const;
    // Index range [first, last) of the section's body lines; first == -1 when the section is missing.
    std::pair<int, int> SectionBody(const QString& section) const;
    int FindKey(const QString& section, const QString& key) const;
    QByteArray NewLineEnding() const;
    void SetInLines(const QString& section, const QString& key, const QString& value);

    QString fileName_;
    std::vector<Line> lines_;
    bool refused_ = false;
    QString refusal_;
};

} // namespace vcl
