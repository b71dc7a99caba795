/*
 * Reads and writes a table view's column order, widths and hidden flags as a small text file.
 * LoadGridLayout reads only through ReadRegularFile with a size cap, and checks the head and every
 * column line before it touches the grid, so any bad line fails the load with nothing changed. It
 * then moves sections into place and applies widths and hiding. SaveGridLayout writes the same
 * format from the header's current state and hands the bytes to WriteRegularFile.
 */
#include "mainwin/GridLayouts.h"

#include "platform/vcl/RegularFile.h"
#include "texts/LangStrings.h"

#include <QHeaderView>
#include <QIODevice>
#include <QTableView>
#include <QTextStream>

namespace {
const QString Signature = QStringLiteral("TalvexGridLayout");
// A column wider than MaxColumnWidth fails its line, and a file above MaxFileSize (1 MiB) is
// refused without being read.
constexpr int MaxColumnWidth = 10000;
constexpr qint64 MaxFileSize = 1024 * 1024;
constexpr int kNotRegularFileText = 4837;
} // namespace

GridLayoutLoad LoadGridLayout(QTableView& grid, const QString& path, QString& error)
{
    // Anyone may put a file beside the program: only a regular file of a layout's size is read.
    const vcl::RegularFileRead file = vcl::ReadRegularFile(path, MaxFileSize);
    switch (file.outcome) {
    case vcl::RegularFileRead::Missing:
        return GridLayoutLoad::Missing;
    case vcl::RegularFileRead::NotRegular:
        error = LoadLangString(kNotRegularFileText) + path;
        return GridLayoutLoad::Failed;
    case vcl::RegularFileRead::TooLarge:
        error = path + QString(": larger than %1 bytes").arg(MaxFileSize);
        return GridLayoutLoad::Failed;
    case vcl::RegularFileRead::Unreadable:
        error = path + ": cannot be read";
        return GridLayoutLoad::Failed;
    case vcl::RegularFileRead::Ok:
        break;
    }
    QTextStream in(file.bytes);
    // The head must be exactly three words: the signature, version "1", and a non-negative column
    // count. For example, a head ending "1 3" expects three column lines.
    const QStringList head = in.readLine().split(' ', Qt::SkipEmptyParts);
    bool countOk = false;
    const int count = head.value(2).toInt(&countOk);
    if (head.size() != 3 || head[0] != Signature || head[1] != "1" || !countOk || count < 0) {
        error = path + ": not a column layout";
        return GridLayoutLoad::Failed;
    }
    QHeaderView* header = grid.horizontalHeader();
    const int columns = header->count();
    struct Column {
        int place;
        int width;
        bool hidden;
    };
    QList<Column> read;
    for (int i = 0; i < count; ++i) {
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        bool ok[3] = {};
        const Column column { parts.value(0).toInt(&ok[0]), parts.value(1).toInt(&ok[1]),
            parts.value(2).toInt(&ok[2]) != 0 };
        if (parts.size() != 3 || !ok[0] || !ok[1] || !ok[2] || column.width < 0 || column.width > MaxColumnWidth
            || column.place < 0) {
            error = path + QString(": line %1 is not a column").arg(i + 2);
            return GridLayoutLoad::Failed;
        }
        read << column;
    }
    // Places first (in the order of their places), then widths and hiding.
    for (int target = 0; target < columns; ++target) {
        for (int logical = 0; logical < qMin(columns, int(read.size())); ++logical) {
            if (read[logical].place != target)
                continue;
            header->moveSection(header->visualIndex(logical), qMin(target, columns - 1));
        }
    }
    // Only the first min(columns, lines read) columns are touched. A width of 0 keeps the current
    // width, but the hidden flag is still applied.
    for (int logical = 0; logical < qMin(columns, int(read.size())); ++logical) {
        if (read[logical].width > 0)
            header->resizeSection(logical, read[logical].width);
        header->setSectionHidden(logical, read[logical].hidden);
    }
    return GridLayoutLoad::Loaded;
}

bool SaveGridLayout(const QTableView& grid, const QString& path, QString& error)
{
    const QHeaderView* header = grid.horizontalHeader();
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out << Signature << " 1 " << header->count() << '\n';
    for (int logical = 0; logical < header->count(); ++logical)
        out << header->visualIndex(logical) << ' ' << header->sectionSize(logical) << ' '
            << (header->isSectionHidden(logical) ? 1 : 0) << '\n';
    out.flush();
    // Anyone may put something in the file's place: a link is replaced, never written through.
    const vcl::RegularFileWrite written = vcl::WriteRegularFile(path, bytes);
    // On failure the writer's error text is handed to the caller unchanged.
    if (!written.ok()) {
        error = written.error;
        return false;
    }
    return true;
}
