/*
 * Turns a reader's configuration reports into the field values of an RDRCFG row, and turns that
 * row back into the data of each set message. The backup parsers check the report length, decode
 * bytes at fixed offsets (often through the comm record types) and return a map of field names.
 * The restore builders read the same names through a FieldReader, coerce text or numbers with Int,
 * Bool and Blob, and fill zeroed byte blocks. The reader's type and firmware revision pick the
 * layout both ways, and the name helpers keep the numbered names the same on both sides.
 */
#include "comm/ConfigBlocks.h"

#include "comm/FacilityCodeList.h"
#include "comm/PanelConfigRecord.h"
#include "comm/ReaderIoRecords.h"
#include "comm/WiegandSettings.h"

#include <algorithm>

namespace configblocks {

namespace {

// Stored rejects longer blocks, so a holiday page or zone block of 200 bytes or more restores
// nothing.
constexpr int MaxStoredZoneOrPage = 199;
constexpr int MaxStoredTransLog = 100;

// Big-endian word at at and at + 1; bytes 0x01 0x2C give 300.
int Word(const std::uint8_t* m, int at)
{
    return (m[at] << 8) | m[at + 1];
}

QByteArray Slice(const std::uint8_t* m, int at, int count)
{
    return QByteArray(reinterpret_cast<const char*>(m + at), count);
}

qint64 Int(const FieldReader& row, const QString& field)
{
    const QVariant v = row(field);
    if (v.typeId() == QMetaType::QString)
        return static_cast<qint64>(v.toString().trimmed().toDouble());
    return static_cast<qint64>(v.toDouble());
}

// Text counts as true only for T, Y, TRUE or 1 after trimming, in any case; any other text is
// false.
bool Bool(const FieldReader& row, const QString& field)
{
    const QVariant v = row(field);
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        return t == "T" || t == "Y" || t == "TRUE" || t == "1";
    }
    return v.toBool();
}

QByteArray Blob(const FieldReader& row, const QString& field)
{
    const QVariant v = row(field);
    if (v.typeId() == QMetaType::QString)
        return v.toString().toLatin1();
    return v.toByteArray();
}

// High byte first, and anything above 16 bits is dropped: 70000 (0x11170) writes 0x11 0x70. The
// caller must leave room for at + 1.
void PutWord(Bytes& data, int at, qint64 value)
{
    data[at] = static_cast<std::uint8_t>(value >> 8);
    data[at + 1] = static_cast<std::uint8_t>(value);
}

// Writes at most limit Latin-1 bytes, and a shorter text leaves the bytes after it as they were
// (zeros in ReaderIdBlock).
void PutText(Bytes& data, int at, const QString& text, int limit)
{
    const QByteArray bytes = text.trimmed().toLatin1().left(limit);
    std::copy(bytes.begin(), bytes.end(), data.begin() + at);
}

// The backup columns of output 1 and output 2.
struct OutputColumns {
    const char *sel, *reset, *mode, *relay, *zone, *elapsed, *expiration, *start, *end, *errors;
};
// Index 0 is output 1 and index 1 is output 2; both users index it with 0 or 1 only.
constexpr OutputColumns OutputColumnsOf[2] = {
    { "OUTPUT_SEL", "OUTRST_MOD", "OUTPUT_MOD", "OUTRLY_ACT", "OUTPUT_TZ", "OUTPUT_ELP", "OUTPUT_TEX", "OUTPUT_CST",
        "OUTPUT_CEN", "OUTPUT_ERR" },
    { "OUTPT2_SEL", "OUTRT2_MOD", "OUTPT2_MOD", "OUTRY2_ACT", "OUTPT2_TZ", "OUTPT2_ELP", "OUTPT2_TEX", "OUTPT2_CST",
        "OUTPT2_CEN", "OUTPT2_ERR" },
};

// Every column is truncated to a byte or a word. The brace list follows OutputSetting's member
// order, so reordering either one changes which column fills which member.
comm::OutputSetting OutputOfRow(const FieldReader& row, int output)
{
    const OutputColumns& c = OutputColumnsOf[output];
    auto byte = [&](const char* field) { return static_cast<std::uint8_t>(Int(row, field)); };
    auto word = [&](const char* field) { return static_cast<std::uint16_t>(Int(row, field)); };
    return { byte(c.sel), byte(c.mode), byte(c.reset), byte(c.relay), byte(c.zone), word(c.elapsed),
        word(c.expiration), word(c.start), word(c.end), word(c.errors) };
}

// The fields of one output; the legacy record has no activate-until, relay bit or elapsed time.
void PutOutputFields(QVariantMap& fields, const comm::OutputSetting& o, int output, bool legacy)
{
    const OutputColumns& c = OutputColumnsOf[output];
    fields[c.sel] = o.function;
    fields[c.mode] = o.cardMode;
    fields[c.zone] = o.zone;
    fields[c.expiration] = o.expiration;
    fields[c.start] = o.cardStart;
    fields[c.end] = o.cardEnd;
    fields[c.errors] = o.errors;
    // A legacy record leaves the reset, relay and elapsed columns out of the map rather than
    // writing them as zero.
    if (legacy)
        return;
    fields[c.reset] = o.activateUntil;
    fields[c.relay] = o.relayBit;
    fields[c.elapsed] = o.elapsed;
}

// A stored block of 1 to limit bytes, or none.
std::optional<QByteArray> Stored(const FieldReader& row, const QString& field, int limit)
{
    const QByteArray block = Blob(row, field);
    if (block.isEmpty() || block.size() > limit)
        return std::nullopt;
    return block;
}

// Copies at most count bytes; a shorter block leaves the rest of the zero-filled buffer as zeros,
// and a longer one is cut.
void CopyInto(Bytes& data, int at, const QByteArray& block, int count)
{
    const int n = std::min<int>(count, block.size());
    std::copy(block.begin(), block.begin() + n, data.begin() + at);
}

} // namespace

