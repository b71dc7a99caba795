#pragma once
// Printing prepared pages: the print dialog behind one function that tests answer, and the pages drawn
// on the chosen printer.
#include "platform/report/PreparedReport.h"

#include <QString>
#include <deque>

class QPrinter;
class QWidget;

namespace report {

// Shows the print dialog for printer; false when the operator cancelled. With a PrintDialogRecorder
// installed no dialog shows: the recorder's next answer is taken.
bool AskPrinter(QPrinter& printer, QWidget* parent = nullptr);

// Draws every page on the printer (which must not be printing yet); false when it could not start.
bool PrintPages(const PreparedReport& report, QPrinter& printer);

class PrintDialogRecorder {
public:
    PrintDialogRecorder();
    ~PrintDialogRecorder();
    PrintDialogRecorder(const PrintDialogRecorder&) = delete;
    PrintDialogRecorder& operator=(const PrintDialogRecorder&) = delete;

    // The next dialog is accepted with the printer writing this PDF file; an empty path cancels it.
    void AnswerToFile(const QString& pdfPath) { answers_.push_back(pdfPath); }
    int Asked() const { return asked_; }

private:
    friend bool AskPrinter(QPrinter&, QWidget*);
    std::deque<QString> answers_;
    int asked_ = 0;
};

} // namespace report
