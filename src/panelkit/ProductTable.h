#pragma once
// The product table "armLPXType.dbf": one product per row, in table order. The utility reads RTYPE,
// DESCRIP and FW_FILE; FW_FILE names an image file beside the table (the ".enc" is added), and is taken
// only as a plain file name.
#include <QList>
#include <QString>

namespace panelkit {

inline constexpr char ProductTableName[] = "armLPXType.dbf";
// A product table holds a few hundred rows at most: a larger file is refused unread, so a table whose
// header claims millions of rows cannot hold the utility or fill its memory.
inline constexpr qint64 MaxProductTableSize = 4 * 1024 * 1024;

struct Product {
    QString code; // RTYPE
    QString description; // DESCRIP
    QString firmwareFile; // FW_FILE; empty when the table's value is not a plain file name
};

struct ProductList {
    bool ok = false; // false: the table is missing or damaged, and products is empty
    QString error; // why a table that is there was refused, naming the file
    QList<Product> products;
};

ProductList ReadProductTable(const QString& folder);

// Whether a file name from the table names a file inside the folder (no folder part, no "..").
bool IsPlainFileName(const QString& name);

} // namespace panelkit
