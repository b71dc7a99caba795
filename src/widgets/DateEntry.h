#pragma once
// Dates in the edits where the operator types them: the short date format of the operator's locale,
// with the year written in full so that a typed date keeps its century.
#include <QDate>
#include <QLocale>
#include <QString>

inline QString EditDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains("yyyy"))
        format.replace("yy", "yyyy");
    return format;
}

// A typed date; invalid when the text is none.
inline QDate ReadEditDate(const QString& text)
{
    return QLocale().toDate(text.trimmed(), EditDateFormat());
}
