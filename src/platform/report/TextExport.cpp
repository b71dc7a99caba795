/*
 * Turns a prepared report into plain text. Each page's print lines, taken from every band, become
 * text rows in which each value starts at its left edge measured in 2 mm characters. Runs of
 * columns that are blank in every row then shrink to one space, and a form feed ends the page.
 */
#include "platform/report/Exports.h"

#include "platform/report/PrintLines.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// One character of plain text stands for 2 mm of the page.
constexpr double kCharWidth = Mm(2);

QString OneLine(const QString& text)
{
    QString line = text;
    // A line break inside a value would split the row, so each one becomes a space.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

// Moves a value right within its width when it is centred or right-aligned, but never starts it
// before one space after the previous value. Example: left Mm(20), width Mm(10), right-aligned
// "ab" gives left 10, width 5 and start 13; if out already holds 14 characters, start becomes 15.
QString LineText(const PrintLine& line, const std::vector<TextStyle>& styles)
{
    QString out;
    for (const PreparedText* text : line.texts) {
        const QString value = OneLine(text->text);
        const int left = static_cast<int>(std::lround(text->rect.left() / kCharWidth));
        const int width = static_cast<int>(std::lround(text->rect.width() / kCharWidth));
        int start = left;
        const HAlign align = styles.at(text->style).align;
        if (align == HAlign::Centre)
            start = left + std::max(0, (width - static_cast<int>(value.size())) / 2);
        else if (align == HAlign::Right)
            start = left + std::max(0, width - static_cast<int>(value.size()));
        if (!out.isEmpty())
            start = std::max(start, static_cast<int>(out.size()) + 1);
        out += QString(std::max(0, start - static_cast<int>(out.size())), QLatin1Char(' '));
        out += value;
    }
    return out;
}

// Drops each column that is blank in every line when the one before it is blank too, so that one
// space stays between values.
QStringList DropEmptyColumns(QStringList lines)
{
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, static_cast<int>(line.size()));
    // Only characters that are actually present clear a column, so a short line leaves the columns
    // past its end blank.
    std::vector<bool> blank(width, true);
    for (const QString& line : lines) {
        for (int c = 0; c < line.size(); ++c) {
            if (line[c] != QLatin1Char(' '))
                blank[c] = false;
        }
    }
    std::vector<bool> drop(width, false);
    for (int c = 0; c < width; ++c)
        drop[c] = blank[c] && (c == 0 || blank[c - 1]);
    for (QString& line : lines) {
        QString kept;
        kept.reserve(line.size());
        for (int c = 0; c < line.size(); ++c) {
            if (!drop[c])
                kept += line[c];
        }
        line = kept;
    }
    return lines;
}

} // namespace

QString TextExport::ChooserFilter() const
{
    return QStringLiteral("Text file|*.txt");
}

QString TextExport::Text(const PreparedReport& report)
{
    QString out;
    for (const PreparedPage& page : report.pages) {
        QStringList lines;
        for (const PrintLine& line : LinesOfPage(page, [](const PreparedBand&) { return true; }))
            lines << LineText(line, report.styles);
        for (const QString& line : DropEmptyColumns(lines))
            out += line + QLatin1Char('\n');
        out += QLatin1Char('\f');
    }
    return out;
}

bool TextExport::Export(const PreparedReport& report, const QString& path, QString* error) const
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(Text(report).toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace report
