#pragma once
// The scope texts, titles' scopes and export file names of the printed reports.
#include <QDate>
#include <QString>

namespace eventlog {

// The scope of a transaction view's caption ("<scope>/Transactions", or "Transactions (All)"): the text
// before the last "/" + string 950; string 916 when there is none.
QString TransactionReportScope(const QString& caption);
// The scope of the Users view's caption ("<location>/<filter>.../Users"): the text before the last
// "/" + string 822; the whole caption when there is none.
QString UserReportScope(const QString& caption);
// A file name made of stored names that is safe to propose: the first "/" becomes "_", as does every
// other path separator, "..", control character and character that file systems refuse.
QString SafeFileName(const QString& name);
// The date of export file names: month first, "mm-dd-yyyy".
QString ReportFileDate(const QDate& date);

} // namespace eventlog
