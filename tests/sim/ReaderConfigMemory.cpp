/*
 * Simulates the configuration memory of each reader. The node's model, firmware and gateway flag
 * decide which requests get a report and what length and flags each Set must have. Answer sorts a
 * message into requests or sets and logs it per reader. Report then builds the reply from the
 * ReaderConfig, or Store checks a Set and copies its fields in; the acknowledgement has bit 7 set
 * when the Set is refused. A Set broadcast goes to every reader without replies. Seeded fills a
 * ReaderConfig from a seed, always the same for the same arguments. AddReader must come before the
 * per-node calls, which use at().
 */
#include "sim/ReaderConfigMemory.h"
#include "sim/AddressedReader.h"
#include "sim/ReaderGroups.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MT = comm::MessageType;

namespace {

// Holiday page p takes memory bytes 66*p to 66*p+65. A Set fills 66 bytes for pages 0 and 1 and 60
// for page 2; a report always copies the whole page.
constexpr std::size_t PageSize = 66;

// Zeroed report: PC in byte 0, node in byte 1, flags in byte 2, type in byte 3.
Bytes NewReport(std::uint8_t node, std::uint8_t type, std::size_t length, std::uint8_t flags)
{
    Bytes report(length, 0);
    report[0] = comm::PcNode;
    report[1] = node;
    report[2] = flags;
    report[3] = type;
    return report;
}

// Put and Take copy exactly count elements; callers pick counts that fit both sides.
template <typename Range> void Put(Bytes& to, std::size_t at, const Range& from, std::size_t count)
{
    std::copy_n(std::begin(from), count, to.begin() + at);
}

template <typename Range> void Take(Range& to, const Bytes& from, std::size_t at, std::size_t count)
{
    std::copy_n(from.begin() + at, count, std::begin(to));
}

// Bytes of output memory for each form: 10 for the short form, 12 for one 12-byte record, 24 for
// two records.
std::size_t OutputBytes(ReaderConfigMemory::OutputForm form)
{
    switch (form) {
    case ReaderConfigMemory::OutputForm::Short:
        return 10;
    case ReaderConfigMemory::OutputForm::OneOutput:
        return 12;
    case ReaderConfigMemory::OutputForm::TwoOutputs:
        return 24;
    }
    return 10;
}

} // namespace

// Models from 6 up use two outputs; models 3 and 4 use one output from firmware 200 up. Model 4
// with firmware 199, like any other model, gets the short form.
ReaderConfigMemory::OutputForm ReaderConfigMemory::OutputFormOf(std::uint8_t model, std::uint16_t firmware)
{
    if (model >= 6)
        return OutputForm::TwoOutputs;
    if ((model == 3 || model == 4) && firmware >= 200)
        return OutputForm::OneOutput;
    return OutputForm::Short;
}

// For an existing node this replaces the model, firmware, gateway flag and memory but keeps its
// serial, flags and logs. The outputs are resized (zero-padded or cut) to the form's size, or to
// nothing for models without outputs, so the Set and Report lengths match.
void ReaderConfigMemory::AddReader(
    std::uint8_t node, std::uint8_t model, std::uint16_t firmware, bool gateway, std::optional<ReaderConfig> memory)
{
    std::lock_guard lock(mutex_);
    Reader& reader = readers_[node];
    reader.model = model;
    reader.firmware = firmware;
    reader.gateway = gateway;
    reader.memory = memory.value_or(ReaderConfig {});
    reader.memory.outputs.resize(HasOutputs(model) ? OutputBytes(OutputFormOf(model, firmware)) : 0, 0);
}

void ReaderConfigMemory::SetIdentity(std::uint8_t node, const std::string& serial, std::uint16_t serviceCounter)
{
    std::lock_guard lock(mutex_);
    Reader& reader = readers_.at(node);
    reader.serial = serial;
    reader.serviceCounter = serviceCounter;
}

void ReaderConfigMemory::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderConfigMemory::SetAnswerFrom(std::uint8_t node, int nth)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerFrom = nth;
}

void ReaderConfigMemory::SetRefuseSets(std::uint8_t node, bool refuse)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).refuse = refuse;
}

ReaderConfig ReaderConfigMemory::Memory(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).memory;
}

std::vector<Bytes> ReaderConfigMemory::SetMessages(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).sets;
}

std::vector<Bytes> ReaderConfigMemory::Requests(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).requests;
}

