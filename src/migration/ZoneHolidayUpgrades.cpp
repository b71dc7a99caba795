// The time-zone and holiday tables of early releases belong to the whole installation: every location
// receives its own copy of all time zones and all holidays.
#include "migration/NewTableRows.h"
#include "migration/OldLayoutUpgrade.h"
#include "migration/OldLayouts.h"

#include "platform/ads/Table.h"

namespace {

// Each location receives exactly this many rows: old rows after the seventeenth are not copied.
constexpr int kZones = 17; // zones 0 to 16

} // namespace

void TOldLayoutUpgrade::UpgradeTZone()
{
    // Set inside the fill callback and read once Rebuild returns, which is why the callback
    // captures by reference.
    bool noLocations = false;
    TRebuild rebuild { "TZONE", "TZONE1", "TZONEOld", OldTZoneLayout(), {}, {}, false };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    const QStringList copied = QStringList(TZoneMaskNames()) << "APB_MODE"
                                                             << "STRT_UNR"
                                                             << "STRTDATE"
                                                             << "END_UNR"
                                                             << "ENDDATE"
                                                             << "DZ_AUTO";
    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        // The locations are read when the fill runs, not when the rebuild is set up.
        const QStringList locations = LocationNames();
        noLocations = locations.isEmpty();
        for (const QString& location : locations) {
            // Rewound for every location, so each location's copy starts at the first old zone.
            old.First();
            for (int zone = 0; zone < kZones; ++zone) {
                rows.AppendBlank();
                // A shorter old table leaves the later zones blank.
                if (!old.Eof())
                    CopyColumns(old, rows, layout, copied);
                rows.Put("ST_OFFSET", 0);
                rows.Put("ED_OFFSET", 0);
                rows.Put("LOCATION", location);
                rows.Put("ZONE_NUM", zone);
                rows.Post();
                Busy(rows.Posted());
                // Once the old rows run out, the rest of the zones keep only the offsets, location
                // and zone number. For example, 3 locations and 10 old rows give 51 rows, of which
                // 21 have no copied columns.
                if (!old.Eof())
                    old.Next();
            }
        }
    };
    // A failure is added only when the rebuild succeeded but found no location to give the zones
    // to.
    if (Rebuild(rebuild) && noLocations)
        Fail("TZONE.dbf", "no location to give the time zones to: they are kept in TZONEOld");
}

void TOldLayoutUpgrade::UpgradeHolidays(bool hasNumber)
{
    bool noLocations = false;
    TRebuild rebuild { "HOLIDAYS", "Holidays1", "HolidaysOld", OldHolidaysLayout(), {}, {}, false };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        const QStringList locations = LocationNames();
        noLocations = locations.isEmpty();
        for (const QString& location : locations) {
            // Every location receives every old holiday: 2 locations and 5 holidays give 10 rows.
            for (old.First(); !old.Eof(); old.Next()) {
                rows.AppendBlank();
                CopyColumns(old, rows, layout, { "DATE", "YEARLY", "DESCR" });
                // Without a NUMBER column a holiday is numbered by its physical row in the old file.
                rows.Put("NUMBER", hasNumber ? old.FieldByName("NUMBER").AsInteger() : old.RecNo());
                rows.Put("LOCATION", location);
                rows.Post();
                Busy(rows.Posted());
            }
        }
    };
    // As with the time zones, a failure is added only when the rebuild succeeded with no location.
    if (Rebuild(rebuild) && noLocations)
        Fail("HOLIDAYS.dbf", "no location to give the holidays to: they are kept in HolidaysOld");
}
