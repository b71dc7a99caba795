/*
 * Builds the field definitions of six old tables from short column lists, and keeps the name lists
 * that other code uses to read groups of columns. Each layout function writes its columns as
 * literal triples, or as runs that Columns makes from a name list. It joins them in table order
 * and passes the result to Layout, which turns every triple into a field definition through
 * FieldOfDbfKind. The name-list functions keep their lists in function-local statics, built on the
 * first call and returned by reference, so layouts and copies read the same names.
 */
#include "migration/OldLayouts.h"
#include "migration/DbfImport.h"

#include <QStringList>

namespace {

// One column of an old table as the layouts write it: its name, a one-letter kind passed unchanged
// to FieldOfDbfKind, and its width.
struct OldColumn {
    QString name;
    char type; // C N L D M
    int width;
};

// Keeps the input order, so a column's place in the list is its place in the table layout.
QList<ads::TAdsFieldDef> Layout(const QList<OldColumn>& columns)
{
    QList<ads::TAdsFieldDef> fields;
    for (const OldColumn& column : columns)
        fields << FieldOfDbfKind(column.name, column.type, column.width);
    return fields;
}

// Gives every name the same kind and width, for runs of alike columns.
QList<OldColumn> Columns(const QStringList& names, char type, int width)
{
    QList<OldColumn> columns;
    for (const QString& name : names)
        columns << OldColumn { name, type, width };
    return columns;
}

// Counts from first to last inclusive and puts the number, with no leading zeros, between stem and
// tail: Numbered("TZ", 2, 4, "_DATA") gives TZ2_DATA, TZ3_DATA, TZ4_DATA. A first greater than
// last gives an empty list.
QStringList Numbered(const QString& stem, int first, int last, const QString& tail = {})
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << stem + QString::number(i) + tail;
    return names;
}

} // namespace

const QStringList& TZoneMaskNames()
{
    // The order matters: OldTZoneLayout puts these sixteen masks first, in this order, ahead of
    // its other columns.
    static const QStringList names = { "SUN_AM", "SUN_PM", "MON_AM", "MON_PM", "TUES_AM", "TUES_PM", "WED_AM",
        "WED_PM", "THURS_AM", "THURS_PM", "FRI_AM", "FRI_PM", "SAT_AM", "SAT_PM", "HOL_AM", "HOL_PM" };
    return names;
}

const QStringList& RdrCfgScheduleMemoNames()
{
    // Fourteen numbered names, TZ2_DATA to TZ15_DATA, then DZ_DATA last, fifteen in all.
    static const QStringList names = Numbered("TZ", 2, 15, "_DATA") << "DZ_DATA";
    return names;
}

const QStringList& RdrCfgHolidayMemoNames()
{
    static const QStringList names = Numbered("HOLIDAYS", 1, 3);
    return names;
}

const QStringList& RdrCfgExtraFacilityCodeNames()
{
    // Six names from FAC_CODE4 to FAC_CODE9, then seven from FAC_COD10 to FAC_COD16, thirteen in
    // all; both stems give nine-character names.
    static const QStringList names = Numbered("FAC_CODE", 4, 9) + Numbered("FAC_COD", 10, 16);
    return names;
}

QList<ads::TAdsFieldDef> OldTZoneLayout()
{
    // The sixteen masks at width 8, plus ten more columns, make the 26 columns.
    return Layout(Columns(TZoneMaskNames(), 'N', 8)
        + QList<OldColumn> { { "STRT_UNR", 'L', 1 }, { "STRTDATE", 'D', 8 }, { "END_UNR", 'L', 1 },
            { "ENDDATE", 'D', 8 }, { "APB_MODE", 'N', 2 }, { "DZ_AUTO", 'L', 1 }, { "ST_OFFSET", 'N', 2 },
            { "ED_OFFSET", 'N', 2 }, { "LOCATION", 'C', 30 }, { "ZONE_NUM", 'N', 2 } });
}

QList<ads::TAdsFieldDef> OldHolidaysLayout()
{
    return Layout({ { "NUMBER", 'N', 3 }, { "DATE", 'D', 8 }, { "YEARLY", 'L', 1 }, { "DESCR", 'C', 80 },
        { "LOCATION", 'C', 30 } });
}

QList<ads::TAdsFieldDef> OldLocationsLayout()
{
    return Layout({ { "LOCATION", 'C', 30 }, { "ADDRESS", 'C', 30 }, { "CITY", 'C', 20 },
        { "ZIP_CODE", 'C', 5 }, { "COUNTRY", 'C', 20 }, { "PHONE", 'C', 30 }, { "MODEM_PHON", 'C', 30 },
        { "COM_PORT", 'N', 2 }, { "BAUDRATE", 'N', 6 }, { "LOCAL", 'L', 1 }, { "GATEWAY", 'L', 1 },
        { "AUTO_LOGIN", 'L', 1 }, { "PASSWORD", 'C', 20 }, { "CON_TYPE", 'N', 2 }, { "TCP_ADDR", 'C', 30 },
        { "TCP_PORT", 'C', 10 } });
}