std::optional<std::vector<Bytes>> ReaderConfigMemory::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 6)
        return std::nullopt;
    // Any other type returns nullopt, leaving it to other responders.
    static constexpr std::uint8_t requests[] = { MT::RequestConfiguration, MT::RequestInputConfig,
        MT::RequestOutputConfig, MT::RequestWiegand, MT::RequestApbConfig, MT::RequestHolidays, MT::RequestTimeZone,
        MT::RequestTransactionLog, MT::RequestInputPolarity, MT::RequestBatteryStatus, MT::RequestFac,
        MT::RequestGroupReport };
    static constexpr std::uint8_t sets[] = { MT::SetReaderId, MT::SetConfiguration, MT::SetInputConfig,
        MT::SetOutputConfig, MT::SetWiegand, MT::SetApb, MT::SetHolidays, MT::SetTimeZone, MT::SetTransactionLog,
        MT::SetInputPolarity, MT::SetBatteryStatus, MT::SetFac };
    const bool isRequest = std::ranges::find(requests, m[3]) != std::end(requests);
    const bool isSet = std::ranges::find(sets, m[3]) != std::end(sets);
    if (!isRequest && !isSet)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (m[3] == MT::RequestGroupReport && !groups_)
        return std::nullopt; // membership is kept elsewhere
    // A Set to node 0 counts as a broadcast only while some reader exists. Every reader logs it,
    // even when silent or refusing, but only the others store it.
    if (isSet && m[0] == 0 && !readers_.empty()) {
        // A broadcast: every reader takes it, none acknowledges.
        for (auto& entry : readers_) {
            Reader& each = entry.second;
            each.sets.push_back(m);
            if (!each.silent && !each.refuse)
                Store(each, m);
        }
        return std::vector<Bytes> {};
    }
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    (isSet ? reader->sets : reader->requests).push_back(m);
    // The message counter only moves when the reader is not silent. With answerFrom 3, the first
    // two messages get no reply and the third and later ones do.
    if (reader->silent || ++reader->messages < reader->answerFrom)
        return std::vector<Bytes> {};
    // A request the model does not support (Report gives nullopt) is taken with no reply.
    if (isRequest) {
        std::optional<Bytes> report = Report(*reader, m);
        return report ? std::vector<Bytes> { *report } : std::vector<Bytes> {};
    }
    // A refusing reader never reaches Store, so its memory stays unchanged. The acknowledgement
    // names the addressed node m[0].
    const bool stored = !reader->refuse && Store(*reader, m);
    return std::vector<Bytes> { Bytes { comm::PcNode, m[0], static_cast<std::uint8_t>(m[3] | (stored ? 0 : 0x80)),
        MT::Ack, 0, 0 } };
}

