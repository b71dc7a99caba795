/*
 * Converts an old installation's tables from the work database into the destination database, row
 * by row or as plain copies. Every conversion starts in Begin, which shows a status text, skips a
 * table missing from the work database and refuses one already in the destination; only then does
 * it create the new table. Three tables go through MigrateRows, where any row error becomes
 * ERowFailed and ends the run. Holidays and transactions run their own loops, which let
 * OnAskContinue skip or stop at a bad row. CopyTable instead replaces the destination table with
 * one of the same structure. failures_ and notes_ collect entries across all these calls for the
 * caller to read afterwards.
 */
#include "migration/ServliftConversions.h"

#include "migration/JpegCheck.h"
#include "migration/NewTableRows.h"
#include "migration/NewTableStatements.h"

#include "data/DefaultRows.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/dbf/DbfCipher.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QHash>

namespace {

// STR_TRANS texts are cut to this many characters by left(), so a longer wizard text never reaches
// the column whole.
constexpr int kStrTransWidth = 40;
// The three zone numbers that MigrateTZone names from wizard texts; every other zone is named by
// its number.
constexpr int kZoneDoorSchedule = 0;
constexpr int kZoneMaster = 1;
constexpr int kZoneVoid = 16;
// Written as a string into U_PHOTO when the old row has no readable JPEG picture.
constexpr const char* kNoPhoto = "0";

// Loads a wizard text and strips trailing control characters before it is shown or stored.
QString Text(int id)
{
    return TrimTrailingControls(LoadWizardString(id));
}

// Takes the exception text as UTF-8 for failure entries and messages.
QString Reason(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Names the failing row by the old table's record number: table HOLIDAYS at record 7 gives
// "HOLIDAYS.DBF, row 7".
QString RowName(const QString& table, const ads::TAdsTable& old)
{
    return QString("%1.DBF, row %2").arg(table).arg(old.RecNo());
}

// A date of the old row into a date column: no date stays empty.
void PutDate(ads::TAdsTable& dest, const char* name, const ads::TAdsField& old)
{
    const QDate date = old.AsDate();
    if (date.isValid())
        dest.FieldByName(name).SetDate(date);
    else
        dest.FieldByName(name).Clear();
}

// Copies same-named columns, so each name must exist in both the old and the new table.
void PutText(ads::TAdsTable& dest, ads::TAdsTable& old, const QStringList& names)
{
    for (const QString& name : names)
        dest.FieldByName(name).SetString(old.FieldByName(name).AsString());
}

void PutIntegers(ads::TAdsTable& dest, ads::TAdsTable& old, const QStringList& names)
{
    for (const QString& name : names)
        dest.FieldByName(name).SetInteger(old.FieldByName(name).AsInteger());
}

void PutLogicals(ads::TAdsTable& dest, ads::TAdsTable& old, const QStringList& names)
{
    for (const QString& name : names)
        dest.FieldByName(name).SetBool(old.FieldByName(name).AsBool());
}

// Cancels only a row that is still being inserted, so a failed row leaves nothing behind and the
// next Append starts clean; in any other state nothing is done.
void Discard(ads::TAdsTable& dest)
{
    if (dest.State() == ads::TAdsDataSetState::Insert)
        dest.Cancel();
}

} // namespace

TServliftConversions::TServliftConversions(ads::TAdsConnection& work, ads::TAdsConnection& destConnection)
    : work_(work)
    , dest_(destConnection)
{
}

void TServliftConversions::AddFailure(const QString& name, const QString& reason)
{
    failures_ << TMigrationFailure { name, reason };
}

// Does nothing without a handler, and then no text is loaded.
void TServliftConversions::Status(int textId)
{
    if (OnStatus)
        OnStatus(Text(textId));
}

void TServliftConversions::Part() const
{
    if (OnPart)
        OnPart();
}

bool TServliftConversions::Begin(int statusId, const QString& table, void (*create)(ads::TAdsConnection&))
{
    Status(statusId);
    // A table missing in the work database was counted by the upgrade pass.
    if (!ads::TableExists(work_, table + ".DBF"))
        return false;
    // An existing destination table is not overwritten. It is counted as a failure, and the
    // conversion of that table is skipped.
    if (ads::TableExists(dest_, table + ".DBF")) {
        AddFailure(table + ".DBF", "exists in the destination");
        return false;
    }
    // Runs only after both checks pass, so a skipped table never creates anything in the
    // destination.
    create(dest_);
    return true;
}

void TServliftConversions::RowFailed(
    const QString& table, const ads::TAdsTable& old, const std::exception& error)
{
    // Always throws, so a caller's loop never goes on after this call.
    throw ERowFailed(RowName(table, old) + ": " + Reason(error));
}

bool TServliftConversions::AskToContinue(const QString& question, const QString& table,
    const ads::TAdsTable& old, qint64 rowsLeft, const std::exception& error)
{
    // Without a handler the answer is to stop.
    const bool goOn = OnAskContinue ? OnAskContinue(question) : false;
    if (goOn)
        AddFailure(RowName(table, old), "skipped: " + Reason(error));
    else
        AddFailure(RowName(table, old),
            QString("not migrated with the %1 rows after it: %2").arg(rowsLeft - 1).arg(Reason(error)));
    return goOn;
}

void TServliftConversions::MigrateRows(int statusId, const QString& table,
    void (*create)(ads::TAdsConnection&),
    const std::function<void(ads::TAdsTable&, ads::TAdsTable&)>& copyRow)
{
    if (!Begin(statusId, table, create))
        return;
    ads::TAdsTable old(work_, table + ".DBF");
    old.Open();
    ads::TAdsTable dest(dest_, table + ".DBF");
    dest.Open();
    // The progress gets the old row count first, then one Part per row, including rows that
    // copyRow writes nothing for.
    if (OnProgressStart)
        OnProgressStart(old.RecordCount());
    for (old.First(); !old.Eof(); old.Next()) {
        try {
            copyRow(old, dest);
        } catch (const std::exception& error) {
            // The throw leaves MigrateRows at once, so OnProgressEnd is not called on a failed
            // row.
            RowFailed(table, old, error);
        }
        Part();
    }
    if (OnProgressEnd)
        OnProgressEnd();
}

void TServliftConversions::MigrateCardUs()
{
    MigrateRows(4503, "CARDUS2", CreateCardUsTable, [](ads::TAdsTable& old, ads::TAdsTable& dest) {
        const qint64 userNum = old.FieldByName("USERNUM").AsInteger();
        // Rows with USERNUM 0 are skipped without a failure entry.
        if (userNum != 0) {
            dest.Append();
            dest.FieldByName("USERNUM").SetInteger(userNum);
            PutIntegers(dest, old, { "TAGNUM", "EMPLOYE_NO" });
            PutLogicals(dest, old, { "PIN" });
            PutText(dest, old,
                { "LASTNAME", "FIRSTNAME", "MI", "DEPT", "TITLE", "TEL_EXT", "EMPLASCI", "PARKING_ID",
                    "VEHICLE_1", "VEHICLE_2", "USER_1", "USER_2", "USER_3", "USER_4", "USER_5", "USER_6",
                    "USER_7", "USRGRP_ID", "LOCATION" });
            QByteArray photo;
            // A separate guard for the memo, so a bad picture does not fail the whole row as the
            // outer row error would.
            try {
                photo = old.FieldByName("U_PHOTO").AsBlob();
            } catch (const std::exception&) {
                photo.clear(); // an unreadable memo is no picture
            }
            // Only a non-empty picture that passes the JPEG check is copied; anything else gets
            // kNoPhoto.
            if (!photo.isEmpty() && IsJpegPicture(photo))
                dest.FieldByName("U_PHOTO").SetBlob(photo);
            else
                dest.FieldByName("U_PHOTO").SetString(kNoPhoto);
            dest.Post();
        }
    });
}

void TServliftConversions::MigrateTZone()
{
    // Built once, before the walk, and captured by reference for every row.
    const QHash<int, QString> names
        = { { kZoneDoorSchedule, Text(4118) }, { kZoneMaster, Text(4124) }, { kZoneVoid, Text(4125) } };
    MigrateRows(4504, "TZONE", CreateTZoneTable, [&names](ads::TAdsTable& old, ads::TAdsTable& dest) {
        dest.Append();
        PutIntegers(dest, old,
            { "SUN_AM", "SUN_PM", "MON_AM", "MON_PM", "TUES_AM", "TUES_PM", "WED_AM", "WED_PM", "THURS_AM",
                "THURS_PM", "FRI_AM", "FRI_PM", "SAT_AM", "SAT_PM", "HOL_AM", "HOL_PM", "APB_MODE",
                "ST_OFFSET", "ED_OFFSET", "ZONE_NUM" });
        PutLogicals(dest, old, { "STRT_UNR", "END_UNR", "DZ_AUTO" });
        PutDate(dest, "STRTDATE", old.FieldByName("STRTDATE"));
        PutDate(dest, "ENDDATE", old.FieldByName("ENDDATE"));
        PutText(dest, old, { "LOCATION" });
        const int zone = int(old.FieldByName("ZONE_NUM").AsInteger());
        // Zone numbers without a named text fall back to the number: zone 5 gets "5".
        dest.FieldByName("ZONE_NAME").SetString(names.value(zone, QString::number(zone)));
        dest.Post();
    });
}

void TServliftConversions::MigrateHolidays()
{
    // Runs its own loop instead of MigrateRows, so a bad holiday can be skipped on the operator's
    // answer.
    if (!Begin(4509, "HOLIDAYS", CreateHolidaysTable))
        return;
    ads::TAdsTable old(work_, "HOLIDAYS.DBF");
    ads::TAdsTable dest(dest_, "HOLIDAYS.DBF");
    // Errors outside a row, such as a failed Open, are caught below. They end the table with a
    // message and a single failure entry, and OnProgressEnd still runs.
    try {
        old.Open();
        dest.Open();
        const qint64 total = old.RecordCount();
        if (OnProgressStart)
            OnProgressStart(total);
        qint64 row = 0;
        // row is the zero-based position of the current row, so total - row counts it together
        // with the rows after it.
        for (old.First(); !old.Eof(); old.Next(), ++row) {
            try {
                dest.Append();
                PutIntegers(dest, old, { "NUMBER" });
                PutDate(dest, "DATE", old.FieldByName("DATE"));
                PutText(dest, old, { "LOCATION", "DESCR" });
                PutLogicals(dest, old, { "YEARLY" });
                dest.Post();
            } catch (const std::exception& error) {
                // The half-filled row is cancelled before asking, so neither answer leaves an
                // insert pending.
                Discard(dest);
                // AskToContinue records the row either way; false stops the walk and keeps the
                // rows already posted.
                if (!AskToContinue("Bad holiday in source file.  Continue migrating holidays?", "HOLIDAYS",
                        old, total - row, error))
                    break;
            }
            Part();
        }
    } catch (const std::exception& error) {
        if (OnMessage)
            OnMessage("Error migrating holidays");
        AddFailure("HOLIDAYS.DBF", Reason(error));
    }
    if (OnProgressEnd)
        OnProgressEnd();
}

void TServliftConversions::MigrateLocations()
{
    // Captures this for passwordsFromUpgrade_ and notes_.
    MigrateRows(4505, "LOCATIONS", CreateLocationsTable, [this](ads::TAdsTable& old, ads::TAdsTable& dest) {
        dest.Append();
        PutText(dest, old,
            { "LOCATION", "ADDRESS", "CITY", "ZIP_CODE", "COUNTRY", "PHONE", "MODEM_PHON", "TCP_ADDR",
                "TCP_PORT" });
        PutIntegers(dest, old, { "COM_PORT", "BAUDRATE", "CON_TYPE" });
        PutLogicals(dest, old, { "GATEWAY", "AUTO_LOGIN", "LOCAL" });
        const QString stored = old.FieldByName("PASSWORD").AsString();
        QString plain;
        // Passwords the upgrade wrote are decrypted with the table key over their stored length
        // and scrambled again below.
        if (passwordsFromUpgrade_) {
            plain = dbf::Decrypt(stored, kLocationTableKey, int(stored.size()));
        } else if (!stored.isEmpty()) {
            // An old program's encryption cannot be undone: the panels' password must be entered.
            plain = DefaultLocationPassword();
            notes_ << QString("Location '%1': its network password could not be read and was set to the "
                              "default. Enter the password of its panels in the location's settings.")
                          .arg(old.FieldByName("LOCATION").AsString());
        }
        dest.FieldByName("PASSWORD").SetString(ScrambledLocationPassword(plain));
        // The new connection columns get the same fixed values for every location.
        dest.FieldByName("CONNECTED").SetBool(false);
        dest.FieldByName("CONNECT_BY").SetString(QString());
        dest.FieldByName("TIME_SYNC").SetBool(true);
        dest.Post();
    });
}

void TServliftConversions::MigrateTrans()
{
    if (!Begin(4506, "QVTRANS", CreateTransTable))
        return;
    // The event texts in the wizard's language; "" for a type without one.
    constexpr int kTypes = 100;
    // Texts are loaded once for event types 0 to 99; a type outside that range gets an empty
    // STR_TRANS.
    QStringList texts;
    for (int type = 0; type < kTypes; ++type)
        texts << Text(1000 + type).left(kStrTransWidth);
    ads::TAdsTable old(work_, "QVTRANS.DBF");
    ads::TAdsTable dest(dest_, "QVTRANS.DBF");
    try {
        old.Open();
        dest.Open();
        const qint64 total = old.RecordCount();
        if (OnProgressStart)
            OnProgressStart(total);
        // Field references are looked up once and reused for every row, instead of a lookup by
        // name per column per row.
        ads::TAdsField& oldNode = old.FieldByName("NODE_ID");
        ads::TAdsField& oldReader = old.FieldByName("READER_ID");
        ads::TAdsField& oldLocation = old.FieldByName("LOCATION");
        ads::TAdsField& oldHour = old.FieldByName("HOUR");
        ads::TAdsField& oldMinute = old.FieldByName("MINUTE");
        ads::TAdsField& oldDate = old.FieldByName("TRANSDATE");
        ads::TAdsField& oldType = old.FieldByName("TRANS_TYPE");
        ads::TAdsField& oldUser = old.FieldByName("USER_ID");
        ads::TAdsField& oldLast = old.FieldByName("LASTNAME");
        ads::TAdsField& oldFirst = old.FieldByName("FIRSTNAME");
        ads::TAdsField& oldCategory = old.FieldByName("TRANS_CAT");
        ads::TAdsField& node = dest.FieldByName("NODE_ID");
        ads::TAdsField& reader = dest.FieldByName("READER_ID");
        ads::TAdsField& location = dest.FieldByName("LOCATION");
        ads::TAdsField& hour = dest.FieldByName("HOUR");
        ads::TAdsField& minute = dest.FieldByName("MINUTE");
        ads::TAdsField& date = dest.FieldByName("TRANSDATE");
        ads::TAdsField& type = dest.FieldByName("TRANS_TYPE");
        ads::TAdsField& text = dest.FieldByName("STR_TRANS");
        ads::TAdsField& user = dest.FieldByName("USER_ID");
        ads::TAdsField& last = dest.FieldByName("LASTNAME");
        ads::TAdsField& first = dest.FieldByName("FIRSTNAME");
        ads::TAdsField& category = dest.FieldByName("TRANS_CAT");
        ads::TAdsField& group = dest.FieldByName("USRGRP_ID");
        // Zero-based position of the current row, so total - row counts it with the rows after it.
        qint64 row = 0;
        for (old.First(); !old.Eof(); old.Next(), ++row) {
            try {
                dest.Append();
                node.SetInteger(oldNode.AsInteger());
                reader.SetString(oldReader.AsString());
                location.SetString(oldLocation.AsString());
                hour.SetInteger(oldHour.AsInteger());
                minute.SetInteger(oldMinute.AsInteger());
                const QDate day = oldDate.AsDate();
                // An invalid old date leaves TRANSDATE unset on the freshly appended row.
                if (day.isValid())
                    date.SetDate(day);
                const qint64 eventType = oldType.AsInteger();
                type.SetInteger(eventType);
                text.SetString(eventType >= 0 && eventType < kTypes ? texts[int(eventType)] : QString());
                // Its own guard, so an unreadable card number leaves USER_ID empty instead of
                // failing the row; card 0 also stays empty.
                try {
                    const qint64 card = oldUser.AsInteger();
                    if (card != 0)
                        user.SetInteger(card);
                } catch (const std::exception&) {
                    user.Clear(); // a card number that does not fit stays empty
                }
                last.SetString(oldLast.AsString());
                first.SetString(oldFirst.AsString());
                category.SetInteger(oldCategory.AsInteger());
                group.SetString(QString());
                dest.Post();
            } catch (const std::exception& error) {
                Discard(dest);
                // A false answer stops the walk and keeps the rows already posted; AskToContinue
                // records the row either way.
                if (!AskToContinue("Bad transaction in source file.  Continue migrating transactions?",
                        "QVTRANS", old, total - row, error))
                    break;
            }
            Part();
        }
    } catch (const std::exception& error) {
        if (OnMessage)
            OnMessage("Error migrating transactions");
        AddFailure("QVTRANS.DBF", Reason(error));
    }
    if (OnProgressEnd)
        OnProgressEnd();
}

// Unlike the conversions, this does not go through Begin: the destination table is dropped and
// created again, and a row failure ends the run.
void TServliftConversions::CopyTable(int statusId, const QString& table)
{
    Status(statusId);
    // Unlike the conversion tables, the file name here is built with a lowercase .dbf extension.
    const QString file = table + ".dbf";
    if (!ads::TableExists(work_, file)) {
        if (OnMessage)
            OnMessage(Text(4507) + file + Text(511));
        AddFailure(file, "missing in the work folder");
        return;
    }
    // The destination gets exactly the work table's field list, so each old value fits its column
    // unchanged.
    const QList<ads::TAdsFieldDef> fields = ads::ReadStructure(work_, file).fields;
    ads::DropTableIfExists(dest_, file);
    ads::CreateTable(dest_, file, fields);
    ads::TAdsTable old(work_, file);
    old.Open();
    TNewTableRows rows(dest_, file, fields);
    // Indexed like fields, so values[i] is the old field for fields[i].
    QList<ads::TAdsField*> values;
    for (const ads::TAdsFieldDef& field : fields)
        values << &old.FieldByName(field.name);
    for (old.First(); !old.Eof(); old.Next()) {
        try {
            rows.AppendBlank();
            for (int i = 0; i < fields.size(); ++i)
                rows.Put(fields[i].name, values[i]->Value());
            rows.Post();
        } catch (const std::exception& error) {
            // The table name is upper-cased for the entry: "Readers" gives "READERS.DBF, row n".
            RowFailed(table.toUpper(), old, error);
        }
        // Plain copies report no progress total or parts, only OnBusy once per row.
        if (OnBusy)
            OnBusy();
    }
}
