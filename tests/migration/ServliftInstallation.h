/*
 * Builds the folder of an early installation and the contents the conversion must produce from it.
 * Write resets the object and then writes each table, recording in members the columns and rows it
 * wrote, so Expected is only meaningful after Write. Locations, zones, holidays, card holders and
 * transactions are written in old layouts, and their expected tables append the columns the
 * conversion adds. READERS, RdrCfg and four tables in today's layout are kept in copies_ and
 * expected unchanged. Save adds a deleted copy of the first row after the last row of each table.
 */
#pragma once
// An installation of an early release written as DBF and FPT files, with layouts of several
// generations: global time zones and holidays, locations without password or connection columns,
// card holders in a DOS code page without the employee number as text (photos as JPEG, bitmap and
// none, a holder without a user number), transactions of every type, and the other tables in the
// common old layout or today's. Every table has a deleted row.
//
// Expected() is the conversion of these rows written out here, column by column: what the destination
// must hold, in the columns the conversion writes.
#include "migration/OldInstallation.h"
#include "migration/OldLayouts.h"

#include "data/DefaultRows.h"
#include "texts/LangStrings.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// A small picture compressed as JPEG.
inline QByteArray JpegPicture(int shade)
{
    // The default libjpeg error manager, an in-memory destination, and an 8 × 8 one-channel grey
    // picture.
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char line[8];
    // Every scanline is the same ramp. For shade 40 the values run 40, 48, … 96.
    for (int x = 0; x < 8; ++x)
        line[x] = static_cast<unsigned char>(shade + x * 8);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = line;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The encoded bytes are copied before the buffer that jpeg_mem_dest allocated is freed.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), int(size));
    free(buffer);
    return bytes;
}

// One destination table: its name, the columns the conversion writes in order, and the rows as
// lists in that order.
struct ExpectedTable {
    QString table; // as the program names it
    QList<DbfColumn> columns; // the columns the conversion writes
    QList<QVariantList> rows;
};

class ServliftInstallation {
public:
    static constexpr const char* kDefaultPassword = "24680";
    // Parallel lists indexed by location row: the names written into LOCATION and the LOCAL flags.
    // ExpectedLocations derives CON_TYPE from the flags.
    QStringList locations = { "North", "Süd" };
    QList<bool> localLocations = { true, false };

    QByteArray jpeg = JpegPicture(40);
    // A photo that differs from `jpeg`. ExpectedCardHolders replaces every photo other than `jpeg`
    // with "0".
    QByteArray bitmap = QByteArray("BM\x36\x00\x00\x00\x00\x00", 8) + QByteArray(40, '\x11');

    // Writes every table into folder.
    void Write(const QString& folder)
    {
        *this = ServliftInstallation();
        // The reset above clears the columns, rows and copies_ of an earlier Write, since the
        // Write* methods append to them.
        folder_ = folder;
        WriteLocations();
        WriteZones();
        WriteHolidays();
        WriteCardHolders();
        WriteTransactions();
        // Written in the common old layout and recorded in copies_, so their expected content is
        // exactly what was written.
        WriteCommon("READERS", OldReadersLayout());
        WriteCommon("RdrCfg", OldRdrCfgLayout());
        for (const char* name : { "GROUPS", "grp_rdr", "usrGroups", "usrGrpRdr" })
            WriteToday(name);
    }

    // The eleven tables as the destination must hold them, texts in the wizard's language.
    QList<ExpectedTable> Expected() const
    {
        QList<ExpectedTable> tables;
        // Five converted tables, then the six copies in writing order, for eleven tables in all.
        tables << ExpectedLocations() << ExpectedZones() << ExpectedHolidays() << ExpectedCardHolders()
               << ExpectedTransactions();
        for (const OldTable& copied : copies_)
            tables << ExpectedTable { copied.file, copied.columns, copied.rows };
        return tables;
    }

