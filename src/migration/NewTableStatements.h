#pragma once
// The five tables the conversion of an old installation creates in the destination, each by its one
// statement (the layout of version 5: no index, no later columns; the program's start-up upgrade adds
// what later versions need).
#include <QString>

namespace ads {
class TAdsConnection;
}

// The statements as they are run.
extern const char* const kCreateTransTable;
extern const char* const kCreateTZoneTable;
extern const char* const kCreateLocationsTable;
extern const char* const kCreateHolidaysTable;
extern const char* const kCreateCardUsTable;

// Run one statement on the destination; raise ads::EAdsDatabaseError when it fails (a table of that
// name exists already, the database refuses).
void CreateTransTable(ads::TAdsConnection& destConnection);
void CreateTZoneTable(ads::TAdsConnection& destConnection);
void CreateLocationsTable(ads::TAdsConnection& destConnection);
void CreateHolidaysTable(ads::TAdsConnection& destConnection);
void CreateCardUsTable(ads::TAdsConnection& destConnection);
