/*
 * Writes the default rows of a new database: operator-group rights, a location with its scrambled
 * password, connection groups, access groups, a badge layout and a set of time zones. Each
 * function taking a connection opens its own table component on it, appends and posts its rows
 * without looking for existing ones, so a second call adds them again; the overloads without a
 * location use text 981 as the location name. The default location's DEF_LD_GRP and the first
 * connection group both take their name from FirstConnectionGroupName, tying the two rows
 * together. The password helpers keep scrambling reversible through a Char field that drops
 * trailing blanks.
 */
#include "data/DefaultRows.h"

#include "data/Conversions.h"
#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Registry.h"

#include <QByteArray>

namespace {

// One row per operator group; the five numbers go unchanged into TRANS_PRIV, USER_PRIV, EXP_PRIV,
// ADMIN_PRIV and MISC_PRIV.
struct OperatorGroupRights {
    const char* name;
    int trans, user, exp, admin, misc;
};

// Appended in this order by AppendDefaultOperatorGroups.
const OperatorGroupRights kOperatorGroups[] = {
    { "Administrators", 0, 0, 0, 0, 0 },
    { "Supervisors", 1, 0, 1, 1, 255 },
    { "Card Issuer", 1, 0, 255, 2, 255 },
    { "Receptionists", 255, 2, 2, 255, 255 },
    { "Guards", 2, 255, 2, 255, 255 },
};

// Day masks of one default time zone: SUN, MON to FRI, SAT, HOL, each as AM and PM.
struct ZoneMasks {
    // Written to ZONE_NUM and used to pick the zone's name; the masks are stored as they stand,
    // the week pair on each of MON to FRI.
    int zone;
    unsigned sunAm, sunPm, weekAm, weekPm, satAm, satPm, holAm, holPm;
};

// Seventeen rows, zones 0 to 16, one TZONE.DBF row each.
const ZoneMasks kZoneMasks[] = {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF },
    { 2, 0, 0, 0xFF, 0xFFE000, 0, 0, 0, 0 },
    { 3, 0, 0, 0xFF, 0xFFF000, 0, 0, 0, 0 },
    { 4, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0 },
    { 5, 0xFFF, 0xFFF000, 0, 0, 0xFFF, 0xFFF000, 0, 0 },
    { 6, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF },
    { 7, 0xFFF, 0xFFFFF0, 0xFFF, 0xFFFFF0, 0xFFF, 0xFFFFF0, 0, 0 },
    { 8, 0xFFF, 0xFFFFFF, 0xFFF, 0xFFFFFF, 0xFFF, 0xFFFFFF, 0, 0 },
    { 9, 0, 0, 0xFFF, 0xFFFFF0, 0, 0, 0, 0 },
    { 10, 0, 0, 0xFFF, 0xFFFFFF, 0, 0, 0, 0 },
    { 11, 0xFFF, 0xFFF000, 0, 0, 0xFFF, 0xFFF000, 0, 0 },
    { 12, 0xFFF, 0xFFF000, 0, 0, 0xFFF, 0xFFF000, 0, 0 },
    { 13, 0xFFF, 0xFFF000, 0, 0, 0xFFF, 0xFFF000, 0, 0 },
    { 14, 0xFFF, 0xFFF000, 0, 0, 0xFFF, 0xFFF000, 0, 0 },
    { 15, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 16, 0, 0, 0, 0, 0, 0, 0, 0 },
};

// Zones 0, 1 and 16 have names of their own; any other gets text 418, a blank and its number, so
// zone 5 is named text 418 + " 5".
QString ZoneName(int zone)
{
    switch (zone) {
    case 0:
        return LoadLangString(4118);
    case 1:
        return LoadLangString(4124);
    case 16:
        return LoadLangString(4125);
    default:
        return LoadLangString(418) + ' ' + QString::number(zone);
    }
}

