#pragma once
// Every file under a folder whose bytes hold a text (as UTF-8 or UTF-16): where a secret must not be.
#include <QDirIterator>
#include <QFile>
#include <QStringList>

inline QStringList FilesHolding(const QString& folder, const QString& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
            found << file.fileName();
    }
    return found;
}
