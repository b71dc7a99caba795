// The location, card-holder and reader tables of earlier releases gain the columns that later releases
// added: connection columns and the encrypted password, the employee number as text, the reader number
// and icon.
#include "migration/NewTableRows.h"
#include "migration/OldLayoutUpgrade.h"
#include "migration/OldLayouts.h"

#include "data/DefaultRows.h"
#include "platform/ads/Table.h"
#include "platform/dbf/DbfCipher.h"

namespace {

// The old engine's table key of location passwords.
constexpr const char* kLocationTableKey = "Marbled";
constexpr int kLpxReaderType = 3;
constexpr int kLpxReaderIcon = 14;
constexpr int kReaderIcon = 10;

} // namespace

bool TOldLayoutUpgrade::UpgradeLocations(bool hasPassword)
{
    TRebuild rebuild { "LOCATIONS", "Locations1", "LocationsOld", OldLocationsLayout(), {}, {}, false };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    const QString plain = DefaultLocationPassword();
    const QString defaultPassword = dbf::Encrypt(plain, kLocationTableKey, int(plain.size()));
    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        for (old.First(); !old.Eof(); old.Next()) {
            rows.AppendBlank();
            CopyColumns(old, rows, layout,
                { "LOCATION", "ADDRESS", "CITY", "ZIP_CODE", "COUNTRY", "PHONE", "MODEM_PHON", "COM_PORT",
                    "BAUDRATE", "LOCAL", "GATEWAY", "AUTO_LOGIN" });
            // An old password is encrypted already.
            rows.Put("PASSWORD", hasPassword ? old.FieldByName("PASSWORD").AsString() : defaultPassword);
            rows.Put("CON_TYPE", old.FieldByName("LOCAL").AsBool() ? 0 : 1); // serial, else modem
            rows.Put("TCP_ADDR", "000.000.000.000");
            rows.Put("TCP_PORT", "10001");
            rows.Post();
            Busy(rows.Posted());
        }
    };
    return Rebuild(rebuild);
}

void TOldLayoutUpgrade::UpgradeCardUs()
{
    TRebuild rebuild { "CARDUS2", "CardUs21", "CardUs2Old", OldCardUsLayout(), {}, {}, false };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        QStringList copied = { "TAGNUM", "PIN", "LASTNAME", "FIRSTNAME", "MI", "DEPT", "TITLE", "TEL_EXT",
            "EMPLOYE_NO", "PARKING_ID", "VEHICLE_1", "VEHICLE_2", "USER_1", "USER_2", "USER_3", "USER_4",
            "USER_5", "USER_6", "USER_7", "USERNUM", "USRGRP_ID", "LOCATION" };
        // The photos of a table that has them stay with their card holders.
        if (old.FindField("U_PHOTO"))
            copied << "U_PHOTO";
        for (old.First(); !old.Eof(); old.Next()) {
            rows.AppendBlank();
            CopyColumns(old, rows, layout, copied);
            const qint64 employee = old.FieldByName("EMPLOYE_NO").AsInteger();
            rows.Put("EMPLASCI", employee == 0 ? QString() : QString::number(employee));
            rows.Post();
            Busy(rows.Posted());
        }
    };
    Rebuild(rebuild);
}

void TOldLayoutUpgrade::UpgradeReaders(bool hasRdrNum)
{
    // A table of found readers left in the work folder is set aside with the old readers.
    TRebuild rebuild { "READERS", "Readers1", "ReadersOld", OldReadersLayout(), {},
        { { "newRdrs", "newRdrsOld" } }, false };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        for (old.First(); !old.Eof(); old.Next()) {
            rows.AppendBlank();
            CopyColumns(old, rows, layout,
                { "NODE_ID", "READER_ID", "LOCATION", "RDR_TYPE", "PC_LOGIN", "COMM_OK", "SERIAL_NUM",
                    "SW_REV" });
            rows.Put("RDR_NUM", hasRdrNum ? old.FieldByName("RDR_NUM").AsInteger() : 0);
            rows.Put("RDR_IMG",
                old.FieldByName("RDR_TYPE").AsInteger() == kLpxReaderType ? kLpxReaderIcon : kReaderIcon);
            rows.Post();
            Busy(rows.Posted());
        }
    };
    Rebuild(rebuild);
}
