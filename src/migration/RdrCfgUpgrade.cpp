// The reader configuration backups of earlier releases: each release added a group of columns
// (outputs, Wiegand format, thirteen more facility codes with their count, output reset, transaction
// log). Columns of the old layout are copied, memo bytes of any length included; a group the old layout
// lacks gets fixed defaults.
#include "migration/NewTableRows.h"
#include "migration/OldLayoutUpgrade.h"
#include "migration/OldLayouts.h"

#include "platform/ads/Table.h"

namespace {

// A FAC_CODE1..FAC_CODE3 value equal to this is not counted when FAC_NUM has to be derived.
constexpr qint64 kNoFacilityCode = 65535;
// Matches the width 12 that OldRdrCfgLayout gives TRN_LOG.
constexpr int kTransactionLogBytes = 12;

} // namespace

// Each flag says whether the source table already has that column group; a false flag makes every
// row get that group's fixed defaults instead of a copy.
void TOldLayoutUpgrade::UpgradeRdrCfg(
    bool hasOutputs, bool hasWiegand, bool hasFacilityCodes, bool hasOutputReset)
{
    // The rebuild's target layout is the common old layout, so every row is filled column by
    // column to OldRdrCfgLayout.
    TRebuild rebuild { "RDRCFG", "RdrCfg1", "RdrCfgOld", OldRdrCfgLayout(), {}, {}, true };
    const QList<ads::TAdsFieldDef> layout = rebuild.layout;
    QStringList dates;
    // The same fourteen names TZ2_DATES to TZ15_DATES that OldRdrCfgLayout numbers; these exist in
    // every release handled here and are always copied.
    for (int zone = 2; zone <= 15; ++zone)
        dates << QString("TZ%1_DATES").arg(zone);
    const QStringList outputs
        = { "OUTPUT_SEL", "OUTPUT_MOD", "OUTPUT_TZ", "OUTPUT_TEX", "OUTPUT_CST", "OUTPUT_CEN", "OUTPUT_ERR" };
    // Paired by index with outputs, so both lists must keep seven entries in the same order.
    const QList<int> outputDefaults = { 0, 0, 0, 0, 1, 1, 16382 };
    const QStringList outputReset = { "OUTRST_MOD", "OUTRLY_ACT", "OUTPUT_ELP" };

    rebuild.fill = [&](ads::TAdsTable& old, TNewTableRows& rows) {
        // One new row is appended for every old row, so the rebuilt table keeps the old row count
        // and order.
        for (old.First(); !old.Eof(); old.Next()) {
            rows.AppendBlank();
            CopyColumns(old, rows, layout,
                { "NODE_ID", "NEED_CFG", "RESTORE", "READER_ID", "LOCATION", "RDR_TYPE", "TAPB_TIME",
                    "RMT_IN_OUT", "RELAY_TIME", "BAUDRATE", "LIM_RNG_S", "LIM_RNG_E", "RAPB_FOR_T",
                    "MENU_DSBLD" });
            CopyColumns(old, rows, layout, RdrCfgScheduleMemoNames());
            CopyColumns(old, rows, layout, dates);
            CopyColumns(old, rows, layout, RdrCfgHolidayMemoNames());
            CopyColumns(old, rows, layout,
                { "DYLGHTMODE", "NET_PASSWD", "RDR_PASSWD", "INPUT_CFG", "INPUT1_TXT", "INPUT2_TXT",
                    "INPUT3_TXT", "DZ_MODE", "RAPB_MSTR", "TAPB_ENABL", "TAPB_TYPE", "RAPB_ENABL",
                    "RAPB_TYPE" });
            // The first three facility codes are copied from every release. Their count is kept in
            // case FAC_NUM must be derived: values 12, 65535 and 40 give codesInUse 2.
            int codesInUse = 0;
            for (const char* code : { "FAC_CODE1", "FAC_CODE2", "FAC_CODE3" }) {
                const qint64 value = old.FieldByName(code).AsInteger();
                rows.Put(code, value);
                if (value != kNoFacilityCode)
                    ++codesInUse;
            }
            if (hasOutputs) {
                CopyColumns(old, rows, layout, outputs);
            } else {
                for (int i = 0; i < outputs.size(); ++i)
                    rows.Put(outputs[i], outputDefaults[i]);
            }
            if (hasWiegand) {
                CopyColumns(old, rows, layout, { "WGN_SIZE", "WGN_POS" });
            } else {
                rows.Put("WGN_SIZE", 0);
                rows.Put("WGN_POS", 0);
            }
            if (hasFacilityCodes) {
                // A copy of the shared static list, so appending FAC_NUM leaves the list that the
                // layouts read unchanged.
                CopyColumns(old, rows, layout, QStringList(RdrCfgExtraFacilityCodeNames()) << "FAC_NUM");
            } else {
                for (const QString& code : RdrCfgExtraFacilityCodeNames())
                    rows.Put(code, 0);
                // Old tables without the thirteen extra codes get FAC_NUM from the first three
                // codes alone.
                rows.Put("FAC_NUM", codesInUse);
            }
            if (hasOutputReset) {
                CopyColumns(old, rows, layout, outputReset);
            } else {
                for (const QString& column : outputReset)
                    rows.Put(column, 0);
            }
            // The transaction log is never copied; each row starts with twelve zero bytes, even
            // when the old table had the column.
            rows.Put("TRN_LOG", QByteArray(kTransactionLogBytes, '\0'));
            rows.Post();
            // Passes the number of rows posted so far after each row.
            Busy(rows.Posted());
        }
    };
    Rebuild(rebuild);
}
