/*
 * Carries out the structure changes and table creations that the header declares, each through the
 * data layer's restructure or create call on the given connection. Column sets go to
 * RestructureTable: as additions in its first list, or as changes in its second.
 * FitColumnsToLayout compares the stored structure with today's definition and changes a column
 * only where Holds shows that no stored value can be lost.
 */
#include "data/TableRestructure.h"

#include "data/DownloadLists.h"

#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Restructure.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

#include <QStringList>

namespace restructure {

namespace {

// Every location's old "All Readers" group becomes its connection group (exact compare after trim).
void ConvertOldLinks(ads::TAdsConnection& connection)
{
    // Text 129 is the old "All Readers" group name, and AddReaderGroupColumns writes the same text
    // into READERS.GROUP_ID, so the two steps agree on the group.
    const QString allReaders = LoadLangString(129);
    ads::TAdsTable locations(connection, "Locations.dbf");
    ads::TAdsTable groups(connection, "Groups.dbf");
    locations.Open();
    groups.Open();
    // A location without such a group is skipped. A matching group starts unconnected, with
    // SEND_OK set and the gateway fields empty.
    for (locations.First(); !locations.Eof(); locations.Next()) {
        const QString location = locations.FieldByName("LOCATION").AsString().trimmed();
        if (!groups.Locate("LOCATION;GROUP_ID", { location, allReaders }))
            continue;
        groups.Edit();
        groups.FieldByName("CONNECTED").SetBool(false);
        groups.FieldByName("CON_TYPE").SetInteger(locations.FieldByName("CON_TYPE").AsInteger());
        groups.FieldByName("COM_HANDEL").SetInteger(0);
        groups.FieldByName("COM_PORT").SetInteger(locations.FieldByName("COM_PORT").AsInteger());
        // The location's columns are named differently from the group's: BAUDRATE goes to
        // BAUD_RATE and MODEM_PHON goes to MODEM_PH.
        groups.FieldByName("BAUD_RATE").SetInteger(locations.FieldByName("BAUDRATE").AsInteger());
        groups.FieldByName("TCP_ADDR").SetString(locations.FieldByName("TCP_ADDR").AsString());
        groups.FieldByName("TCP_PORT").SetString(locations.FieldByName("TCP_PORT").AsString());
        groups.FieldByName("MODEM_PH").SetString(locations.FieldByName("MODEM_PHON").AsString());
        groups.FieldByName("GATEWAY").SetBool(locations.FieldByName("GATEWAY").AsBool());
        groups.FieldByName("GW_SN").SetString({});
        groups.FieldByName("GW_NAME").SetString({});
        groups.FieldByName("GW_TYPE").SetInteger(0);
        groups.FieldByName("SEND_OK").SetBool(true);
        groups.FieldByName("STATUS_MSG").SetString({});
        groups.Post();
    }
}

const char* const kArchiveFields
    = "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;"
      "SECOND,Numeric,2,0;TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20;"
      "FIRSTNAME,Char,20;TRANS_CAT,Numeric,1,0;STR_TRANS,Char,40;USRGRP_ID,Char,20";

// Whether today's field takes every value the stored one can hold.
bool Holds(const ads::TAdsFieldDef& today, const ads::TAdsFieldDef& stored)
{
    using ads::TAdsFieldType;
    switch (stored.type) {
    case TAdsFieldType::Char:
        return today.type == TAdsFieldType::Char && today.width >= stored.width;
    // A Numeric with no decimals and at most 9 digits fits a 32-bit Integer. Otherwise today's
    // Numeric needs at least as many decimals and as many whole digits: a stored 7,2 (5 whole
    // digits) fits 8,2 but not 7,3 (4 whole digits).
    case TAdsFieldType::Numeric:
        if (today.type == TAdsFieldType::Integer)
            return stored.decimals == 0 && stored.width <= 9;
        return today.type == TAdsFieldType::Numeric && today.decimals >= stored.decimals
            && today.width - today.decimals >= stored.width - stored.decimals;
    // An Integer needs a Numeric without decimals that is at least 11 wide, since -2147483648
    // takes eleven characters.
    case TAdsFieldType::Integer:
        return today.type == TAdsFieldType::Integer
            || (today.type == TAdsFieldType::Numeric && today.decimals == 0 && today.width >= 11);
    default:
        return today.type == stored.type;
    }
}

} // namespace

void AddColumns(ads::TAdsConnection& connection, const ColumnSet& columns)
{
    ads::RestructureTable(connection, columns.table, columns.fields);
}

void ChangeColumns(ads::TAdsConnection& connection, const ColumnSet& columns)
{
    ads::RestructureTable(connection, columns.table, {}, columns.fields);
}

void AddConnectionGroupColumns(ads::TAdsConnection& c)
{
    AddColumns(c,
        { "Groups.dbf",
            "CONNECTED,Logical;CON_TYPE,Integer;COM_HANDEL,Integer;COM_PORT,Numeric,10,0;BAUD_RATE,Integer;"
            "TCP_ADDR,Char,30;TCP_PORT,Char,10;MODEM_PH,Char,30;TIMESTAMP,Numeric,10,0;GW_SN,Char,20;"
            "GATEWAY,Logical;GW_NAME,Char,30;GW_TYPE,Integer;SEND_OK,Logical;STATUS_MSG,Char,100" });
    ConvertOldLinks(c);
}

void AddReaderGroupColumns(ads::TAdsConnection& c)
{
    AddColumns(c, { "readers.dbf", "GROUP_ID,Char,30;COM_HANDEL,Integer" });
    // Every existing reader's new GROUP_ID is set to text 129, the name that ConvertOldLinks looks
    // for.
    c.Execute("UPDATE \"READERS\" SET \"GROUP_ID\" = ?", { LoadLangString(129) });
    c.NoteWrite();
}

int FitColumnsToLayout(ads::TAdsConnection& c, const ads::TAdsTableDef& layout)
{
    const ads::TAdsTableStructure stored = ads::ReadStructure(c, layout.name);
    QList<ads::TAdsFieldDef> changes;
    for (const ads::TAdsFieldDef& today : layout.fields) {
        // A column that the table lacks is skipped, because this function only changes existing
        // columns.
        const ads::TAdsFieldDef* field = stored.Field(today.name);
        if (!field)
            continue;
        ads::TAdsFieldDef current = *field;
        // Copying today's name onto the stored field leaves only type, width and decimals to
        // differ. For example, a stored Numeric 1,0 against today's Numeric 3,0 differs and is
        // held, so it is changed.
        current.name = today.name;
        if (current != today && Holds(today, current))
            changes << today;
    }
    // All changes go into one restructure, and when there are none the table is left untouched and
    // 0 is returned.
    if (!changes.isEmpty())
        ads::RestructureTable(c, layout.name, {}, ads::FormatFieldList(changes));
    return int(changes.size());
}

void WidenReaderConfigZoneDates(ads::TAdsConnection& c)
{
    QStringList changes;
    // Builds "TZ2_DATES,TZ2_DATES,Numeric,11,0" through TZ15. Naming each column twice keeps its
    // name while its type changes.
    for (int n = 2; n <= 15; ++n)
        changes << QString("TZ%1_DATES,TZ%1_DATES,Numeric,11,0").arg(n);
    // fields must outlive the ChangeColumns call, because ColumnSet keeps only a pointer into its
    // bytes.
    const QByteArray fields = changes.join(';').toLatin1();
    ChangeColumns(c, { "RdrCfg.dbf", fields.constData() });
}

void AddComHandelColumn(ads::TAdsConnection& connection, const QString& tableName)
{
    ads::RestructureTable(connection, tableName, "COM_HANDEL,Numeric,3,0");
}

QString CreateArchiveTable(ads::TAdsConnection& connection, const QString& name)
{
    // UserTableName derives the SQL name for a transaction archive, and the table gets the fixed
    // kArchiveFields columns.
    const QString table = ads::UserTableName(ads::TAdsUserTable::TransactionArchive, name);
    ads::CreateTable(connection, table, kArchiveFields);
    return table;
}

QString CreateSendUsersTable(
    ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location)
{
    return download::CreateLocationTable(connection, kind, location);
}

} // namespace restructure
