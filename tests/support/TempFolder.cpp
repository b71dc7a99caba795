/*
 * Wraps a QTemporaryDir that is removed with the object; a folder that cannot be made, or a file
 * that cannot be opened for writing or reading, throws std::runtime_error instead of giving an
 * empty result.
 */
#include "support/TempFolder.h"

#include <QFile>
#include <stdexcept>

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + name.toStdString());
    f.write(bytes);
    return f.fileName();
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + name.toStdString());
    return f.readAll();
}
