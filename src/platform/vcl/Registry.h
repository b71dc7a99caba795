#pragma once
// The program's registry key ("Halvorine"/"Talvex" on QSettings). Sections are groups; every value is
// stored as a string: integers as decimal text, booleans as "1" and "0". A missing or unreadable value
// reads as the caller's default.
#include <QString>

namespace vcl {

class Registry {
public:
    static QString ReadString(const QString& section, const QString& name, const QString& defaultValue = {});
    static int ReadInteger(const QString& section, const QString& name, int defaultValue);
    static bool ReadBool(const QString& section, const QString& name, bool defaultValue);
    static bool ValueExists(const QString& section, const QString& name);

    static void WriteString(const QString& section, const QString& name, const QString& value);
    static void WriteInteger(const QString& section, const QString& name, int value);
    static void WriteBool(const QString& section, const QString& name, bool value);
    static void DeleteValue(const QString& section, const QString& name);
    // The file the key is kept in.
    static QString FileName();
    // Writes pending changes to disk; false when they could not be written.
    static bool Flush();
};

} // namespace vcl
