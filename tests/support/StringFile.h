#pragma once
// The texts of one language file by number, read straight from the source tree (the test target defines
// TALVEX_SOURCE_DIR).
#include <QFile>
#include <QHash>
#include <QString>

inline QHash<int, QString> StringFile(const QString& language)
{
    QHash<int, QString> texts;
    QFile file(QString(TALVEX_SOURCE_DIR) + "/resources/strings/" + language + ".txt");
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const int tab = line.indexOf('\t');
        if (tab > 0)
            texts[line.left(tab).toInt()] = QString::fromUtf8(line.mid(tab + 1));
    }
    return texts;
}
