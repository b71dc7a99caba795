#pragma once
// Printing a form's contents: the print dialog first (with its file output, so that a workstation
// without a printer still prints to a PDF file), then the contents on the chosen printer. A printer
// that cannot start is named in a message box.
#include <QString>

class QTextDocument;
class QWidget;

// Prints the document; false when the operator cancelled or the printer could not start.
bool PrintTextDocument(const QTextDocument& document, const QString& title, QWidget* parent);
