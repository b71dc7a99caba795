#pragma once
// The text of a PDF file as pdftotext reads it, in its page layout; empty when the file has none.
#include <QProcess>
#include <QString>

inline QString PdfText(const QString& path)
{
    QProcess process;
    process.start("pdftotext", { "-layout", path, "-" });
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
