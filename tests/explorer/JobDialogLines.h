#pragma once
// Keeps every line the job dialog shows in lines, oldest first, even when the dialog clears its list.
#include "widgets/JobDialog.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

inline void KeepJobDialogLines(TfrmTagUpdateWait& dialog, QStringList& lines)
{
    QTextDocument* memo = dialog.MemoStatus->document();
    QObject::connect(memo, &QTextDocument::contentsChange, [&lines, memo](int position, int, int added) {
        const QString line = memo->firstBlock().text();
        if (position == 0 && added > 0 && !line.isEmpty())
            lines << line;
    });
}