    QString Folder() const { return folder_; }

private:
    // Column helpers with the widths used for each DBF type; memo columns are 10 wide.
    static DbfColumn C(const char* name, int width) { return { name, 'C', width }; }
    static DbfColumn N(const char* name, int width) { return { name, 'N', width }; }
    static DbfColumn L(const char* name) { return { name, 'L', 1 }; }
    static DbfColumn D(const char* name) { return { name, 'D', 8 }; }
    static DbfColumn M(const char* name) { return { name, 'M', 10 }; }

    // Writes rows with a deleted copy of the first one after it.
    void Save(const QString& base, const QList<DbfColumn>& columns, const QList<QVariantList>& rows,
        quint8 languageByte = 0x03)
    {
        // The language byte goes into the DBF header. Card holders pass their own value, and every
        // other table uses the default.
        DbfWriter writer(columns, languageByte);
        for (int r = 0; r < rows.size(); ++r) {
            // The deleted copy of row 0 follows the last live row. An empty row list writes no
            // rows.
            writer.Row(rows[r]);
            if (r == rows.size() - 1)
                writer.Row(rows[0], true);
        }
        writer.Save(folder_, base, ".dbf", ".fpt");
    }

    void WriteLocations()
    {
        locationColumns_ = { C("LOCATION", 30), C("ADDRESS", 30), C("CITY", 20), C("ZIP_CODE", 5),
            C("COUNTRY", 20), C("PHONE", 30), C("MODEM_PHON", 30), N("COM_PORT", 2), N("BAUDRATE", 6),
            L("LOCAL"), L("GATEWAY"), L("AUTO_LOGIN") };
        for (int r = 0; r < locations.size(); ++r) {
            QVariantList row;
            for (int i = 0; i < locationColumns_.size(); ++i)
                row << OldValue(locationColumns_[i], r, i);
            // Indexes 0 and 9 are LOCATION and LOCAL in the column list above.
            row[0] = locations[r];
            row[9] = localLocations[r];
            locationRows_ << row;
        }
        Save("LOCATIONS", locationColumns_, locationRows_);
    }

    void WriteZones()
    {
        // The zone masks and the other columns with no LOCATION or ZONE_NUM: one global list of 17
        // zones.
        for (const QString& mask : TZoneMaskNames())
            zoneColumns_ << DbfColumn { mask, 'N', 8 };
        zoneColumns_ << L("STRT_UNR") << D("STRTDATE") << L("END_UNR") << D("ENDDATE") << N("APB_MODE", 2)
                     << L("DZ_AUTO");
        for (int r = 0; r < 17; ++r) {
            QVariantList row;
            for (int i = 0; i < zoneColumns_.size(); ++i)
                row << OldValue(zoneColumns_[i], r, i);
            zoneRows_ << row;
        }
        Save("TZONE", zoneColumns_, zoneRows_);
    }

    void WriteHolidays()
    {
        holidayColumns_ = { N("NUMBER", 3), D("DATE"), L("YEARLY"), C("DESCR", 80) };
        // NUMBER runs 10 to 12, row 1 has a blank date and only row 0 is yearly.
        for (int r = 0; r < 3; ++r)
            holidayRows_ << QVariantList { 10 + r, r == 1 ? QVariant() : QVariant(QDate(2024, 12, 24 + r)),
                r == 0, QString("Feiertag %1 ä").arg(r) };
        Save("HOLIDAYS", holidayColumns_, holidayRows_);
    }

