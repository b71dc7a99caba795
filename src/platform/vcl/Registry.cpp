/*
 * Keeps the program's settings in one QSettings store, in the native format and for the current
 * user, built on first use and shared by every call. Each value is addressed as section/name.
 * Integers and booleans are written through WriteString as text, and the reads parse that text
 * back, giving the caller's default when it is absent or cannot be parsed.
 */
#include "platform/vcl/Registry.h"

#include <QSettings>

namespace vcl {

namespace {
QSettings& Key()
{
    // A function-local static: it is built once, on the first call, and each later call returns
    // the same object, so writes stay pending in it until Flush syncs them.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex");
    return settings;
}

QString Path(const QString& section, const QString& name)
{
    return section + '/' + name;
}
} // namespace

QString Registry::ReadString(const QString& section, const QString& name, const QString& defaultValue)
{
    const QVariant v = Key().value(Path(section, name));
    return v.isValid() ? v.toString() : defaultValue;
}

int Registry::ReadInteger(const QString& section, const QString& name, int defaultValue)
{
    bool ok = false;
    // A missing value reads as an empty string, which fails toInt, so the default comes back; " 42
    // " trims to 42.
    const int value = ReadString(section, name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool Registry::ReadBool(const QString& section, const QString& name, bool defaultValue)
{
    const QString text = ReadString(section, name).trimmed();
    if (text.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    // Neither word, so the text is read as a number: the "1" and "0" that WriteBool stores work,
    // as does any nonzero integer; text that is not a number gives the default.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

bool Registry::ValueExists(const QString& section, const QString& name)
{
    return Key().contains(Path(section, name));
}

void Registry::WriteString(const QString& section, const QString& name, const QString& value)
{
    Key().setValue(Path(section, name), value);
}

void Registry::WriteInteger(const QString& section, const QString& name, int value)
{
    WriteString(section, name, QString::number(value));
}

void Registry::WriteBool(const QString& section, const QString& name, bool value)
{
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Registry::DeleteValue(const QString& section, const QString& name)
{
    Key().remove(Path(section, name));
}

QString Registry::FileName()
{
    return Key().fileName();
}

bool Registry::Flush()
{
    QSettings& key = Key();
    // status() reports the outcome of this sync, so a store that could not be written shows up as
    // false.
    key.sync();
    return key.status() == QSettings::NoError;
}

} // namespace vcl