// Zone 0 is DZ_DATA; zone 3 gives TZ3_DATA.
QString ZoneDataField(int zone)
{
    return zone == 0 ? QString("DZ_DATA") : QString("TZ%1_DATA").arg(zone);
}
QString ZoneDatesField(int zone)
{
    return QString("TZ%1_DATES").arg(zone);
}
QString HolidayField(int page)
{
    // Pages count from 0 while the names count from 1: page 0 is HOLIDAYS1.
    return QString("HOLIDAYS%1").arg(page + 1);
}
QString FacField(int n)
{
    // 9 gives FAC_CODE9 but 10 gives FAC_COD10, so both kinds of name are ten characters.
    return n < 10 ? QString("FAC_CODE%1").arg(n) : QString("FAC_COD%1").arg(n);
}

bool HasOutputBlocks(ReaderForm reader)
{
    return reader.type >= 3;
}
bool HasTransLog(ReaderForm reader)
{
    // Type 4 and above, or any model from firmware 2.30 (swRev 230).
    return reader.type >= 4 || reader.swRev >= 230;
}
bool OutputRequestFlag(ReaderForm reader)
{
    return reader.type >= 4 || reader.swRev >= 200;
}
bool HasFacMessage(ReaderForm reader)
{
    // Type 2 is the one type below 3 with no facility-code message.
    return reader.type == 1 || reader.type >= 3;
}

// ---- Backup ----

int SettingsSwRev(const std::uint8_t* m, int length)
{
    // The revision word sits at bytes 14-15; a report shorter than 16 bytes gives 0, the unknown
    // value.
    return length >= 16 ? Word(m, 14) : 0;
}

QVariantMap SettingsFields(const std::uint8_t* m, int length, int)
{
    // The record starts at byte 18 and ends at byte 28. LIM_RNG_S and LIM_RNG_E are read straight
    // from bytes 22-25 rather than from the decoded record.
    if (length < 28)
        return {};
    // LIM_RNG_E is kept as the reader reports it, for every model.
    const comm::PanelConfigRecord record = comm::PanelConfigRecord::Decode(m + 18);
    return { { "TAPB_TIME", record.TimedApbMinutes }, { "RMT_IN_OUT", record.RemoteReaderType },
        { "RELAY_TIME", record.LatchSeconds }, { "BAUDRATE", record.TerminalBaudCode }, { "LIM_RNG_S", Word(m, 22) },
        { "LIM_RNG_E", Word(m, 24) }, { "RAPB_FOR_T", record.ForgiveHour }, { "MENU_DSBLD", record.MenuDisabled } };
}

QVariantMap InputConfigFields(const std::uint8_t* m, int length, int type)
{
    if (length < 6)
        return {};
    // INPUT_CFG keeps the two code bytes as the reader reports them.
    QVariantMap fields { { "INPUT_CFG", Word(m, 4) } };
    // Types 6 and above have four input texts, the rest three.
    const bool isLong = type >= 6;
    const comm::InputSettings inputs
        = *comm::DecodeInputConfigReport(m, length, isLong ? comm::InputLayout::Long : comm::InputLayout::Short);
    for (int i = 0; i < (isLong ? 4 : 3); ++i)
        fields[QString("INPUT%1_TXT").arg(i + 1)] = QString::fromLatin1(inputs[i].text.data(), qsizetype(inputs[i].text.size()));
    return fields;
}