    void WriteCardHolders()
    {
        // The old card layout without EMPLASCI, which the conversion must add.
        for (const ads::TAdsFieldDef& field : OldCardUsLayout())
            if (field.name != "EMPLASCI")
                cardColumns_ << OldColumn(field);
        // Four holders: a JPEG photo, none, the bitmap, none. Holder 1 has user number 0 and
        // employee number 3, and holder 2 has employee number 0.
        const QList<QByteArray> photos = { jpeg, QByteArray(), bitmap, QByteArray() };
        const QList<int> userNumbers = { 5, 0, 7, 9 };
        const QList<int> employees = { 120, 3, 0, 4711 };
        for (int r = 0; r < photos.size(); ++r) {
            QVariantList row;
            for (int i = 0; i < cardColumns_.size(); ++i) {
                const QString name = cardColumns_[i].name;
                QVariant value = OldValue(cardColumns_[i], r, i);
                if (name == "USERNUM")
                    value = userNumbers[r];
                else if (name == "EMPLOYE_NO")
                    value = employees[r];
                else if (name == "U_PHOTO")
                    value = photos[r];
                else if (cardColumns_[i].type == 'C')
                    value = value.toString().replace(QString::fromUtf8("é"), "e");
                row << value;
            }
            cardRows_ << row;
        }
        // Accented names in code page 850, as an old program under DOS kept them.
        const int last = Index(cardColumns_, "LASTNAME");
        const int first = Index(cardColumns_, "FIRSTNAME");
        cardRows_[0][last] = Raw("M\x81ller");
        cardRows_[0][first] = Raw("Jos\x82");
        cardRows_[2][last] = Raw("\x8E\x62y");
        Save("CARDUS2", cardColumns_, cardRows_, 0x02);
        cardRows_[0][last] = QString::fromUtf8("Müller");
        cardRows_[0][first] = QString::fromUtf8("José");
        cardRows_[2][last] = QString::fromUtf8("Äby");
    }

    void WriteTransactions()
    {
        transColumns_ = { N("NODE_ID", 3), C("READER_ID", 20), C("LOCATION", 30), N("HOUR", 2),
            N("MINUTE", 2), D("TRANSDATE"), N("TRANS_TYPE", 2), N("USER_ID", 6), C("LASTNAME", 20),
            C("FIRSTNAME", 20), N("TRANS_CAT", 1) };
        // Every type of event, and two without a text.
        for (int type = 0; type < 90; ++type)
            transRows_ << QVariantList { type % 7 + 1, QString("Door %1").arg(type % 5), locations[type % 2],
                type % 24, type % 60, type == 3 ? QVariant() : QVariant(QDate(2020, 2, 1).addDays(type)),
                type, type % 3 == 0 ? 0 : 1000 + type, type % 3 == 0 ? QString() : QString("Lee%1").arg(type),
                QString("Ann%1").arg(type), type % 4 };
        Save("QVTRANS", transColumns_, transRows_);
    }

    void WriteCommon(const QString& base, const QList<ads::TAdsFieldDef>& layout)
    {
        // The file name is upper-cased with ".DBF" to match the names of the expected converted
        // tables.
        OldTable table { base.toUpper() + ".DBF", {}, {} };
        for (const ads::TAdsFieldDef& field : layout)
            table.columns << OldColumn(field);
        for (int r = 0; r < 3; ++r) {
            QVariantList row;
            for (int i = 0; i < table.columns.size(); ++i)
                row << OldValue(table.columns[i], r, i);
            table.rows << row;
        }
        if (base == "READERS")
            for (QVariantList& row : table.rows)
                row[Index(table.columns, "PC_LOGIN")] = false;
        Save(base, table.columns, table.rows);
        copies_ << table;
    }

    void WriteToday(const QString& base)
    {
        OldTable table { base.toUpper() + ".DBF", {}, {} };
        const ads::TAdsTableDef definition = *TalvexTableDefinition(base);
        for (const ads::TAdsFieldDef& field : definition.fields)
            table.columns << OldColumn(field);
        for (int r = 0; r < 3; ++r) {
            QVariantList row;
            for (int i = 0; i < table.columns.size(); ++i)
                row << OldValue(table.columns[i], r, i);
            table.rows << row;
        }
        Save(base, table.columns, table.rows);
        copies_ << table;
    }

