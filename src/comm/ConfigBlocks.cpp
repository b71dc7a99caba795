#include "comm/ConfigBlocks.h"

#include "comm/FacilityCodeList.h"
#include "comm/WiegandSettings.h"

#include <algorithm>

namespace configblocks {

namespace {

constexpr int TextSlot = 28;
constexpr int TextChars = 27;
constexpr int MaxStoredZoneOrPage = 199;
constexpr int MaxStoredTransLog = 100;

int Word(const std::uint8_t* m, int at)
{
    return (m[at] << 8) | m[at + 1];
}

// The NUL-terminated text of a slot, read no further than the slot, the field and the message.
QString SlotText(const std::uint8_t* m, int length, int at)
{
    const int end = std::min({ at + TextSlot, at + TextChars, length });
    int n = at;
    while (n < end && m[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char*>(m + at), std::max(0, n - at));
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

void PutWord(Bytes& data, int at, qint64 value)
{
    data[at] = static_cast<std::uint8_t>(value >> 8);
    data[at + 1] = static_cast<std::uint8_t>(value);
}

void PutText(Bytes& data, int at, const QString& text, int limit)
{
    const QByteArray bytes = text.trimmed().toLatin1().left(limit);
    std::copy(bytes.begin(), bytes.end(), data.begin() + at);
}

// The 12-byte record of one output in the long forms; prefix "" for output 1, "2" for output 2.
void PutOutputRecord(Bytes& data, int at, const FieldReader& row, bool second)
{
    auto f = [&](const char* first, const char* other) { return Int(row, second ? other : first); };
    const qint64 sel = f("OUTPUT_SEL", "OUTPT2_SEL");
    const qint64 reset = f("OUTRST_MOD", "OUTRT2_MOD");
    const qint64 mode = f("OUTPUT_MOD", "OUTPT2_MOD");
    const qint64 relay = f("OUTRLY_ACT", "OUTRY2_ACT");
    const qint64 zone = f("OUTPUT_TZ", "OUTPT2_TZ");
    data[at] = static_cast<std::uint8_t>((sel << 4) | (reset >> 1));
    data[at + 1] = static_cast<std::uint8_t>(zone | (mode << 5) | (relay << 6) | (reset << 7) | (zone == 0 ? 0x10 : 0));
    PutWord(data, at + 2, f("OUTPUT_ELP", "OUTPT2_ELP"));
    PutWord(data, at + 4, f("OUTPUT_TEX", "OUTPT2_TEX"));
    PutWord(data, at + 6, f("OUTPUT_CST", "OUTPT2_CST"));
    PutWord(data, at + 8, f("OUTPUT_CEN", "OUTPT2_CEN"));
    PutWord(data, at + 10, f("OUTPUT_ERR", "OUTPT2_ERR"));
}

void ReadOutputRecord(QVariantMap& fields, const std::uint8_t* m, int at, bool second)
{
    auto set = [&](const char* first, const char* other, int value) { fields[second ? other : first] = value; };
    set("OUTPUT_SEL", "OUTPT2_SEL", m[at] >> 4);
    set("OUTRST_MOD", "OUTRT2_MOD", ((m[at] & 3) << 1) | (m[at + 1] >> 7));
    set("OUTPUT_MOD", "OUTPT2_MOD", (m[at + 1] >> 5) & 1);
    set("OUTRLY_ACT", "OUTRY2_ACT", (m[at + 1] >> 6) & 1);
    set("OUTPUT_TZ", "OUTPT2_TZ", m[at + 1] & 0x0F);
    set("OUTPUT_ELP", "OUTPT2_ELP", Word(m, at + 2));
    set("OUTPUT_TEX", "OUTPT2_TEX", Word(m, at + 4));
    set("OUTPUT_CST", "OUTPT2_CST", Word(m, at + 6));
    set("OUTPUT_CEN", "OUTPT2_CEN", Word(m, at + 8));
    set("OUTPUT_ERR", "OUTPT2_ERR", Word(m, at + 10));
}

// A stored block of 1 to limit bytes, or none.
std::optional<QByteArray> Stored(const FieldReader& row, const QString& field, int limit)
{
    const QByteArray block = Blob(row, field);
    if (block.isEmpty() || block.size() > limit)
        return std::nullopt;
    return block;
}

void CopyInto(Bytes& data, int at, const QByteArray& block, int count)
{
    const int n = std::min<int>(count, block.size());
    std::copy(block.begin(), block.begin() + n, data.begin() + at);
}

} // namespace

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
    return QString("HOLIDAYS%1").arg(page + 1);
}
QString FacField(int n)
{
    return n < 10 ? QString("FAC_CODE%1").arg(n) : QString("FAC_COD%1").arg(n);
}

bool HasOutputBlocks(ReaderForm reader)
{
    return reader.type >= 3;
}
bool HasTransLog(ReaderForm reader)
{
    return reader.type >= 4 || reader.swRev >= 230;
}
bool OutputRequestFlag(ReaderForm reader)
{
    return reader.type >= 4 || reader.swRev >= 200;
}
bool HasFacMessage(ReaderForm reader)
{
    return reader.type == 1 || reader.type >= 3;
}

// ---- Backup ----

int SettingsSwRev(const std::uint8_t* m, int length)
{
    return length >= 16 ? Word(m, 14) : 0;
}

QVariantMap SettingsFields(const std::uint8_t* m, int length, int)
{
    if (length < 28)
        return {};
    // LIM_RNG_E is kept as the reader reports it, for every model.
    return { { "TAPB_TIME", m[18] >> 3 }, { "RMT_IN_OUT", (m[19] >> 6) & 3 }, { "RELAY_TIME", m[19] & 0x1F },
        { "BAUDRATE", m[20] >> 5 }, { "LIM_RNG_S", Word(m, 22) }, { "LIM_RNG_E", Word(m, 24) },
        { "RAPB_FOR_T", m[27] & 0x1F }, { "MENU_DSBLD", (m[27] & 0x20) != 0 } };
}

QVariantMap InputConfigFields(const std::uint8_t* m, int length, int type)
{
    if (length < 6)
        return {};
    QVariantMap fields { { "INPUT_CFG", Word(m, 4) } };
    const int texts = type >= 6 ? 4 : 3;
    for (int i = 0; i < texts; ++i) {
        const int at = 6 + i * TextSlot;
        fields[QString("INPUT%1_TXT").arg(i + 1)] = at < length ? SlotText(m, length, at) : QString();
    }
    return fields;
}

QVariantMap OutputConfigFields(const std::uint8_t* m, int length, ReaderForm reader)
{
    QVariantMap fields;
    if (reader.swRev >= 200 && (m[2] & 0x80) && (reader.type == 3 || reader.type == 4)) {
        if (length >= 16)
            ReadOutputRecord(fields, m, 4, false);
    } else if (reader.type >= 6) {
        if (length >= 28) {
            ReadOutputRecord(fields, m, 4, false);
            ReadOutputRecord(fields, m, 16, true);
        }
    } else if (length >= 14) {
        fields = { { "OUTPUT_SEL", m[4] >> 5 }, { "OUTPUT_MOD", (m[4] >> 4) & 1 }, { "OUTPUT_TZ", m[5] & 0x0F },
            { "OUTPUT_TEX", Word(m, 6) }, { "OUTPUT_CST", Word(m, 8) }, { "OUTPUT_CEN", Word(m, 10) },
            { "OUTPUT_ERR", Word(m, 12) } };
    }
    return fields;
}

QVariantMap WiegandFields(const std::uint8_t* m, int length)
{
    if (length < 6)
        return {};
    const std::array<std::uint8_t, 2> stored = comm::WiegandSettings::Decode(m[4], m[5]).Encode();
    return { { "WGN_SIZE", stored[0] }, { "WGN_POS", stored[1] } };
}

QVariantMap ApbFields(const std::uint8_t* m, int length)
{
    if (length < 14)
        return {};
    return { { "DZ_MODE", (m[5] & 0x02) != 0 }, { "RAPB_MSTR", (m[5] & 0x01) != 0 }, { "TAPB_ENABL", Word(m, 6) },
        { "TAPB_TYPE", Word(m, 8) }, { "RAPB_ENABL", Word(m, 10) }, { "RAPB_TYPE", Word(m, 12) } };
}

QVariantMap HolidayFields(const std::uint8_t* m, int length, int page)
{
    if (length < 6 + HolidayPageBytes)
        return {};
    QVariantMap fields { { HolidayField(page), Slice(m, 6, HolidayPageBytes) } };
    if (page == 0)
        fields["DYLGHTMODE"] = m[5];
    return fields;
}

QVariantMap TimeZoneFields(const std::uint8_t* m, int length, int zone)
{
    if (length < 6 + ZoneBytes + (zone == 0 ? 0 : 4))
        return {};
    QVariantMap fields { { ZoneDataField(zone), Slice(m, 6, ZoneBytes) } };
    if (zone != 0) {
        const std::uint32_t dates = (std::uint32_t(m[70]) << 24) | (m[71] << 16) | (m[72] << 8) | m[73];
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
    if (type == 1 && list.ReadShortReport(m, length)) {
        for (int i = 0; i < comm::FacilityCodeList::ShortFormCodes; ++i)
            fields[FacField(i + 1)] = list.Codes[i];
    } else if (type >= 3 && list.ReadReport(m, length)) {
        fields["FAC_NUM"] = list.Count;
        for (int i = 0; i < comm::FacilityCodeList::MaxCodes; ++i)
            fields[FacField(i + 1)] = list.Codes[i];
    }
    return fields;
}

// ---- Restore ----

Bytes ReaderIdBlock(const FieldReader& row)
{
    Bytes data(20, 0);
    PutText(data, 0, row("READER_ID").toString(), 20);
    return data;
}

Bytes SettingsBlock(const FieldReader& row)
{
    Bytes data(10, 0);
    data[0] = static_cast<std::uint8_t>(Int(row, "TAPB_TIME") << 3);
    data[1] = static_cast<std::uint8_t>((Int(row, "RMT_IN_OUT") << 6) | Int(row, "RELAY_TIME"));
    data[2] = static_cast<std::uint8_t>(Int(row, "BAUDRATE") << 5);
    PutWord(data, 4, Int(row, "LIM_RNG_S"));
    PutWord(data, 6, Int(row, "LIM_RNG_E"));
    data[9] = static_cast<std::uint8_t>(Int(row, "RAPB_FOR_T") | (Bool(row, "MENU_DSBLD") ? 0x20 : 0));
    return data;
}

InputConfigBlock BuildInputConfig(const FieldReader& row, ReaderForm reader)
{
    InputConfigBlock block;
    block.extended = reader.type >= 6;
    const int texts = block.extended ? 4 : 3;
    block.data.assign(2 + 3 * TextSlot + (block.extended ? TextSlot : 0), 0);
    PutWord(block.data, 0, Int(row, "INPUT_CFG"));
    for (int i = 0; i < texts; ++i)
        PutText(block.data, 2 + i * TextSlot, row(QString("INPUT%1_TXT").arg(i + 1)).toString(), TextChars);
    return block;
}

OutputConfigBlock BuildOutputConfig(const FieldReader& row, ReaderForm reader)
{
    OutputConfigBlock block;
    if (reader.type >= 6) {
        block.form = OutputForm::TwoOutputs;
        block.data.assign(24, 0);
        PutOutputRecord(block.data, 0, row, false);
        PutOutputRecord(block.data, 12, row, true);
    } else if ((reader.type == 3 || reader.type == 4) && reader.swRev >= 200) {
        block.form = OutputForm::OneOutput;
        block.data.assign(12, 0);
        PutOutputRecord(block.data, 0, row, false);
    } else {
        block.form = OutputForm::Short;
        block.data.assign(10, 0);
        const qint64 zone = Int(row, "OUTPUT_TZ");
        block.data[0] = static_cast<std::uint8_t>((Int(row, "OUTPUT_SEL") << 5) | (Int(row, "OUTPUT_MOD") << 4));
        block.data[1] = static_cast<std::uint8_t>(zone | (zone == 0 ? 0x10 : 0));
        PutWord(block.data, 2, Int(row, "OUTPUT_TEX"));
        PutWord(block.data, 4, Int(row, "OUTPUT_CST"));
        PutWord(block.data, 6, Int(row, "OUTPUT_CEN"));
        PutWord(block.data, 8, Int(row, "OUTPUT_ERR"));
    }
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
    CopyInto(data, 0, *stored, TransLogBytes);
    return data;
}

Bytes BuildInputPolarity(const FieldReader& row)
{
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
