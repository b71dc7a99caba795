/*
 * Converts field, index and column definitions between their list texts, the declared SQL column
 * types and full column definitions. ParseFieldList and ParseChangeList split a text into entries
 * with Entries, check each name with CheckFieldName and fill in type and size through
 * ReadTypeAndSize. ReadTypeAndSize relies on FieldTypeFromName to recognise the type.
 * FormatFieldList and FormatIndexList write the same forms back. DeclaredType and
 * FieldFromDeclaredType map a definition to a column type text and back, and ColumnDefinition
 * builds on DeclaredType. Malformed list text raises EAdsDatabaseError with kind Syntax, and a bad
 * field name raises kind BadName.
 */
#include "platform/ads/FieldDefs.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/TableNames.h"

#include <QRegularExpression>
#include <QStringList>

namespace ads {

namespace {

    // Marked noreturn so callers need no return value after a failed check. Every malformed entry
    // in this file reports through here as a Syntax error.
    [[noreturn]] void Bad(const QString& what) { throw EAdsDatabaseError(AdsErrorKind::Syntax, what); }

    int ParseNumber(const QString& text, const QString& entry)
    {
        bool ok = false;
        // Blanks around the number are dropped, so " 10 " reads as 10. Text such as "10a" and any
        // negative number fail. Zero passes here, and the caller checks its own lower bound.
        const int value = text.trimmed().toInt(&ok);
        if (!ok || value < 0)
            Bad(QString("Bad size \"%1\" in column entry \"%2\"").arg(text, entry));
        return value;
    }

    // Reads "TYPE[,w[,d]]" parts into field (name already set).
    void ReadTypeAndSize(TAdsFieldDef& field, const QStringList& parts, const QString& entry)
    {
        // parts.value(0) yields an empty string when parts is empty, so an entry holding only a
        // name fails as an unknown type instead of indexing out of range.
        const auto type = FieldTypeFromName(parts.value(0).trimmed());
        if (!type)
            Bad(QString("Unknown field type in column entry \"%1\"").arg(entry));
        field.type = *type;
        switch (field.type) {
        case TAdsFieldType::Char:
            // parts holds the type followed by its sizes, so a Char entry has exactly two parts:
            // "Char,30".
            if (parts.size() != 2)
                Bad(QString("A Char field needs a width: \"%1\"").arg(entry));
            field.width = ParseNumber(parts[1], entry);
            if (field.width < 1 || field.width > 65000)
                Bad(QString("Bad Char width in \"%1\"").arg(entry));
            break;
        case TAdsFieldType::Numeric:
            if (parts.size() < 2 || parts.size() > 3)
                Bad(QString("A Numeric field needs a width and decimals: \"%1\"").arg(entry));
            field.width = ParseNumber(parts[1], entry);
            // The decimals are optional: "Numeric,10" gets 0 decimals, and "Numeric,10,2" gets 2.
            field.decimals = parts.size() == 3 ? ParseNumber(parts[2], entry) : 0;
            // The decimals must leave at least one position of the width. Width 10 allows 0 to 9
            // decimals, so "Numeric,5,5" is rejected.
            if (field.width < 1 || field.width > 32 || field.decimals >= field.width)
                Bad(QString("Bad Numeric size in \"%1\"").arg(entry));
            break;
        default:
            // Every type other than Char and Numeric takes no size, so "Integer,4" fails.
            if (parts.size() != 1)
                Bad(QString("Field type takes no size: \"%1\"").arg(entry));
        }
    }