    // Position of the column with that exact name, or -1 when there is none.
    static int Index(const QList<DbfColumn>& columns, const QString& name)
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return i;
        return -1;
    }

    // A language string with trailing control characters removed; unlike the test's Status, it
    // does not trim spaces.
    static QString Text(int id) { return TrimTrailingControls(LoadLangString(id)); }

    ExpectedTable ExpectedLocations() const
    {
        ExpectedTable t { "LOCATIONS.DBF", locationColumns_, {} };
        // The seven columns the conversion appends. Every row gets the scrambled default password,
        // CON_TYPE 0 if local and 1 otherwise, fixed address and port, CONNECTED false, empty
        // CONNECT_BY and TIME_SYNC true.
        t.columns << C("PASSWORD", 20) << N("CON_TYPE", 2) << C("TCP_ADDR", 30) << C("TCP_PORT", 10)
                  << L("CONNECTED") << C("CONNECT_BY", 30) << L("TIME_SYNC");
        for (int r = 0; r < locationRows_.size(); ++r)
            t.rows << (QVariantList(locationRows_[r]) << ScrambledLocationPassword(kDefaultPassword)
                                                      << (localLocations[r] ? 0 : 1) << "000.000.000.000"
                                                      << "10001" << false << "" << true);
        return t;
    }

    ExpectedTable ExpectedZones() const
    {
        ExpectedTable t { "TZONE.DBF", zoneColumns_, {} };
        t.columns << N("ST_OFFSET", 2) << N("ED_OFFSET", 2) << C("LOCATION", 30) << N("ZONE_NUM", 2)
                  << C("ZONE_NAME", 40);
        for (const QString& location : locations)
            for (int zone = 0; zone < 17; ++zone) {
                // Zones 0, 1 and 16 are named by language strings, and every other zone by its
                // number as text.
                const QString name = zone == 0 ? Text(4118)
                    : zone == 1                ? Text(4124)
                    : zone == 16               ? Text(4125)
                                               : QString::number(zone);
                // Each location gets all 17 zones, location by location: 2 × 17 = 34 rows.
                t.rows << (QVariantList(zoneRows_[zone]) << 0 << 0 << location << zone << name);
            }
        return t;
    }

    ExpectedTable ExpectedHolidays() const
    {
        ExpectedTable t { "HOLIDAYS.DBF", holidayColumns_, {} };
        t.columns << C("LOCATION", 30);
        // Every holiday is copied to each location with its NUMBER kept: 2 × 3 = 6 rows.
        for (const QString& location : locations)
            for (const QVariantList& row : holidayRows_)
                t.rows << (QVariantList(row) << location);
        return t;
    }

    ExpectedTable ExpectedCardHolders() const
    {
        ExpectedTable t { "CARDUS2.DBF", cardColumns_, {} };
        t.columns << C("EMPLASCI", 20);
        const int photo = Index(cardColumns_, "U_PHOTO");
        const int employee = Index(cardColumns_, "EMPLOYE_NO");
        for (QVariantList row : cardRows_) {
            // Holder 1 is skipped, leaving holders 0, 2 and 3.
            if (row[Index(cardColumns_, "USERNUM")].toInt() == 0)
                continue; // a card holder without a user number is not converted
            // Holder 0 keeps its JPEG. The bitmap of holder 2 and the empty photo of holder 3 both
            // become "0".
            if (row[photo].toByteArray() != jpeg)
                row[photo] = QByteArray("0");
            const int number = row[employee].toInt();
            // EMPLASCI for holders 0, 2 and 3 is "120", empty and "4711".
            row << (number == 0 ? QString() : QString::number(number));
            t.rows << row;
        }
        return t;
    }

    ExpectedTable ExpectedTransactions() const
    {
        ExpectedTable t { "QVTRANS.DBF", transColumns_, {} };
        t.columns << C("STR_TRANS", 40) << C("USRGRP_ID", 20);
        for (const QVariantList& row : transRows_)
            t.rows << (QVariantList(row) << Text(1000 + row[6].toInt()).left(40) << "");
        return t;
    }

    QString folder_;
    // Filled by the Write* methods and read by the Expected* methods.
    QList<DbfColumn> locationColumns_, zoneColumns_, holidayColumns_, cardColumns_, transColumns_;
    QList<QVariantList> locationRows_, zoneRows_, holidayRows_, cardRows_, transRows_;
    // The tables expected to come through unchanged, in writing order.
    QList<OldTable> copies_;
};
