#pragma once
// The table and index definitions of the program's database: every table the dictionary creates
// when it is first opened. The site, reader and connection tables are in SchemaSiteTables.cpp; the
// card-holder, transaction and service tables in SchemaCardTables.cpp.
//
// Widths the layout leaves open are the same everywhere:
//   a small whole number (node address, group number, time zone, privilege, icon) is Numeric 5,0,
//   which holds every byte and 16-bit value the panels use;
//   a number (card number, firmware version x 100, facility code, panel setting) is Numeric 10,0,
//   the width of the other card-number and time-stamp fields.
#include "platform/ads/FieldDefs.h"

#include <optional>

namespace ads {
class TAdsDictionary;
}

// VideoCom's SRVR_PASS holds the recorder password enciphered (at most 50 characters of clear text).
inline constexpr int CameraPasswordWidth = 254;

QList<ads::TAdsTableDef> SiteTableDefinitions();
QList<ads::TAdsTableDef> CardTableDefinitions();
// Both lists, site tables first.
QList<ads::TAdsTableDef> TalvexTableDefinitions();
// The definition of one table by its name (case-blind, with or without extension).
std::optional<ads::TAdsTableDef> TalvexTableDefinition(const QString& tableName);

// Stores the program's definition of every table in the dictionary (replacing older definitions of
// the same tables). Needs the administrator connection.
void DefineTalvexTables(ads::TAdsDictionary& dictionary);