// The fields every connection group starts with: not connected, COM port 1 at 38400 baud,
// placeholder TCP address and port, and GATEWAY and SEND_OK set.
void SetConnectionGroupDefaults(ads::TAdsTable& groups)
{
    groups.FieldByName("GRP_NODE").SetInteger(0);
    groups.FieldByName("CONNECTED").SetBool(false);
    groups.FieldByName("CON_TYPE").SetInteger(0);
    groups.FieldByName("COM_HANDEL").SetInteger(0);
    groups.FieldByName("COM_PORT").SetInteger(1);
    groups.FieldByName("BAUD_RATE").SetInteger(38400);
    groups.FieldByName("TCP_ADDR").SetString("000.000.000.000");
    groups.FieldByName("TCP_PORT").SetString("10001");
    groups.FieldByName("MODEM_PH").SetString({});
    groups.FieldByName("GATEWAY").SetBool(true);
    groups.FieldByName("GW_SN").SetString({});
    groups.FieldByName("GW_NAME").SetString({});
    groups.FieldByName("GW_TYPE").SetInteger(0);
    groups.FieldByName("SEND_OK").SetBool(true);
    groups.FieldByName("STATUS_MSG").SetString({});
}

} // namespace

QString FirstConnectionGroupName()
{
    // Text 4109 followed by 1; both the first connection group and the location's DEF_LD_GRP use
    // it, so they name the same group.
    return LoadLangString(4109) + '1';
}

QString DefaultLocationPassword()
{
    // Read from the registry's Config key, the literal default applying when no value is stored.
    return vcl::Registry::ReadString("Config", "DefaultLocationPassword", "90517");
}

namespace {

// Scrambled, a '<' at an even position or a '>' at an odd one becomes a blank, which a stored Char value
// loses at its end. Such a password is stored with this mark after it, a character no panel password
// holds (they are printable), which reading takes off again.
constexpr char TrailingBlankMark = 0x7F;

// The appended 0 gives ScramblePassword room for the terminator it writes at length; truncating
// drops it again, so the result has the input's length.
QByteArray Scrambled(QByteArray text)
{
    const int length = text.size();
    text.append('\0');
    ScramblePassword(text.data(), length);
    text.truncate(length);
    return text;
}

} // namespace

QString ScrambledLocationPassword(const QString& password)
{
    // toLatin1 turns characters outside Latin-1 into '?' before scrambling.
    QByteArray scrambled = Scrambled(password.toLatin1());
    // Only a result ending in a blank is redone: the mark is appended to the plain text, so that
    // blank is followed by the mark's scrambled byte.
    if (scrambled.endsWith(' '))
        scrambled = Scrambled(password.toLatin1() + TrailingBlankMark);
    return QString::fromLatin1(scrambled);
}

QString LocationPasswordOf(const QString& stored)
{
    // The scramble is its own inverse.
    QByteArray plain = Scrambled(stored.toLatin1().left(20));
    // Only the first 20 stored characters are unscrambled; anything from a 0 byte on is dropped.
    if (const int end = plain.indexOf('\0'); end >= 0)
        plain.truncate(end);
    // Removing the mark leaves the password as it was given, its last character included.
    if (plain.endsWith(TrailingBlankMark))
        plain.chop(1);
    return QString::fromLatin1(plain);
}

// The MS-DOS file date and time layout: year since 1980, month and day in the high 16 bits, hour,
// minute and halved seconds in the low 16, so 59 seconds store as 29.
qint64 PackedFileDate(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const qint64 date = (qint64(d.year() - 1980) << 9) | (d.month() << 5) | d.day();
    const qint64 time = (t.hour() << 11) | (t.minute() << 5) | (t.second() / 2);
    return (date << 16) | time;
}

void AppendDefaultOperatorGroups(ads::TAdsConnection& connection)
{
    ads::TAdsTable table(connection, "OPGRPPRIV.DBF");
    table.Open();
    for (const OperatorGroupRights& group : kOperatorGroups) {
        table.Append();
        table.FieldByName("OP_GRP").SetString(group.name);
        table.FieldByName("TRANS_PRIV").SetInteger(group.trans);
        table.FieldByName("USER_PRIV").SetInteger(group.user);
        table.FieldByName("EXP_PRIV").SetInteger(group.exp);
        table.FieldByName("ADMIN_PRIV").SetInteger(group.admin);
        table.FieldByName("MISC_PRIV").SetInteger(group.misc);
        table.Post();
    }
}