std::optional<Bytes> ReaderConfigMemory::Report(Reader& reader, const Bytes& request) const
{
    const std::uint8_t node = request[0];
    const ReaderConfig& c = reader.memory;
    // Input polarity and battery exist only on models from 4 up that are marked as gateways.
    const bool gatewayModel = reader.model >= 4 && reader.gateway;
    switch (request[3]) {
    case MT::RequestConfiguration: {
        // The flags byte carries the model. The serial fills bytes 4-13 (at most 10 characters,
        // zero-padded), followed by the big-endian firmware in 14-15, the service counter in 16-17
        // and the ten settings bytes in 18-27.
        Bytes r = NewReport(node, MT::ConfigurationReport, comm::ReplyLength(MT::ConfigurationReport), reader.model);
        std::copy_n(reader.serial.begin(), std::min<std::size_t>(reader.serial.size(), 10), r.begin() + 4);
        r[14] = static_cast<std::uint8_t>(reader.firmware >> 8);
        r[15] = static_cast<std::uint8_t>(reader.firmware);
        r[16] = static_cast<std::uint8_t>(reader.serviceCounter >> 8);
        r[17] = static_cast<std::uint8_t>(reader.serviceCounter);
        Put(r, 18, c.settings, 10);
        return r;
    }
    case MT::RequestInputConfig: {
        // Models from 6 up get a report 28 bytes longer, flag 0x80 and 114 input bytes instead of
        // 86.
        const bool extended = reader.model >= 6;
        Bytes r = NewReport(node, MT::InputConfigReport,
            comm::ReplyLength(MT::InputConfigReport) + (extended ? 28 : 0), extended ? 0x80 : 0);
        Put(r, 4, c.inputs, extended ? 114 : 86);
        if (!extended) {
            // Bits 1-2 (input 3 in the Set) and 5-6 (input 1) trade places in the report.
            const std::uint8_t flags = r[5];
            // For example, 0x02 becomes 0x20 and 0x41 becomes 0x05; bits 0, 3, 4 and 7 are kept as
            // they are.
            r[5] = static_cast<std::uint8_t>((flags & 0x99) | ((flags & 0x06) << 4) | ((flags & 0x60) >> 4));
        }
        return r;
    }
    case MT::RequestGroupReport: {
        const std::set<int> member = groups_->Groups(reader.serial);
        Bytes r = NewReport(node, MT::GroupReport, comm::ReplyLength(MT::GroupReport), reader.model);
        // Bit 0 marks membership of group 224 and bit 1 of group 225, looked up by the reader's
        // serial.
        r[4] = static_cast<std::uint8_t>((member.count(224) ? 1 : 0) | (member.count(225) ? 2 : 0));
        return r;
    }
    case MT::RequestOutputConfig: {
        if (!HasOutputs(reader.model))
            return std::nullopt;
        const OutputForm form = OutputFormOf(reader.model, reader.firmware);
        // The flags are 0, 0x81 or 0x82 by output form, and the report is 6 bytes longer than the
        // output memory, with that memory starting at byte 4.
        const std::uint8_t flags = form == OutputForm::Short ? 0 : form == OutputForm::OneOutput ? 0x81 : 0x82;
        Bytes r = NewReport(node, MT::OutputConfigReport, 6 + c.outputs.size(), flags);
        Put(r, 4, c.outputs, c.outputs.size());
        return r;
    }
    case MT::RequestWiegand: {
        if (!HasOutputs(reader.model))
            return std::nullopt;
        Bytes r = NewReport(node, MT::WiegandReport, comm::ReplyLength(MT::WiegandReport), 0);
        r[4] = c.wiegandSize;
        r[5] = c.wiegandPosition;
        return r;
    }
    case MT::RequestApbConfig: {
        Bytes r = NewReport(node, MT::AntipassbackReport, comm::ReplyLength(MT::AntipassbackReport), 0);
        Put(r, 4, c.apb, 10);
        return r;
    }
    case MT::RequestHolidays: {
        // The page comes from byte 2 and may be 0-2. The shared daylight mode goes in byte 5 and
        // the page bytes from byte 6.
        const std::uint8_t page = request[2];
        if (page > 2)
            return std::nullopt;
        Bytes r = NewReport(node, MT::HolidayReport, comm::ReplyLength(MT::HolidayReport), page);
        r[5] = c.daylightMode;
        std::copy_n(c.holidays.begin() + PageSize * page, PageSize, r.begin() + 6);
        return r;
    }
    case MT::RequestTimeZone: {
        // Zone 1 reports the 64-byte door schedule and zones 2-15 their 68 bytes. Store writes the
        // door schedule through zone 0 and refuses zone 1.
        const std::uint8_t zone = request[7];
        if (zone > 15 || zone == 0)
            return std::nullopt;
        Bytes r = NewReport(node, MT::TimeZoneReport, comm::ReplyLength(MT::TimeZoneReport), 0);
        r[5] = zone;
        if (zone == 1)
            Put(r, 6, c.doorSchedule, 64);
        else
            Put(r, 6, c.zones[zone], 68);
        return r;
    }
    case MT::RequestTransactionLog: {
        if (!HasTransLog(reader.model, reader.firmware))
            return std::nullopt;
        Bytes r = NewReport(node, MT::TransactionLogReport, comm::ReplyLength(MT::TransactionLogReport), 0);
        Put(r, 4, c.transLog, 12);
        return r;
    }
    case MT::RequestInputPolarity: {
        if (!gatewayModel)
            return std::nullopt;
        Bytes r = NewReport(node, MT::InputPolarityReport, comm::ReplyLength(MT::InputPolarityReport), 0);
        r[4] = c.inputPolarity;
        r[5] = c.secondRelay;
        return r;
    }
    case MT::RequestBatteryStatus: {
        if (!gatewayModel)
            return std::nullopt;
        Bytes r = NewReport(node, MT::BatteryStatusReport, comm::ReplyLength(MT::BatteryStatusReport), 0);
        r[4] = c.battery ? 1 : 0;
        return r;
    }
    case MT::RequestFac: {
        if (!HasFac(reader.model))
            return std::nullopt;
        // Model 1 sends 6 bytes at the base length. Other models with FAC send 28 bytes more, flag
        // 3, the count in byte 5 and 32 bytes from byte 6.
        if (reader.model == 1) {
            Bytes r = NewReport(node, MT::FacReport, comm::ReplyLength(MT::FacReport), 0);
            Put(r, 4, c.fac, 6);
            return r;
        }
        Bytes r = NewReport(node, MT::FacReport, comm::ReplyLength(MT::FacReport) + 28, 3);
        r[5] = c.facCount;
        Put(r, 6, c.fac, 32);
        return r;
    }
    }
    return std::nullopt;
}

