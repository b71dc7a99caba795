#pragma once
// What the reader-configuration backup and restore share: their common texts, how often an unanswered
// block is sent again, and the job dialog's status line and message boxes.
#include <QString>

namespace configjobs {

constexpr int SelectReaderText = 230;
constexpr int NoRowText = 4804;
constexpr int NoReadersText = 4802;
constexpr int RetryText = 217;
// A block is sent once and sent again while its retry count was below this.
constexpr int LastResendTry = 4;

// Shows the text on the job dialog's status line.
void Status(const QString& text);
// A message box of the job; the job dialog leaves its stay-on-top style while the box is up.
void JobMessage(const QString& text);

} // namespace configjobs
