#pragma once
// The rows a new database starts with: the five operator groups with their rights, the first
// location with its connection group, its IN and OUT reader groups, its "Void Users" and "Master Users"
// access groups and its 17 default time zones, and the first badge template. Names come from the
// string table in the operator's language.
#include <QDateTime>
#include <QString>

namespace ads {
class TAdsConnection;
class TAdsTable;
} // namespace ads

// Appends the five default operator groups (Administrators, Supervisors, Card Issuer, Receptionists,
// Guards) to OPGRPPRIV.
void AppendDefaultOperatorGroups(ads::TAdsConnection& connection);
// The first location ("This Location") in LOCATIONS.
void AppendDefaultLocation(ads::TAdsConnection& connection);
// A new location's LOCATIONS row with its defaults.
void AppendDefaultLocation(ads::TAdsConnection& connection, const QString& location);
// Its connection group "Connection1" and the reader groups "IN Readers" and "OUT Readers" in GROUPS.
void AppendDefaultGroups(ads::TAdsConnection& connection);
void AppendDefaultGroups(ads::TAdsConnection& connection, const QString& location);
// "Void Users" (time zone 0) and "Master Users" (time zone 1) in USRGROUPS.
void AppendDefaultAccessGroups(ads::TAdsConnection& connection);
void AppendDefaultAccessGroups(ads::TAdsConnection& connection, const QString& location);
// A connection group with the defaults of a new one (serial port 1 at 38400 baud, gateway, TCP/IP
// "000.000.000.000" port "10001") in GROUPS.
void AppendConnectionGroup(ads::TAdsConnection& connection, const QString& group, const QString& location);
// The name of a new location's first connection group: "Connection1" in the operator's language.
QString FirstConnectionGroupName();
// The default badge template, named string 4587, appended to the open badge table.
void AppendDefaultBadgeTemplate(ads::TAdsTable& badges);
// Appends the 17 default time zones (0 to 16) of location to TZONE.
void CreateDefaultTimeZones(ads::TAdsConnection& connection, const QString& location);

// The default network password of a new location: the setting "Config"/"DefaultLocationPassword",
// by default the panels' factory password.
QString DefaultLocationPassword();
// A location password as LOCATIONS.PASSWORD stores it (scrambled), and back: a stored value read from
// the table gives the password exactly, a trailing blank of the scramble included.
QString ScrambledLocationPassword(const QString& password);
QString LocationPasswordOf(const QString& stored);
// A moment in the packed 32-bit file-date form of LOCATIONS.SIGNATURE1.
qint64 PackedFileDate(const QDateTime& moment);