// Returns true only when the Set has the exact length and flags byte for this reader. Every check
// runs before anything is copied, so a refused Set leaves memory unchanged.
bool ReaderConfigMemory::Store(Reader& reader, const Bytes& m) const
{
    ReaderConfig& c = reader.memory;
    const std::size_t size = m.size();
    const bool gatewayModel = reader.model >= 4 && reader.gateway;
    switch (m[3]) {
    case MT::SetReaderId:
        // Acknowledged when well formed, but nothing is kept.
        return size == 28 && m[2] == 0;
    case MT::SetConfiguration:
        // 18 bytes: 6 header bytes, 10 settings bytes from byte 6, and 2 trailing bytes.
        if (size != 18 || m[2] != 0)
            return false;
        Take(c.settings, m, 6, 10);
        return true;
    case MT::SetInputConfig: {
        const bool extended = reader.model >= 6;
        // 122 bytes with flag 0x80 for models from 6 up, or 94 bytes with flag 0. The input bytes
        // are kept as sent, and Report swaps the flag bits on the way out.
        if (size != (extended ? 122u : 94u) || m[2] != (extended ? 0x80 : 0))
            return false;
        Take(c.inputs, m, 6, extended ? 114 : 86);
        return true;
    }
    case MT::SetOutputConfig: {
        if (!HasOutputs(reader.model))
            return false;
        const OutputForm form = OutputFormOf(reader.model, reader.firmware);
        const std::uint8_t flags = form == OutputForm::Short ? 0 : form == OutputForm::OneOutput ? 0x81 : 0x82;
        // A model 11 Set with flag 0x81 and 20 bytes replaces only the first 12-byte record.
        // Otherwise the flag must match the form and the length must be 8 plus the output size,
        // for example 0x82 and 32 bytes for two outputs.
        if (reader.model == 11 && m[2] == 0x81 && size == 8 + 12) {
            Take(c.outputs, m, 6, 12); // the first record only
            return true;
        }
        if (m[2] != flags || size != 8 + c.outputs.size())
            return false;
        Take(c.outputs, m, 6, c.outputs.size());
        return true;
    }
    case MT::SetWiegand:
        if (!HasOutputs(reader.model) || size != 10)
            return false;
        c.wiegandSize = m[6];
        c.wiegandPosition = m[7];
        return true;
    case MT::SetApb: {
        // Flag 0x80 for models from 4 up or firmware from 307 up, otherwise 0.
        const std::uint8_t flags = (reader.model >= 4 || reader.firmware >= 307) ? 0x80 : 0;
        if (size != 18 || m[2] != flags)
            return false;
        Take(c.apb, m, 6, 10);
        return true;
    }
    case MT::SetHolidays: {
        const std::uint8_t page = m[2];
        // Page 2 holds 20 entries and pages 0-1 hold 22, three bytes each. Byte 6 must repeat the
        // count, and the length is count*3+10: 76 bytes for page 0, 70 for page 2. The daylight
        // mode in byte 7 is shared by all pages.
        const std::size_t count = page == 2 ? 20 : 22;
        if (page > 2 || m[6] != count || size != count * 3 + 10)
            return false;
        c.daylightMode = m[7];
        std::copy_n(m.begin() + 8, count * 3, c.holidays.begin() + PageSize * page);
        return true;
    }
    case MT::SetTimeZone: {
        const std::uint8_t zone = m[7];
        // 78 bytes: zone in byte 7 and 68 data bytes from byte 8. Zone 0 writes the door schedule,
        // taking only 64 of those bytes, and zones 2-15 write their own table.
        if (size != 78 || m[2] != 0 || zone == 1 || zone > 15)
            return false;
        if (zone == 0)
            Take(c.doorSchedule, m, 8, 64);
        else
            Take(c.zones[zone], m, 8, 68);
        return true;
    }
    case MT::SetTransactionLog:
        if (!HasTransLog(reader.model, reader.firmware) || size != 20)
            return false;
        Take(c.transLog, m, 6, 12);
        return true;
    case MT::SetInputPolarity:
        if (!gatewayModel || size != 10)
            return false;
        c.inputPolarity = m[6];
        c.secondRelay = m[7];
        return true;
    case MT::SetBatteryStatus:
        if (!gatewayModel || size != 10)
            return false;
        // Only bit 0 of byte 6 is kept.
        c.battery = m[6] & 1;
        return true;
    case MT::SetFac:
        // Model 1 takes 14 bytes with flag 0 and 6 FAC bytes. Other FAC models take 42 bytes with
        // flag 3, the count in byte 7 and 32 bytes from byte 8.
        if (reader.model == 1) {
            if (size != 14 || m[2] != 0)
                return false;
            std::copy_n(m.begin() + 6, 6, c.fac.begin());
            return true;
        }
        if (!HasFac(reader.model) || size != 42 || m[2] != 3)
            return false;
        c.facCount = m[7];
        Take(c.fac, m, 8, 32);
        return true;
    }
    return false;
}

