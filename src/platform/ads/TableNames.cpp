/*
 * Builds and checks SQL table names. UserTableName trims ASCII blanks, adds a fixed prefix for the
 * kind, and encodes each UTF-8 byte as an upper-case letter, a digit or "_XX". ResolveTableName
 * reduces a path to an upper-case base name and accepts only the plain file shape or the prefixed
 * user-table shape. QuoteIdentifier doubles embedded quotes for SQL.
 */
#include "platform/ads/TableNames.h"

#include "platform/ads/AdsError.h"

#include <QRegularExpression>

namespace ads {

QString UserTableName(TAdsUserTable kind, const QString& name)
{
    // Only ASCII blanks are trimmed and only ASCII letters folded, as the database compares names: a
    // Unicode case mapping would join names that are different rows ("Straße" and "STRASSE").
    const auto blank = [](QChar c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype begin = 0, end = name.size();
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    const QString key = name.mid(begin, end - begin);
    if (key.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::BadName, "A table cannot be named after an empty name");
    QString out;
    switch (kind) {
    case TAdsUserTable::TransactionArchive:
        out = "ARC$";
        break;
    case TAdsUserTable::AnswerTable:
        out = "ANS$";
        break;
    case TAdsUserTable::SendArchive:
        out = "SND$";
        break;
    }
    // Works per UTF-8 byte, so a non-ASCII character becomes several "_XX" groups; for example
    // AnswerTable with " Main 1 " gives "ANS$MAIN_201".
    for (unsigned char byte : key.toUtf8()) {
        if (byte >= 'a' && byte <= 'z')
            byte -= 'a' - 'A';
        if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
            out += QChar(byte);
        else
            out += QString("_%1").arg(byte, 2, 16, QChar('0')).toUpper();
    }
    return out;
}

QString ResolveTableName(const QString& name)
{
    QString base = name.trimmed();
    // lastIndexOf gives -1 when a separator is absent, so max picks the later of either kind, or
    // -1 when there is neither.
    const int slash = std::max(base.lastIndexOf('/'), base.lastIndexOf('\\'));
    if (slash >= 0)
        base = base.mid(slash + 1);
    static const QRegularExpression extension(R"(\.(dbf|adt)$)", QRegularExpression::CaseInsensitiveOption);
    // Only a trailing ".dbf" or ".adt" is removed, in any case.
    base.remove(extension);
    base = base.toUpper();
    static const QRegularExpression fileStyle("^[A-Z0-9_]{1,128}$");
    static const QRegularExpression userTable(R"(^(ARC|ANS|SND)\$[A-Z0-9_]+$)");
    // These prefixes are refused even when the rest of the name fits a shape.
    const bool reserved = base.startsWith("__") || base.startsWith("SQLITE_");
    // The plain shape is limited to 128 characters; the user-table shape has no length limit and
    // is the only one that allows "$".
    if (reserved || (!fileStyle.match(base).hasMatch() && !userTable.match(base).hasMatch()))
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Invalid table name \"%1\"").arg(name));
    return base;
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // For example a"b becomes "a""b".
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace ads
