// Fuzz target of the old-table reader: arbitrary bytes read as a ".dbf" file and its ".fpt" memo file
// (the first two bytes give the length of the table's part, little-endian; the rest is the memo file),
// every value of every row read through each getter. A damaged file may only raise dbf::EDbfError;
// nothing may be read outside the bytes given. Built with clang's libFuzzer by scripts/fuzz, the reader
// compiled to read files into memory rather than map them, so that the address checks see every read.
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void Write(const QString& path, const char* bytes, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes, qint64(size)) != qint64(size))
        __builtin_trap();
}

void ReadEverything(dbf::TDbfTable& table)
{
    for (qint64 recNo = 1; table.Go(recNo); ++recNo)
        for (int column = 0; column < table.Fields().size(); ++column) {
            const dbf::TDbfField& field = table.Fields()[column];
            try {
                table.Value(column);
                table.GetString(field.name);
                table.GetDate(field.name);
                table.GetLogical(field.name);
                if (field.type == 'M')
                    table.GetBlob(field.name);
                else if (QByteArrayView("NFIBY").contains(field.type))
                    table.GetInteger(field.name), table.GetFloat(field.name);
            } catch (const dbf::EDbfError&) {
            }
        }
    for (table.First(); !table.Eof(); table.Next())
        ;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Memory-backed where there is such a folder: the files are written on every run.
    static QTemporaryDir folder(QDir("/dev/shm").exists() ? "/dev/shm/talvex-table-fuzz-XXXXXX"
                                                           : QDir::tempPath() + "/talvex-table-fuzz-XXXXXX");
    if (size < 2 || !folder.isValid())
        return 0;
    const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const QString path = folder.filePath("T.DBF");
    Write(path, bytes, tableSize);
    Write(folder.filePath("T.FPT"), bytes + tableSize, size - 2 - tableSize);
    try {
        dbf::TDbfTable table(path);
        ReadEverything(table);
        table.Verify();
    } catch (const dbf::EDbfError&) {
    }
    return 0;
}