QList<ads::TAdsFieldDef> OldCardUsLayout()
{
    // Twelve leading columns, then USER_1 to USER_6 at width 12, then USER_7 at width 50 and five
    // more columns: 24 in all.
    return Layout(QList<OldColumn> { { "TAGNUM", 'N', 10 }, { "PIN", 'L', 1 }, { "LASTNAME", 'C', 20 },
                      { "FIRSTNAME", 'C', 16 }, { "MI", 'C', 2 }, { "DEPT", 'C', 15 }, { "TITLE", 'C', 15 },
                      { "TEL_EXT", 'C', 5 }, { "EMPLOYE_NO", 'N', 10 }, { "PARKING_ID", 'C', 10 },
                      { "VEHICLE_1", 'C', 10 }, { "VEHICLE_2", 'C', 10 } }
        + Columns(Numbered("USER_", 1, 6), 'C', 12)
        + QList<OldColumn> { { "USER_7", 'C', 50 }, { "USERNUM", 'N', 10 }, { "USRGRP_ID", 'C', 20 },
            { "LOCATION", 'C', 30 }, { "U_PHOTO", 'M', 66 }, { "EMPLASCI", 'C', 20 } });
}

QList<ads::TAdsFieldDef> OldReadersLayout()
{
    return Layout({ { "NODE_ID", 'N', 3 }, { "READER_ID", 'C', 20 }, { "LOCATION", 'C', 30 },
        { "RDR_TYPE", 'N', 1 }, { "PC_LOGIN", 'L', 1 }, { "COMM_OK", 'L', 1 }, { "SERIAL_NUM", 'C', 10 },
        { "SW_REV", 'N', 6 }, { "RDR_NUM", 'N', 1 }, { "RDR_IMG", 'N', 3 } });
}

QList<ads::TAdsFieldDef> OldRdrCfgLayout()
{
    // The groups sum to 89 columns: 14 leading, 15 schedule memos, 14 TZn_DATES, 3 holiday memos,
    // 4, 3 input texts, 6, 3 plus 13 facility codes, then 14 output, Wiegand and log columns. The
    // reader configuration upgrade copies these groups by the same name lists.
    return Layout(QList<OldColumn> { { "NODE_ID", 'N', 3 }, { "NEED_CFG", 'L', 1 }, { "RESTORE", 'L', 1 },
                      { "READER_ID", 'C', 20 }, { "LOCATION", 'C', 30 }, { "RDR_TYPE", 'N', 1 },
                      { "TAPB_TIME", 'N', 2 }, { "RMT_IN_OUT", 'N', 1 }, { "RELAY_TIME", 'N', 2 },
                      { "BAUDRATE", 'N', 1 }, { "LIM_RNG_S", 'N', 6 }, { "LIM_RNG_E", 'N', 6 },
                      { "RAPB_FOR_T", 'N', 2 }, { "MENU_DSBLD", 'L', 1 } }
        + Columns(RdrCfgScheduleMemoNames(), 'M', 64) + Columns(Numbered("TZ", 2, 15, "_DATES"), 'N', 10)
        + Columns(RdrCfgHolidayMemoNames(), 'M', 66)
        + QList<OldColumn> { { "DYLGHTMODE", 'N', 1 }, { "NET_PASSWD", 'N', 6 }, { "RDR_PASSWD", 'C', 16 },
            { "INPUT_CFG", 'N', 6 } }
        + Columns(Numbered("INPUT", 1, 3, "_TXT"), 'C', 27)
        + QList<OldColumn> { { "DZ_MODE", 'L', 1 }, { "RAPB_MSTR", 'L', 1 }, { "TAPB_ENABL", 'N', 6 },
            { "TAPB_TYPE", 'N', 6 }, { "RAPB_ENABL", 'N', 6 }, { "RAPB_TYPE", 'N', 6 } }
        + Columns(Numbered("FAC_CODE", 1, 3), 'N', 6) + Columns(RdrCfgExtraFacilityCodeNames(), 'N', 6)
        + QList<OldColumn> { { "FAC_NUM", 'N', 2 }, { "OUTPUT_SEL", 'N', 3 }, { "OUTPUT_MOD", 'N', 2 },
            { "OUTRST_MOD", 'N', 2 }, { "OUTRLY_ACT", 'N', 2 }, { "OUTPUT_ELP", 'N', 7 },
            { "OUTPUT_TZ", 'N', 3 }, { "OUTPUT_TEX", 'N', 7 }, { "OUTPUT_CST", 'N', 7 },
            { "OUTPUT_CEN", 'N', 7 }, { "OUTPUT_ERR", 'N', 7 }, { "WGN_SIZE", 'N', 3 }, { "WGN_POS", 'N', 3 },
            { "TRN_LOG", 'M', 12 } });
}
