/*
 * Reads the product table in a folder into a ProductList. The file is found, opened with a size
 * bound and checked for the three columns used, then read row by row. A missing file or column
 * gives an empty list with ok false and no error text, a damaged table gives one with the error's
 * message, and a firmware name that is not a plain file name becomes empty.
 */
#include "panelkit/ProductTable.h"

#include "platform/dbf/DbfTable.h"

namespace panelkit {

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains(':')
        && name != "." && name != ".." && !name.contains(QChar(0));
}

ProductList ReadProductTable(const QString& folder)
{
    ProductList list;
    const QString path = dbf::TDbfTable::FindFile(folder, ProductTableName);
    if (path.isEmpty())
        return list;
    try {
        dbf::TDbfTable table(path, MaxProductTableSize);
        // A FieldNum of 0 counts as the column being absent, and the list goes back with ok false
        // and no error text.
        for (const char* column : { "RTYPE", "DESCRIP", "FW_FILE" })
            if (table.FieldNum(column) == 0)
                return list;
        for (table.First(); !table.Eof(); table.Next()) {
            Product product;
            product.code = table.GetString("RTYPE").trimmed();
            product.description = table.GetString("DESCRIP").trimmed();
            const QString file = table.GetString("FW_FILE").trimmed();
            product.firmwareFile = IsPlainFileName(file) ? file : QString();
            list.products.append(product);
        }
    } catch (const dbf::EDbfError& error) {
        // Rows read before the error are dropped, so a refused table never yields a partial list.
        list.products.clear();
        list.error = error.Message();
        return list;
    }
    list.ok = true;
    return list;
}

} // namespace panelkit
