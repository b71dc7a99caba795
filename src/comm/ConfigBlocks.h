#pragma once
// The configuration blocks of a reader as RDRCFG keeps them: the reports of a backup turned into the row's
// field values, and the row turned back into the data of each set message for the reader's model and
// firmware. The set messages' data starts at message byte 6; the set functions of the engine add the
// header, the flags byte and the CRC.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace configblocks {

using Bytes = std::vector<std::uint8_t>;
// The value of a field of the current RDRCFG row, by name.
using FieldReader = std::function<QVariant(const QString& field)>;

// The reader a block is for: its RDR_TYPE and its firmware revision x 100 (0 when unknown).
struct ReaderForm {
    int type = 0;
    int swRev = 0;
};

// Memo blocks the backup stores, and the lengths a restore accepts.
constexpr int HolidayPageBytes = 66;
constexpr int ZoneBytes = 64;
constexpr int TransLogBytes = 12;
constexpr int ReportPartsPerReader = 27;

// ---- Backup: the fields a report fills (reports as received, [0] destination ... [3] type) ----
// Each parser reads no byte beyond length; a report too short for its block gives no fields.
QVariantMap SettingsFields(const std::uint8_t* m, int length, int type);
QVariantMap InputConfigFields(const std::uint8_t* m, int length, int type);
QVariantMap OutputConfigFields(const std::uint8_t* m, int length, ReaderForm reader);
QVariantMap WiegandFields(const std::uint8_t* m, int length);
QVariantMap ApbFields(const std::uint8_t* m, int length);
QVariantMap HolidayFields(const std::uint8_t* m, int length, int page);
QVariantMap TimeZoneFields(const std::uint8_t* m, int length, int zone); // zone 0: the door schedule
QVariantMap TransLogFields(const std::uint8_t* m, int length);
QVariantMap InputPolarityFields(const std::uint8_t* m, int length);
QVariantMap BatteryFields(const std::uint8_t* m, int length);
QVariantMap FacFields(const std::uint8_t* m, int length, int type);
// The firmware revision x 100 a settings report carries.
int SettingsSwRev(const std::uint8_t* m, int length);

// ---- Restore: the data of each set message ----
Bytes ReaderIdBlock(const FieldReader& row); // 20 bytes
Bytes SettingsBlock(const FieldReader& row); // 10 bytes, flags 0
struct InputConfigBlock {
    bool extended = false;
    Bytes data; // 86 bytes, or 114 in the extended form
};
InputConfigBlock BuildInputConfig(const FieldReader& row, ReaderForm reader);

enum class OutputForm { Short, OneOutput, TwoOutputs };
struct OutputConfigBlock {
    OutputForm form = OutputForm::Short;
    Bytes data; // 10 bytes (short form), 12 per output otherwise
};
OutputConfigBlock BuildOutputConfig(const FieldReader& row, ReaderForm reader);

struct WiegandBlock {
    std::uint8_t size = 0;
    std::uint8_t position = 0;
};
WiegandBlock BuildWiegand(const FieldReader& row);

struct ApbBlock {
    std::uint8_t flags = 0;
    Bytes data; // 10 bytes
};
ApbBlock BuildApb(const FieldReader& row, ReaderForm reader);

struct HolidayBlock {
    int count = 0;
    Bytes data; // the count byte, DYLGHTMODE, then count x 3 holiday bytes
};
// None when the page's stored block is empty or 200 bytes or longer.
std::optional<HolidayBlock> BuildHolidayPage(const FieldReader& row, int page);
// 64 schedule bytes and 4 date bytes; none when the stored block is empty or 200 bytes or longer.
std::optional<Bytes> BuildTimeZone(const FieldReader& row, int zone);
// 12 bytes; none when TRN_LOG is empty or longer than 100 bytes.
std::optional<Bytes> BuildTransLog(const FieldReader& row);
Bytes BuildInputPolarity(const FieldReader& row); // INP_POL, SEC_RLY
bool BatteryOn(const FieldReader& row);

struct FacBlock {
    bool sixteen = false; // the 16-code form with its count
    std::uint8_t count = 0;
    Bytes data; // 6 bytes, or 32 in the 16-code form
};
// None for a reader type that takes no facility codes.
std::optional<FacBlock> BuildFac(const FieldReader& row, ReaderForm reader);

// Which blocks a reader has.
bool HasOutputBlocks(ReaderForm reader); // output configuration and Wiegand
bool HasTransLog(ReaderForm reader);
bool OutputRequestFlag(ReaderForm reader); // the long-output bit of the output request
bool HasFacMessage(ReaderForm reader);

// Names of the numbered fields.
QString ZoneDataField(int zone); // 0: DZ_DATA
QString ZoneDatesField(int zone);
QString HolidayField(int page);
QString FacField(int n); // 1 to 16

} // namespace configblocks
