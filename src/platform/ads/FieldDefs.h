#pragma once
// Field, index and table definitions, and the texts they are written in.
//
// Column lists are entries separated by ";", each a field name, its type and, where the type needs
// them, a width and a number of decimals, separated by commas: "SIGNATURE1,Numeric,10,0;INCLOUD,Logical".
// A change list entry may repeat the field name as the new name: "RDR_TYPE,RDR_TYPE,Integer".
//
// Storage: every field is one column whose declared type keeps the field's type, width and decimals
// ("CHAR(30)", "NUMERIC(10,0)", "LOGICAL", ...), so a table's structure is read back from the database
// itself. Char columns compare case-blind (ASCII) and hold their text without trailing blanks.
#include <QList>
#include <QString>
#include <optional>

namespace ads {

enum class TAdsFieldType {
    Char, // fixed width n, blank padded: stored without trailing blanks, cut to n on write
    Numeric, // decimal number of width w with d decimals
    Integer, // 4-byte signed integer
    Logical,
    Date,
    Memo, // text or bytes of any length
    Blob, // raw bytes of any length
};

struct TAdsFieldDef {
    QString name;
    TAdsFieldType type = TAdsFieldType::Char;
    int width = 0; // Char: characters; Numeric: digits including sign and decimal point
    int decimals = 0; // Numeric only

    // The bytes a field takes in a row of the classic table format (Char n: n, Numeric w: w,
    // Integer: 4, Logical: 1, Date: 8, Memo and Blob: 10), as the schema upgrade inspects it.
    int Size() const;
    bool operator==(const TAdsFieldDef&) const = default;
};

struct TAdsIndexDef {
    QString name; // compared case-blind
    // The key: field names joined by ";" or "+"; a part may be wrapped in UPPER(), STR(f,w[,d]) or
    // DTOS(), which order the same as the bare field: "LOCATION;READER_ID",
    // "STR(NODE_ID,3)+STR(USERNUM,10)+STR(COM_HANDEL,3)".
    QString expression;
    bool unique = false;
};

struct TAdsTableDef {
    QString name; // the table's file-style name, e.g. "LOCATIONS.DBF" or "BadgeLayouts.adt"
    QList<TAdsFieldDef> fields;
    QList<TAdsIndexDef> indexes;
};

QString FieldTypeName(TAdsFieldType type);
std::optional<TAdsFieldType> FieldTypeFromName(const QString& name);

// "NAME,Char,30;FLAG,Logical" <-> field definitions. Raises EAdsDatabaseError (Syntax) on a bad entry.
QList<TAdsFieldDef> ParseFieldList(const QString& text);
QString FormatFieldList(const QList<TAdsFieldDef>& fields);

// One entry of a change list: the field it changes and its new definition (new name, type, size).
struct TAdsFieldChange {
    QString oldName;
    TAdsFieldDef field;
};
QList<TAdsFieldChange> ParseChangeList(const QString& text);

// The index list text kept in the dictionary: "NAME=EXPRESSION" entries joined by newlines,
// "UNIQUE " before the expression for a unique index.
QList<TAdsIndexDef> ParseIndexList(const QString& text);
QString FormatIndexList(const QList<TAdsIndexDef>& indexes);

// The key fields of an index expression in order ("STR(NODE_ID,3)+USERNUM" -> NODE_ID, USERNUM).
QStringList IndexKeyFields(const QString& expression);

// The declared column type that keeps a field's definition, and back.
QString DeclaredType(const TAdsFieldDef& field);
std::optional<TAdsFieldDef> FieldFromDeclaredType(const QString& name, const QString& declared);
// The whole column definition for CREATE TABLE / ADD COLUMN, with its collation and default.
QString ColumnDefinition(const TAdsFieldDef& field);

// Field names: letters, digits and "_", starting with a letter, at most 128 characters; names
// beginning with "__" are the layer's own columns.
void CheckFieldName(const QString& name);

} // namespace ads
