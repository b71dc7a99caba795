#pragma once
// A text document used as a list of lines with the newest line at the top (the job dialog's details,
// the network messages pane).
#include <QString>

class QTextDocument;

namespace TopLines {

int Count(const QTextDocument* document);
// Inserts text as line 0.
void Insert(QTextDocument* document, const QString& text);
// Removes the last (oldest) lines so that at most keep remain.
void KeepNewest(QTextDocument* document, int keep);

} // namespace TopLines