void AppendDefaultLocation(ads::TAdsConnection& connection)
{
    AppendDefaultLocation(connection, LoadLangString(981));
}

void AppendDefaultLocation(ads::TAdsConnection& connection, const QString& location)
{
    ads::TAdsTable table(connection, "LOCATIONS.DBF");
    table.Open();
    table.Append();
    table.FieldByName("LOCATION").SetString(location);
    // Stored scrambled; LocationPasswordOf gives the plain text back.
    table.FieldByName("PASSWORD").SetString(ScrambledLocationPassword(DefaultLocationPassword()));
    table.FieldByName("AUTO_LOGIN").SetBool(true);
    table.FieldByName("CONNECTED").SetBool(false);
    table.FieldByName("CONNECT_BY").SetString({});
    table.FieldByName("TIME_SYNC").SetBool(true);
    table.FieldByName("SENDCOK").SetString("F");
    table.FieldByName("DL_MODE").SetInteger(0);
    table.FieldByName("LD_ENBL").SetBool(false);
    table.FieldByName("LD_ACTIVE").SetBool(false);
    table.FieldByName("DEF_LD_MDE").SetInteger(0);
    table.FieldByName("DEF_LD_ORS").SetInteger(0);
    table.FieldByName("DEF_LD_ORE").SetInteger(0);
    table.FieldByName("DEF_LD_GRP").SetString(FirstConnectionGroupName());
    // The packed form of the current date and time.
    table.FieldByName("SIGNATURE1").SetInteger(PackedFileDate(vcl::Now()));
    table.Post();
}

void AppendDefaultGroups(ads::TAdsConnection& connection)
{
    AppendDefaultGroups(connection, LoadLangString(981));
}

void AppendConnectionGroup(ads::TAdsConnection& connection, const QString& group, const QString& location)
{
    ads::TAdsTable table(connection, "GROUPS.DBF");
    table.Open();
    table.Append();
    table.FieldByName("GROUP_ID").SetString(group);
    table.FieldByName("LOCATION").SetString(location);
    // The same defaults as the first group of AppendDefaultGroups.
    SetConnectionGroupDefaults(table);
    table.Post();
}

void AppendDefaultGroups(ads::TAdsConnection& connection, const QString& location)
{
    ads::TAdsTable table(connection, "GROUPS.DBF");
    table.Open();
    table.Append();
    table.FieldByName("GROUP_ID").SetString(FirstConnectionGroupName());
    table.FieldByName("LOCATION").SetString(location);
    SetConnectionGroupDefaults(table);
    table.Post();
    // Two further groups named by texts 130 and 131, with GRP_NODE 224 and 225; of the defaults
    // only their node is set.
    for (const auto& [id, node] : { std::pair { 130, 224 }, std::pair { 131, 225 } }) {
        table.Append();
        table.FieldByName("GROUP_ID").SetString(LoadLangString(id));
        table.FieldByName("LOCATION").SetString(location);
        table.FieldByName("GRP_NODE").SetInteger(node);
        table.Post();
    }
}

void AppendDefaultAccessGroups(ads::TAdsConnection& connection)
{
    AppendDefaultAccessGroups(connection, LoadLangString(981));
}

void AppendDefaultAccessGroups(ads::TAdsConnection& connection, const QString& location)
{
    ads::TAdsTable table(connection, "USRGROUPS.DBF");
    table.Open();
    // Text 128, the "Void Users" group that new card holders start in, gets zone 0; text 132 gets
    // zone 1.
    for (const auto& [id, zone] : { std::pair { 128, 0 }, std::pair { 132, 1 } }) {
        table.Append();
        table.FieldByName("GROUP_ID").SetString(LoadLangString(id));
        table.FieldByName("LOCATION").SetString(location);
        table.FieldByName("TIME_ZONE").SetInteger(zone);
        table.Post();
    }
}