    QStringList Entries(const QString& text)
    {
        QStringList out;
        // Empty entries and the blanks around entries are dropped. "A,Char,5;;B,Logical;" gives
        // two entries, and a text of blanks gives none.
        for (const QString& entry : text.split(';')) {
            if (!entry.trimmed().isEmpty())
                out << entry.trimmed();
        }
        return out;
    }

} // namespace

int TAdsFieldDef::Size() const
{
    switch (type) {
    case TAdsFieldType::Char:
    case TAdsFieldType::Numeric:
        return width;
    case TAdsFieldType::Integer:
        return 4;
    case TAdsFieldType::Logical:
        return 1;
    case TAdsFieldType::Date:
        return 8;
    case TAdsFieldType::Memo:
    case TAdsFieldType::Blob:
        return 10;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

QString FieldTypeName(TAdsFieldType type)
{
    switch (type) {
    case TAdsFieldType::Char:
        return "Char";
    case TAdsFieldType::Numeric:
        return "Numeric";
    case TAdsFieldType::Integer:
        return "Integer";
    case TAdsFieldType::Logical:
        return "Logical";
    case TAdsFieldType::Date:
        return "Date";
    case TAdsFieldType::Memo:
        return "Memo";
    case TAdsFieldType::Blob:
        return "Blob";
    }
    return {};
}

std::optional<TAdsFieldType> FieldTypeFromName(const QString& name)
{
    // Matching ignores case and surrounding blanks. "Character" and "Binary" are accepted as
    // aliases, but FieldTypeName writes back only "Char" and "Blob".
    const QString n = name.trimmed().toUpper();
    if (n == "CHAR" || n == "CHARACTER")
        return TAdsFieldType::Char;
    if (n == "NUMERIC")
        return TAdsFieldType::Numeric;
    if (n == "INTEGER")
        return TAdsFieldType::Integer;
    if (n == "LOGICAL")
        return TAdsFieldType::Logical;
    if (n == "DATE")
        return TAdsFieldType::Date;
    if (n == "MEMO")
        return TAdsFieldType::Memo;
    if (n == "BLOB" || n == "BINARY")
        return TAdsFieldType::Blob;
    return std::nullopt;
}

QList<TAdsFieldDef> ParseFieldList(const QString& text)
{
    QList<TAdsFieldDef> fields;
    for (const QString& entry : Entries(text)) {
        // The entry is never empty, so split always yields a parts[0] to read the name from.
        const QStringList parts = entry.split(',');
        TAdsFieldDef field;
        field.name = parts[0].trimmed();
        CheckFieldName(field.name);
        // parts.mid(1) drops the name, so ReadTypeAndSize sees, for example, "Char" and "30".
        ReadTypeAndSize(field, parts.mid(1), entry);
        fields << field;
    }
    return fields;
}

QString FormatFieldList(const QList<TAdsFieldDef>& fields)
{
    QStringList entries;
    for (const TAdsFieldDef& f : fields) {
        // Only Char and Numeric get sizes, matching what ReadTypeAndSize demands. Numeric always
        // writes its decimals, for example "AMOUNT,Numeric,10,0".
        QString entry = f.name + "," + FieldTypeName(f.type);
        if (f.type == TAdsFieldType::Char)
            entry += QString(",%1").arg(f.width);
        else if (f.type == TAdsFieldType::Numeric)
            entry += QString(",%1,%2").arg(f.width).arg(f.decimals);
        entries << entry;
    }
    return entries.join(';');
}

QList<TAdsFieldChange> ParseChangeList(const QString& text)
{
    QList<TAdsFieldChange> changes;
    for (const QString& entry : Entries(text)) {
        QStringList parts = entry.split(',');
        TAdsFieldChange change;
        change.oldName = parts[0].trimmed();
        CheckFieldName(change.oldName);
        parts.removeFirst();
        // "OLD,NEW,Type..." when the second part is not a type name.
        if (!parts.isEmpty() && !FieldTypeFromName(parts[0])) {
            change.field.name = parts[0].trimmed();
            CheckFieldName(change.field.name);
            parts.removeFirst();
        } else {
            change.field.name = change.oldName;
        }
        ReadTypeAndSize(change.field, parts, entry);
        changes << change;
    }
    return changes;
}

QList<TAdsIndexDef> ParseIndexList(const QString& text)
{
    QList<TAdsIndexDef> indexes;
    // Only newlines separate entries, and empty lines are dropped. A line of blanks still fails
    // below because it has no "=".
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        // eq <= 0 rejects both a missing "=" (indexOf gives -1) and an empty name as in "=EXPR".
        if (eq <= 0)
            Bad(QString("Bad index entry \"%1\"").arg(line));
        TAdsIndexDef index;
        index.name = line.left(eq).trimmed();
        QString expression = line.mid(eq + 1).trimmed();
        // The check needs the blank after UNIQUE, so an expression beginning "UNIQUEID" is left
        // whole. mid(7) drops the seven characters of "UNIQUE ".
        if (expression.startsWith("UNIQUE ", Qt::CaseInsensitive)) {
            index.unique = true;
            expression = expression.mid(7).trimmed();
        }
        index.expression = expression;
        indexes << index;
    }
    return indexes;
}

QString FormatIndexList(const QList<TAdsIndexDef>& indexes)
{
    QStringList lines;
    for (const TAdsIndexDef& index : indexes)
        lines << index.name + "=" + (index.unique ? "UNIQUE " : "") + index.expression;
    return lines.join('\n');
}

QStringList IndexKeyFields(const QString& expression)
{
    // Parts are separated by ";" or "+"; a part is FIELD or FUNC(FIELD[,args]).
    static const QRegularExpression part(
        R"(^\s*(?:(UPPER|STR|DTOS)\s*\(\s*([A-Za-z][A-Za-z0-9_]*)\s*(?:,\s*\d+\s*)*\)|([A-Za-z][A-Za-z0-9_]*))\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    QStringList fields;
    static const QRegularExpression separators("[;+]");
    // Splitting on ";" and "+" is enough because an accepted part holds only a name, digits,
    // commas and parentheses. Each part must match whole, so any other function fails the key. An
    // empty expression yields one empty part, which fails too.
    for (const QString& text : expression.split(separators)) {
        const auto match = part.match(text);
        if (!match.hasMatch())
            Bad(QString("Unsupported index key \"%1\"").arg(expression));
        // Group 2 holds the field inside a function call and group 3 a bare field. For example,
        // "STR(NODE_ID,3)+USERNUM" gives NODE_ID, then USERNUM.
        fields << (match.captured(2).isEmpty() ? match.captured(3) : match.captured(2));
    }
    return fields;
}

QString DeclaredType(const TAdsFieldDef& field)
{
    switch (field.type) {
    case TAdsFieldType::Char:
        return QString("CHAR(%1)").arg(field.width);
    case TAdsFieldType::Numeric:
        return QString("NUMERIC(%1,%2)").arg(field.width).arg(field.decimals);
    case TAdsFieldType::Integer:
        return "INTEGER";
    case TAdsFieldType::Logical:
        return "LOGICAL";
    case TAdsFieldType::Date:
        return "DATE TEXT";
    case TAdsFieldType::Memo:
        return "MEMO TEXT";
    case TAdsFieldType::Blob:
        return "BLOB";
    }
    return {};
}

std::optional<TAdsFieldDef> FieldFromDeclaredType(const QString& name, const QString& declared)
{
    // The pattern runs on the upper-cased text and allows no blanks, as DeclaredType writes it.
    // For "CHAR(30)" the absent group 3 converts to 0, so decimals become 0.
    static const QRegularExpression sized(R"(^(CHAR|NUMERIC)\((\d+)(?:,(\d+))?\)$)");
    const QString d = declared.trimmed().toUpper();
    TAdsFieldDef field;
    field.name = name;
    if (const auto m = sized.match(d); m.hasMatch()) {
        field.type = m.captured(1) == "CHAR" ? TAdsFieldType::Char : TAdsFieldType::Numeric;
        field.width = m.captured(2).toInt();
        field.decimals = m.captured(3).toInt();
    } else if (d == "INTEGER") {
        field.type = TAdsFieldType::Integer;
    } else if (d == "LOGICAL") {
        field.type = TAdsFieldType::Logical;
    } else if (d == "DATE TEXT") {
        field.type = TAdsFieldType::Date;
    } else if (d == "MEMO TEXT") {
        field.type = TAdsFieldType::Memo;
    } else if (d == "BLOB") {
        field.type = TAdsFieldType::Blob;
    } else {
        // Any other declared type gives no definition, and the caller decides what that means.
        return std::nullopt;
    }
    return field;
}

QString ColumnDefinition(const TAdsFieldDef& field)
{
    // Char columns get the case-blind collation, so comparisons and indexes on them ignore ASCII
    // case. Char, Date and number columns are NOT NULL with an empty or zero default, so an
    // omitted value reads back as EmptyFieldValue gives it. Memo and Blob columns may hold NULL.
    QString sql = QuoteIdentifier(field.name) + " " + DeclaredType(field);
    switch (field.type) {
    case TAdsFieldType::Char:
        return sql + " COLLATE " + kCaseBlindCollation + " NOT NULL DEFAULT ''";
    case TAdsFieldType::Date:
        return sql + " NOT NULL DEFAULT ''";
    case TAdsFieldType::Numeric:
    case TAdsFieldType::Integer:
    case TAdsFieldType::Logical:
        return sql + " NOT NULL DEFAULT 0";
    case TAdsFieldType::Memo:
    case TAdsFieldType::Blob:
        return sql;
    }
    return sql;
}

void CheckFieldName(const QString& name)
{
    // One leading letter plus up to 127 more characters allows 1 to 128 in all. A leading "_" is
    // rejected.
    static const QRegularExpression valid("^[A-Za-z][A-Za-z0-9_]{0,127}$");
    if (!valid.match(name).hasMatch())
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Invalid field name \"%1\"").arg(name));
}

} // namespace ads
