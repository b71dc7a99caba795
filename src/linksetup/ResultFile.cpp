/*
 * Builds the wizard's result file from the check list, one formatted line per item, and writes it
 * to disk in a single replacing step.
 */
#include "linksetup/ResultFile.h"

#include "widgets/CheckList.h"

#include <QFile>
#include <QSaveFile>

namespace linksetup {

namespace {

QByteArray IndexField(int index)
{
    // The %.3d format pads to at least three digits, so 7 becomes "007" and 12 becomes "012".
    return index == -1 ? QByteArray("---") : QString::asprintf("%.3d", index).toLatin1();
}

} // namespace

QByteArray ResultFileLine(bool enabled, int state, int imageIndex, int disabledImageIndex, const QString& text)
{
    return "@" + QByteArray::number(enabled ? 1 : 0) + " " + QByteArray::number(state) + " "
        + IndexField(imageIndex) + " " + IndexField(disabledImageIndex) + " " + text.toLatin1() + "\r\n";
}

QByteArray ResultFileBytes(const TRzCheckList& list)
{
    QByteArray bytes;
    for (int i = 0; i < list.Count(); ++i)
        bytes += ResultFileLine(list.ItemEnabled(i), list.ItemState(i), list.ImageIndex(i),
            list.DisabledImageIndex(i), list.ItemText(i));
    return bytes;
}

bool WriteResultFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the file at path only on commit, so an
    // open, write or commit failure leaves the old file until the removal below.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    QFile::remove(path);
    return false;
}

} // namespace linksetup
