/*
 * Treats a text document as a list of lines, newest first: Insert puts text at the start as its
 * own block and KeepNewest cuts blocks off the end.
 */
#include "widgets/TopLines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace TopLines {

int Count(const QTextDocument* document)
{
    // An empty document still has one block, so it counts as zero lines.
    return document->isEmpty() ? 0 : document->blockCount();
}

void Insert(QTextDocument* document, const QString& text)
{
    QTextCursor cursor(document);
    if (document->isEmpty()) {
        cursor.insertText(text);
        return;
    }
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text + '\n');
}

void KeepNewest(QTextDocument* document, int keep)
{
    if (Count(document) <= keep)
        return;
    QTextCursor cursor(document);
    if (keep <= 0) {
        document->clear();
        return;
    }
    // From the line break after the last kept line to the end.
    const QTextBlock lastKept = document->findBlockByNumber(keep - 1);
    cursor.setPosition(lastKept.position() + lastKept.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace TopLines
