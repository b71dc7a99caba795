#pragma once
// The common old layout: the columns of the old tables as the last release with plain table files kept
// them, in column order. The conversions and copies read this layout; the old-layout upgrade brings
// tables of earlier releases to it. Numeric columns have no decimals.
#include "platform/ads/FieldDefs.h"

#include <QList>

QList<ads::TAdsFieldDef> OldTZoneLayout(); // TZONE, 26 columns
QList<ads::TAdsFieldDef> OldHolidaysLayout(); // HOLIDAYS, 5 columns
QList<ads::TAdsFieldDef> OldLocationsLayout(); // LOCATIONS, 16 columns
QList<ads::TAdsFieldDef> OldCardUsLayout(); // CARDUS2, 24 columns
QList<ads::TAdsFieldDef> OldReadersLayout(); // READERS, 10 columns
QList<ads::TAdsFieldDef> OldRdrCfgLayout(); // RDRCFG, 89 columns

// The sixteen half-hour masks of TZONE, Sunday morning first, the holiday masks last.
const QStringList& TZoneMaskNames();
// RDRCFG's memo groups: TZ2_DATA .. TZ15_DATA and DZ_DATA; HOLIDAYS1 .. HOLIDAYS3.
const QStringList& RdrCfgScheduleMemoNames();
const QStringList& RdrCfgHolidayMemoNames();
// RDRCFG's facility codes 4 to 16 (FAC_CODE4 .. FAC_CODE9, FAC_COD10 .. FAC_COD16).
const QStringList& RdrCfgExtraFacilityCodeNames();