ReaderConfig ReaderConfigMemory::Seeded(std::uint8_t model, std::uint16_t firmware, int seed, bool gateway)
{
    // A linear congruential generator whose state depends only on the seed. Each next() yields the
    // top 8 bits of the new state, so the same seed, model, firmware and gateway flag always give
    // the same contents.
    std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    ReaderConfig c;
    for (auto& b : c.settings)
        b = next();
    // Fixed bits and bytes 3 and 8 of the settings are forced, so they never take random values.
    c.settings[0] &= 0xF8;
    c.settings[1] &= 0xDF;
    c.settings[2] &= 0xE0;
    c.settings[3] = 0;
    c.settings[8] = 0;
    c.settings[9] &= 0x3F;
    c.inputs[0] = next();
    c.inputs[1] = next();
    // Text fields are 28 bytes each from input byte 2, four for models from 6 up and three
    // otherwise. Each gets 1-27 capital letters, so at least its last byte is never written here.
    const int texts = model >= 6 ? 4 : 3;
    for (int t = 0; t < texts; ++t) {
        const int length = 1 + next() % 27; // up to the field's 27 characters, no trailing blank
        for (int i = 0; i < length; ++i)
            c.inputs[2 + 28 * t + i] = static_cast<std::uint8_t>('A' + next() % 26);
    }
    if (HasOutputs(model)) {
        const OutputForm form = OutputFormOf(model, firmware);
        c.outputs.assign(OutputBytes(form), 0);
        for (auto& b : c.outputs)
            b = next();
        // Sets bit 4 when the zone nibble is zero and clears it otherwise: 0x20 becomes 0x30, 0x15
        // becomes 0x05.
        auto noZone = [](std::uint8_t zoneByte) {
            return static_cast<std::uint8_t>((zoneByte & 0x0F) == 0 ? zoneByte | 0x10 : zoneByte & ~0x10);
        };
        if (form == OutputForm::Short) {
            c.outputs[0] &= 0xF0;
            // Byte 1 keeps only its zone nibble before noZone, so 0x07 stays 0x07 and 0x00 becomes
            // 0x10.
            c.outputs[1] = noZone(c.outputs[1] & 0x0F);
        } else {
            // Each 12-byte record has bits 2-3 of its first byte cleared and its second byte
            // passed through noZone.
            for (std::size_t r = 0; r < c.outputs.size(); r += 12) {
                c.outputs[r] &= 0xF3;
                c.outputs[r + 1] = noZone(c.outputs[r + 1]);
            }
            c.outputs[1] &= 0xF0; // the first record without a zone
            c.outputs[1] |= 0x10;
        }
        c.wiegandSize = next();
        c.wiegandPosition = next();
    }
    // Byte 1 is limited to 0-3; byte 0 is not set here.
    for (std::size_t i = 2; i < c.apb.size(); ++i)
        c.apb[i] = next();
    c.apb[1] = next() & 0x03;
    for (std::size_t i = 0; i < 192; ++i)
        c.holidays[i] = next();
    c.daylightMode = next() % 3;
    for (auto& b : c.doorSchedule)
        b = next();
    // Only zones 2-15 are filled; zones 0 and 1 are not set here.
    for (int z = 2; z <= 15; ++z)
        for (auto& b : c.zones[z])
            b = next();
    c.zones[2][64] = 0x80; // the lowest 32-bit date value
    c.zones[2][65] = c.zones[2][66] = c.zones[2][67] = 0;
    if (HasTransLog(model, firmware))
        for (auto& b : c.transLog)
            b = next();
    // Gateway memory appears only on models from 4 up marked as gateways, with the battery always
    // on.
    if (model >= 4 && gateway) {
        c.inputPolarity = next();
        c.secondRelay = next();
        c.battery = true;
    }
    if (model == 1) {
        for (int i = 0; i < 6; ++i)
            c.fac[i] = next();
    } else if (HasFac(model)) {
        for (auto& b : c.fac)
            b = next();
        // The count is 1-16.
        c.facCount = static_cast<std::uint8_t>(1 + next() % 16);
    }
    return c;
}

} // namespace sim