QVariantMap OutputConfigFields(const std::uint8_t* m, int length, ReaderForm reader)
{
    // The form of the stored record: the report's own for a QV-LPX or QV-LPXE from firmware 2.00.
    comm::OutputLayout layout = comm::OutputLayout::Legacy;
    // Type 3 or 4 from firmware 2.00 uses the one-output extended form only when bit 7 of byte 2
    // is set. Otherwise those types, like type 5, fall back to Legacy.
    if (reader.swRev >= 200 && (m[2] & 0x80) && (reader.type == 3 || reader.type == 4))
        layout = comm::OutputLayout::OneExtended;
    else if (reader.type >= 6)
        layout = comm::OutputLayout::TwoExtended;
    QVariantMap fields;
    // A report that does not decode for the chosen layout gives an empty map.
    if (const auto outputs = comm::DecodeOutputConfigReport(m, length, layout))
        for (int i = 0; i < comm::OutputCount(layout); ++i)
            PutOutputFields(fields, (*outputs)[i], i, layout == comm::OutputLayout::Legacy);
    return fields;
}

QVariantMap WiegandFields(const std::uint8_t* m, int length)
{
    if (length < 6)
        return {};
    // The stored pair is what WiegandSettings encodes from bytes 4 and 5, not the raw bytes
    // themselves.
    const std::array<std::uint8_t, 2> stored = comm::WiegandSettings::Decode(m[4], m[5]).Encode();
    return { { "WGN_SIZE", stored[0] }, { "WGN_POS", stored[1] } };
}

QVariantMap ApbFields(const std::uint8_t* m, int length)
{
    if (length < 14)
        return {};
    // Byte 5 bit 1 is the door-zone mode and bit 0 the master flag; four words follow at bytes 6
    // to 13.
    return { { "DZ_MODE", (m[5] & 0x02) != 0 }, { "RAPB_MSTR", (m[5] & 0x01) != 0 }, { "TAPB_ENABL", Word(m, 6) },
        { "TAPB_TYPE", Word(m, 8) }, { "RAPB_ENABL", Word(m, 10) }, { "RAPB_TYPE", Word(m, 12) } };
}

QVariantMap HolidayFields(const std::uint8_t* m, int length, int page)
{
    if (length < 6 + HolidayPageBytes)
        return {};
    QVariantMap fields { { HolidayField(page), Slice(m, 6, HolidayPageBytes) } };
    // Only page 0 carries DYLGHTMODE, taken from byte 5.
    if (page == 0)
        fields["DYLGHTMODE"] = m[5];
    return fields;
}

QVariantMap TimeZoneFields(const std::uint8_t* m, int length, int zone)
{
    // Zone 0 needs 70 bytes; the other zones need 74, for their date bytes 70-73.
    if (length < 6 + ZoneBytes + (zone == 0 ? 0 : 4))
        return {};
    QVariantMap fields { { ZoneDataField(zone), Slice(m, 6, ZoneBytes) } };
    if (zone != 0) {
        const std::uint32_t dates = (std::uint32_t(m[70]) << 24) | (m[71] << 16) | (m[72] << 8) | m[73];
        // The dates are kept as a signed 32-bit value, so 0xFFFFFFFF is stored as -1;
        // BuildTimeZone casts it back to the same bits.
        fields[ZoneDatesField(zone)] = static_cast<qint64>(static_cast<std::int32_t>(dates));
    }
    return fields;
}

QVariantMap TransLogFields(const std::uint8_t* m, int length)
{
    if (length < 4 + TransLogBytes)
        return {};
    return { { "TRN_LOG", Slice(m, 4, TransLogBytes) } };
}

QVariantMap InputPolarityFields(const std::uint8_t* m, int length)
{
    if (length < 6)
        return {};
    return { { "INP_POL", m[4] }, { "SEC_RLY", m[5] } };
}

QVariantMap BatteryFields(const std::uint8_t* m, int length)
{
    if (length < 5)
        return {};
    return { { "BATT_MON", (m[4] & 1) != 0 } };
}

