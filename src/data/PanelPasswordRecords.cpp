/*
 * Reads and writes the per-panel password records kept in RDRCFG's NET_PASSWD, and stores a
 * location's password in LOCATIONS. Rows are chosen by location and reader name: both are trimmed,
 * and both sides are compared upper-cased. A record is the panel's 16-bit value ORed with
 * RecordedMark, and Recorded accepts a value only when everything above its low 16 bits equals
 * that mark exactly. Record and Forget write every listed reader's rows before one commit.
 * StoreTakenByAll stores the scrambled password and clears the location's records under a single
 * transaction.
 */
#include "data/PanelPasswordRecords.h"

#include "data/DefaultRows.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"

namespace panelpasswords {

namespace {

// NET_PASSWD holds the value with this bit, so that 0 (no record) or a value an older program left there
// never reads as a record.
constexpr qint64 RecordedMark = 0x10000;

// Writes value into NET_PASSWD of every RDRCFG row that matches the reader at the location, so
// several rows with that name all take it. When no row matches, nothing changes and nothing is
// raised here.
void SetRecord(ads::TAdsConnection& connection, const QString& location, const QString& reader, const QVariant& value)
{
    ads::TAdsQuery update(connection);
    update.SetSQL("UPDATE [RDRCFG.DBF] SET NET_PASSWD = ? WHERE UPPER(LOCATION) = UPPER(?) AND UPPER(READER_ID) = UPPER(?);");
    update.SetParams({ value, location.trimmed(), reader.trimmed() });
    update.ExecSQL();
}

} // namespace

// Looks only at the first row the query returns. No row gives none, and so does a stored value
// that lacks the mark.
std::optional<std::uint16_t> Recorded(ads::TAdsConnection& connection, const QString& location, const QString& reader)
{
    ads::TAdsQuery query(connection);
    query.SetSQL("SELECT NET_PASSWD FROM [RDRCFG.DBF] WHERE UPPER(LOCATION) = UPPER(?) AND UPPER(READER_ID) = UPPER(?);");
    query.SetParams({ location.trimmed(), reader.trimmed() });
    query.Open();
    if (query.Eof())
        return std::nullopt;
    const qint64 value = query.FieldByName("NET_PASSWD").AsInteger();
    // Example: 0x11234 leaves 0x10000 above the low bits, so the result is 0x1234. The values 0
    // and 0x1234 leave 0, and 0x31234 leaves 0x30000, so each of those gives none.
    if ((value & ~qint64(0xFFFF)) != RecordedMark)
        return std::nullopt;
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Each value is ORed with the mark before it is written. The commit comes only after the last
// reader's rows are updated.
void Record(ads::TAdsConnection& connection, const QString& location, const QStringList& readers, std::uint16_t value)
{
    ads::TAdsTransaction transaction(connection);
    for (const QString& reader : readers)
        SetRecord(connection, location, reader, RecordedMark | value);
    transaction.Commit();
}

// Writes 0, which Recorded reads as none.
void Forget(ads::TAdsConnection& connection, const QString& location, const QStringList& readers)
{
    ads::TAdsTransaction transaction(connection);
    for (const QString& reader : readers)
        SetRecord(connection, location, reader, 0);
    transaction.Commit();
}

void StoreTakenByAll(ads::TAdsConnection& connection, const QString& location, const QString& password)
{
    ads::TAdsTransaction transaction(connection);
    ads::TAdsQuery store(connection);
    store.SetSQL("UPDATE [LOCATIONS.DBF] SET PASSWORD = ? WHERE UPPER(LOCATION) = UPPER(?);");
    store.SetParams({ ScrambledLocationPassword(password), location.trimmed() });
    store.ExecSQL();
    ads::TAdsQuery clear(connection);
    // Clears only values of at least the mark, such as 0x11234. Rows at 0, or at a value below
    // 0x10000, keep what they hold.
    clear.SetSQL("UPDATE [RDRCFG.DBF] SET NET_PASSWD = 0 WHERE UPPER(LOCATION) = UPPER(?) AND NET_PASSWD >= ?;");
    clear.SetParams({ location.trimmed(), RecordedMark });
    clear.ExecSQL();
    transaction.Commit();
}

} // namespace panelpasswords