// Appends to and posts on the caller's table, which must already be open.
void AppendDefaultBadgeTemplate(ads::TAdsTable& badges)
{
    auto set = [&badges](const QString& field, const QVariant& value) {
        badges.FieldByName(field).SetValue(value);
    };
    badges.Append();
    set("LAYOUT_NAME", LoadLangString(4587));
    set("TOP_ADJ", "0");
    set("LEFT_ADJ", "0");
    for (const char* field : { "SHOW_CARD", "SHOW_TITLE", "SHOW_DEPT", "SHOW_ENUM", "SHOW_LOGO" })
        set(field, true);
    set("SHOW_WALLP", false);
    set("BCK_COLOR", 16777215);
    set("GRAD_TYPE", 0);
    set("BADGE_TYPE", 0);
    set("NAME_FMT", 0);
    set("TEXT_ALIGN", 2);
    set("USE_PUNCH_HOLE", false);
    // Each part gets its own font, size, colour and style fields named by prefix; NAME gets size
    // 14, the others 12.
    for (const char* part : { "NAME", "CARD", "TITLE", "DEPT", "EMPLOY", "STATIC" }) {
        const QString name(part);
        set(name + "_FONT", "Arial");
        set(name + "_SIZE", name == "NAME" ? 14 : 12);
        set(name + "_COLOR", 0);
        set(name + "_STYLE", 1);
    }
    set("LOGO_TRANSP_COLOR", 16777215);
    set("USE_TRANSPARENT", true);
    set("USE_BARCODE", true);
    set("USE_MAGSTRIPE", false);
    set("BACK_TEXT_ALIGN", 2);
    set("BACK_FONT", "Arial");
    set("BACK_COLOR", 0);
    set("BACK_STYLE", 1);
    set("BACK_SIZE", 10);
    set("BCODE_TYPE", 4);
    set("BCODE_USE_FIELD", 5);
    set("USE_MAGST_BTM", false);
    set("USE_BACK_TEXT", true);
    badges.Post();
}

void CreateDefaultTimeZones(ads::TAdsConnection& connection, const QString& location)
{
    // Taken once, so every zone gets the same start and end date.
    const QDate today = vcl::Now().date();
    ads::TAdsTable table(connection, "TZONE.DBF");
    table.Open();
    for (const ZoneMasks& z : kZoneMasks) {
        table.Append();
        // Writes integers only; the unsigned masks widen to qint64 unchanged.
        auto set
            = [&table](const QString& field, qint64 value) { table.FieldByName(field).SetInteger(value); };
        set("SUN_AM", z.sunAm);
        set("SUN_PM", z.sunPm);
        for (const char* day : { "MON", "TUES", "WED", "THURS", "FRI" }) {
            set(QString(day) + "_AM", z.weekAm);
            set(QString(day) + "_PM", z.weekPm);
        }
        set("SAT_AM", z.satAm);
        set("SAT_PM", z.satPm);
        set("HOL_AM", z.holAm);
        set("HOL_PM", z.holPm);
        set("APB_MODE", 1);
        // Both date bounds are today's date, with STRT_UNR and END_UNR set beside them.
        table.FieldByName("STRT_UNR").SetBool(true);
        table.FieldByName("STRTDATE").SetDate(today);
        table.FieldByName("END_UNR").SetBool(true);
        table.FieldByName("ENDDATE").SetDate(today);
        table.FieldByName("DZ_AUTO").SetBool(false);
        set("ST_OFFSET", 0);
        set("ED_OFFSET", 0);
        table.FieldByName("LOCATION").SetString(location);
        set("ZONE_NUM", z.zone);
        table.FieldByName("ZONE_NAME").SetString(ZoneName(z.zone));
        table.Post();
    }
}