QVariantMap FacFields(const std::uint8_t* m, int length, int type)
{
    QVariantMap fields;
    comm::FacilityCodeList list;
    // Type 1 reads the short report without FAC_NUM, and types 3 and above read the full one. Type
    // 2, or a report that fails to read, gives an empty map.
    if (type == 1 && list.ReadShortReport(m, length)) {
        for (int i = 0; i < comm::FacilityCodeList::ShortFormCodes; ++i)
            fields[FacField(i + 1)] = list.Codes[i];
    } else if (type >= 3 && list.ReadReport(m, length)) {
        fields["FAC_NUM"] = list.Count;
        // All MaxCodes slots are written, including those past Count.
        for (int i = 0; i < comm::FacilityCodeList::MaxCodes; ++i)
            fields[FacField(i + 1)] = list.Codes[i];
    }
    return fields;
}

// ---- Restore ----

Bytes ReaderIdBlock(const FieldReader& row)
{
    // A zero-filled 20-byte block, so a shorter ID is padded with zeros.
    Bytes data(20, 0);
    PutText(data, 0, row("READER_ID").toString(), 20);
    return data;
}

Bytes SettingsBlock(const FieldReader& row)
{
    comm::PanelConfigRecord record;
    record.TimedApbMinutes = static_cast<std::uint8_t>(Int(row, "TAPB_TIME"));
    record.RemoteReaderType = static_cast<std::uint8_t>(Int(row, "RMT_IN_OUT"));
    record.LatchSeconds = static_cast<std::uint8_t>(Int(row, "RELAY_TIME"));
    record.TerminalBaudCode = static_cast<std::uint8_t>(Int(row, "BAUDRATE"));
    // Bytes 4-7 go back as stored, whatever the model made of them.
    record.ModelBytes = comm::ConfigTail(comm::ConfigTailForm::LimitedUseRange,
        { static_cast<std::uint16_t>(Int(row, "LIM_RNG_S")), static_cast<std::uint16_t>(Int(row, "LIM_RNG_E")) });
    record.ForgiveHour = static_cast<std::uint8_t>(Int(row, "RAPB_FOR_T"));
    record.MenuDisabled = Bool(row, "MENU_DSBLD");
    const auto data = record.Encode();
    return Bytes(data.begin(), data.end());
}

InputConfigBlock BuildInputConfig(const FieldReader& row, ReaderForm reader)
{
    InputConfigBlock block;
    block.extended = reader.type >= 6;
    comm::InputSettings inputs;
    for (int i = 0; i < comm::MaxInputs; ++i) {
        const QByteArray text = row(QString("INPUT%1_TXT").arg(i + 1)).toString().trimmed().toLatin1();
        inputs[i].text.assign(text.constData(), std::size_t(text.size()));
    }
    // All MaxInputs texts are read, and the layout keeps as many as it holds; the word at bytes
    // 0-1 is then written over the encoded block.
    block.data = comm::EncodeInputConfig(inputs, block.extended ? comm::InputLayout::Long : comm::InputLayout::Short);
    // INPUT_CFG holds the word as the reader reported it; the short layout's Set wants its flags back in
    // their own places.
    const auto word = static_cast<std::uint16_t>(Int(row, "INPUT_CFG"));
    PutWord(block.data, 0, block.extended ? word : comm::ShortInputWordForSet(word));
    return block;
}

OutputConfigBlock BuildOutputConfig(const FieldReader& row, ReaderForm reader)
{
    OutputConfigBlock block;
    // A layout of None still encodes in the Legacy form and is sent as the Short form.
    const comm::OutputLayout layout = comm::LayoutsOf(reader.type, { reader.swRev, 0 }).restoreOutputs;
    block.form = layout == comm::OutputLayout::TwoExtended ? OutputForm::TwoOutputs
        : layout == comm::OutputLayout::OneExtended        ? OutputForm::OneOutput
                                                           : OutputForm::Short;
    block.data = comm::EncodeOutputConfig({ OutputOfRow(row, 0), OutputOfRow(row, 1) },
        layout == comm::OutputLayout::None ? comm::OutputLayout::Legacy : layout);
    return block;
}

WiegandBlock BuildWiegand(const FieldReader& row)
{
    const auto size = static_cast<std::uint8_t>(Int(row, "WGN_SIZE"));
    const auto position = static_cast<std::uint8_t>(Int(row, "WGN_POS"));
    const std::array<std::uint8_t, 2> data = comm::WiegandSettings::Decode(size, position).Encode();
    return { data[0], data[1] };
}

