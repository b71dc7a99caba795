/*
 * Derives report title scopes from view captions, turns stored names into file names free of path
 * and reserved characters, and formats the date used in export names.
 */
#include "reports/ReportNames.h"

#include "texts/LangStrings.h"

namespace eventlog {

namespace {

QString ScopeBefore(const QString& caption, const QString& word)
{
    const qsizetype at = caption.lastIndexOf(QLatin1Char('/') + word);
    // Needs at > 0, so text must precede the "/": "A/B/" plus the word gives "A/B", while a
    // caption that starts with it gives empty.
    return at > 0 ? caption.left(at) : QString();
}

} // namespace

QString TransactionReportScope(const QString& caption)
{
    const QString scope = ScopeBefore(caption, LoadLangString(950));
    return scope.isEmpty() ? LoadLangString(916) : scope;
}

QString UserReportScope(const QString& caption)
{
    const QString scope = ScopeBefore(caption, LoadLangString(822));
    return scope.isEmpty() ? caption : scope;
}

QString SafeFileName(const QString& name)
{
    static const QString reserved = QStringLiteral("/\\<>:\"|?*");
    QString safe = name;
    // ".." is replaced before the per-character pass, so "a..b" becomes "a_b".
    safe.replace(QStringLiteral(".."), QStringLiteral("_"));
    for (QChar& c : safe) {
        if (c.category() == QChar::Other_Control || reserved.contains(c))
            c = QLatin1Char('_');
    }
    return safe;
}

QString ReportFileDate(const QDate& date)
{
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

} // namespace eventlog