ApbBlock BuildApb(const FieldReader& row, ReaderForm reader)
{
    ApbBlock block;
    // Bit 7 of the flags is set for type 4 and above, or from firmware 3.07. Data byte 0 stays
    // zero and byte 1 holds the master (bit 0) and door-zone (bit 1) flags.
    block.flags = (reader.type >= 4 || reader.swRev >= 307) ? 0x80 : 0;
    block.data.assign(10, 0);
    block.data[1] = static_cast<std::uint8_t>((Bool(row, "RAPB_MSTR") ? 0x01 : 0) | (Bool(row, "DZ_MODE") ? 0x02 : 0));
    PutWord(block.data, 2, Int(row, "TAPB_ENABL"));
    PutWord(block.data, 4, Int(row, "TAPB_TYPE"));
    PutWord(block.data, 6, Int(row, "RAPB_ENABL"));
    PutWord(block.data, 8, Int(row, "RAPB_TYPE"));
    return block;
}

std::optional<HolidayBlock> BuildHolidayPage(const FieldReader& row, int page)
{
    const std::optional<QByteArray> stored = Stored(row, HolidayField(page), MaxStoredZoneOrPage);
    if (!stored)
        return std::nullopt;
    HolidayBlock block;
    // Page 2 holds 20 holidays and the others 22, so the data is 62 or 68 bytes. At most 60 or 66
    // stored bytes are copied after the count and DYLGHTMODE bytes.
    block.count = page == 2 ? 20 : 22;
    block.data.assign(2 + 3 * block.count, 0);
    block.data[0] = static_cast<std::uint8_t>(block.count);
    block.data[1] = static_cast<std::uint8_t>(Int(row, "DYLGHTMODE"));
    CopyInto(block.data, 2, *stored, 3 * block.count);
    return block;
}

std::optional<Bytes> BuildTimeZone(const FieldReader& row, int zone)
{
    const std::optional<QByteArray> stored = Stored(row, ZoneDataField(zone), MaxStoredZoneOrPage);
    if (!stored)
        return std::nullopt;
    Bytes data(ZoneBytes + 4, 0);
    CopyInto(data, 0, *stored, ZoneBytes);
    // Zone 0 keeps four zero date bytes; other zones write the signed stored dates back
    // big-endian.
    if (zone != 0) {
        const auto dates = static_cast<std::uint32_t>(static_cast<std::int32_t>(Int(row, ZoneDatesField(zone))));
        for (int i = 0; i < 4; ++i)
            data[ZoneBytes + i] = static_cast<std::uint8_t>(dates >> (24 - 8 * i));
    }
    return data;
}

std::optional<Bytes> BuildTransLog(const FieldReader& row)
{
    const std::optional<QByteArray> stored = Stored(row, "TRN_LOG", MaxStoredTransLog);
    if (!stored)
        return std::nullopt;
    Bytes data(TransLogBytes, 0);
    // Only the first 12 of up to 100 stored bytes are sent.
    CopyInto(data, 0, *stored, TransLogBytes);
    return data;
}

Bytes BuildInputPolarity(const FieldReader& row)
{
    // Each value is truncated to one byte.
    return { static_cast<std::uint8_t>(Int(row, "INP_POL")), static_cast<std::uint8_t>(Int(row, "SEC_RLY")) };
}

bool BatteryOn(const FieldReader& row)
{
    return Bool(row, "BATT_MON");
}

std::optional<FacBlock> BuildFac(const FieldReader& row, ReaderForm reader)
{
    if (!HasFacMessage(reader))
        return std::nullopt;
    FacBlock block;
    // Types 3 and above send all 16 codes with FAC_NUM as the count; type 1 sends ShortFormCodes
    // codes and leaves count at 0.
    block.sixteen = reader.type >= 3;
    comm::FacilityCodeList list;
    const int codes = block.sixteen ? comm::FacilityCodeList::MaxCodes : comm::FacilityCodeList::ShortFormCodes;
    for (int i = 0; i < codes; ++i)
        list.Codes[i] = static_cast<std::uint16_t>(Int(row, FacField(i + 1)));
    if (block.sixteen) {
        block.count = static_cast<std::uint8_t>(Int(row, "FAC_NUM"));
        const auto data = list.SlotData();
        block.data.assign(data.begin(), data.end());
    } else {
        const auto data = list.ShortFormData();
        block.data.assign(data.begin(), data.end());
    }
    return block;
}

} // namespace configblocks
