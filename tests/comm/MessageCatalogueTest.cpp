// Every message builder against the panel simulator: the exact frame that reaches the panel over a
// loopback TCP channel, what the panel decodes from it, and the input each builder refuses.
#include "EngineFixture.h"

#include "comm/Crc16.h"
#include "platform/vcl/Clock.h"
#include "sim/MessageDecoder.h"

#include <cctype>
#include <functional>

using namespace comm;
using namespace commtest;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Build = std::function<void(TQVProtocolForm&, PortHandle)>;

// The two-byte value the fixture's channel password maps to; each "PW" token in an expected
// message expands to it, high byte first, and every row resets the channel to it before building.
const std::uint16_t ChannelValue = NetworkPasswordValueOf(Password);
// The value of the password string "90517"; the "DP" token expands to it, which is what the
// TxReqConfigDefPass row expects in place of the channel's own value.
const std::uint16_t DefaultValue = NetworkPasswordValueOf("90517");

// count bytes counting up from first (wrapping at 0xFF): blocks whose every byte shows where it went.
Bytes Seq(std::uint8_t first, std::size_t count)
{
    // The 8-bit cast wraps the count, so Seq(0xFE, 3) gives FE FF 00; a builder that drops,
    // repeats or shifts a byte shows up as a break in the run.
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// A message written out without its CRC: hex bytes; PW the channel's password value and DP the factory
// default's; hh*n n copies of a byte; @hh:n n bytes counting up from hh; "text" its characters.
Bytes Msg(const std::string& text)
{
    // Parses left to right: spaces are skipped, a quoted run is copied as characters, and anything
    // else is a token ending at the next space, tab or newline.
    Bytes bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '"') {
            // The quotes themselves are not copied and no terminator is added, so "\"Door 12\" 00"
            // yields the seven characters and then one zero byte.
            const std::size_t end = text.find('"', i + 1);
            bytes.insert(bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(i + 1),
                text.begin() + static_cast<std::ptrdiff_t>(end));
            i = end + 1;
        } else {
            std::size_t end = text.find_first_of(" \t\n", i);
            if (end == std::string::npos)
                end = text.size();
            const std::string token = text.substr(i, end - i);
            i = end;
            // High byte first: a value of 0x1234 becomes 12 34, the order the decoder's
            // passwordValue and the valueOf lambda below read back from bytes 4 and 5.
            if (token == "PW" || token == "DP") {
                const std::uint16_t value = token == "PW" ? ChannelValue : DefaultValue;
                bytes.push_back(static_cast<std::uint8_t>(value >> 8));
                bytes.push_back(static_cast<std::uint8_t>(value));
            } else if (token[0] == '@') {
                const Bytes run = Seq(static_cast<std::uint8_t>(std::stoul(token.substr(1, 2), nullptr, 16)),
                    std::stoul(token.substr(4)));
                bytes.insert(bytes.end(), run.begin(), run.end());
            } else if (const std::size_t star = token.find('*'); star != std::string::npos) {
                bytes.insert(bytes.end(), std::stoul(token.substr(star + 1)),
                    static_cast<std::uint8_t>(std::stoul(token.substr(0, star), nullptr, 16)));
            } else {
                // A bare token is one hex byte, so "C9" gives 0xC9 and "1E" gives 0x1E; a token
                // wider than a byte is truncated by the cast.
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
            }
        }
    }
    return bytes;
}

// The frame that carries a message: preamble, source byte, message, CRC.
Bytes Framed(Bytes message)
{
    // Two zero bytes are added so that AppendCrc16, given the full length including them, has the
    // room for the CRC at the message's end.
    message.resize(message.size() + 2);
    AppendCrc16(message.data(), message.size());
    // The expected wire bytes are built with the same framing call the engine is expected to use,
    // so a row compares the whole frame and not just the payload.
    return BuildNetFrame(message.data(), message.size());
}

// The holiday block the holiday send passes: a leading byte, the daylight-saving byte, 3 bytes per
// holiday (month, day, year or 121 for every year), and 0xEE in the unused rest of its 130 bytes.
Bytes HolidayBlock()
{
    // Filling with 0xEE makes any byte read beyond the holidays a send was asked for show up as EE
    // in the frame instead of passing as padding.
    Bytes block(130, 0xEE);
    // After the leading byte and the daylight-saving byte 01 come 12/25/26, 1/1/121 (every year)
    // and 7/4/26, so a count of 2 sends 0C 19 1A 01 01 79 and a count of 3 adds 07 04 1A.
    const Bytes used = { 0xEE, 0x01, 12, 25, 26, 1, 1, 121, 7, 4, 26 };
    std::copy(used.begin(), used.end(), block.begin());
    return block;
}

// One catalogue row: the name is the SCOPED_TRACE label, and build is run on the fixture's engine
// with its open channel handle.
struct Golden {
    const char* name;
    Build build;
    std::string expected; // the message without CRC; empty when the builder must refuse
    std::string decoded = {}; // what the panel makes of it, when checked
};

// Rows are rebuilt on each call; the holiday block is captured by value, so each holiday lambda
// owns a copy that outlives this function.
std::vector<Golden> Catalogue()
{
    const Bytes holidays = HolidayBlock();
    return {
        // Requests
        { "TxRequestConfig to node 2", [](auto& e, auto h) { e.TxRequestConfig(h, 2); }, "02 03 00 07 PW" },
        { "TxRequestConfig to node 5", [](auto& e, auto h) { e.TxRequestConfig(h, 5); }, "05 02 00 07 PW" },
        { "TxReqConfigDefPass", [](auto& e, auto h) { e.TxReqConfigDefPass(h, 2); }, "02 03 00 07 DP" },
        { "TxRequestTrans", [](auto& e, auto h) { e.TxRequestTrans(h, 5, 0x11); }, "05 02 11 02 PW",
            "2,  Request Trasaction to 5 flags 11: code=17" },
        { "TxRequestTags", [](auto& e, auto h) { e.TxRequestTags(h, 5); }, "05 02 00 29 PW" },
        { "TxRequestSelfTest", [](auto& e, auto h) { e.TxRequestSelfTest(h, 5, 3); }, "05 02 03 18 PW" },
        { "TxRequestStatus", [](auto& e, auto h) { e.TxRequestStatus(h, 5); }, "05 02 00 15 PW" },
        { "TxRequestStatusSN 1234", [](auto& e, auto h) { e.TxRequestStatusSN(h, 5, "1234"); },
            "05 02 D2 15 PW" },
        { "TxRequestStatusSN -1", [](auto& e, auto h) { e.TxRequestStatusSN(h, 5, "-1"); },
            "05 02 FF 15 PW" },
        { "TxRequestStatusSN not a number", [](auto& e, auto h) { e.TxRequestStatusSN(h, 5, "12a"); },
            "05 02 00 15 PW" },
        { "TxRequestRdrState", [](auto& e, auto h) { e.TxRequestRdrState(h, 5); }, "05 02 00 64 PW" },
        { "TxRequestInputConfig", [](auto& e, auto h) { e.TxRequestInputConfig(h, 5); }, "05 02 00 20 PW" },
        { "TxRequestTransStats", [](auto& e, auto h) { e.TxRequestTransStats(h, 5); }, "05 02 00 2F PW" },
        { "TxRequestApb", [](auto& e, auto h) { e.TxRequestApb(h, 5); }, "05 02 00 26 PW" },
        { "TxRequestFAC", [](auto& e, auto h) { e.TxRequestFAC(h, 5); }, "05 02 00 32 PW" },
        { "TxRequestBatteryStatus", [](auto& e, auto h) { e.TxRequestBatteryStatus(h, 5); },
            "05 02 00 50 PW" },
        { "TxRequestInputPolarity", [](auto& e, auto h) { e.TxRequestInputPolarity(h, 5); },
            "05 02 00 53 PW" },
        { "TxRequestTCP extended", [](auto& e, auto h) { e.TxRequestTCP(h, 5, true); }, "05 02 80 56 PW" },
        { "TxRequestTCP", [](auto& e, auto h) { e.TxRequestTCP(h, 5, false); }, "05 02 00 56 PW" },
        { "TxReqHoliday", [](auto& e, auto h) { e.TxReqHoliday(h, 5, 0x101); }, "05 02 01 23 PW" },
        { "TxRequestRdrId to node 2", [](auto& e, auto h) { e.TxRequestRdrId(h, 2); }, "02 03 00 35 PW" },
        { "TxRequestTimeDate", [](auto& e, auto h) { e.TxRequestTimeDate(h, 5); }, "05 02 00 38 PW" },
        { "TxReqTimeStamp", [](auto& e, auto h) { e.TxReqTimeStamp(h, 5, 258); }, "05 02 02 3A PW" },
        { "TxRequestGrpRpt", [](auto& e, auto h) { e.TxRequestGrpRpt(h, 5); }, "05 02 00 3D PW" },
        { "TxRequestHallRpt", [](auto& e, auto h) { e.TxRequestHallRpt(h, 5); }, "05 02 00 3F PW" },
        { "TxRequestCtrlID", [](auto& e, auto h) { e.TxRequestCtrlID(h, 5); }, "05 02 80 41 PW" },
        { "TxRequestCtrlID2", [](auto& e, auto h) { e.TxRequestCtrlID2(h, 5); }, "05 02 C0 41 PW" },
        { "TxRequestCtrlID3", [](auto& e, auto h) { e.TxRequestCtrlID3(h, 5); }, "05 02 E0 41 PW" },
        { "TxRequestDeviceStatus", [](auto& e, auto h) { e.TxRequestDeviceStatus(h, 5); }, "05 02 00 59 PW" },
        { "TxRequestOutputCfg", [](auto& e, auto h) { e.TxRequestOutputCfg(h, 5, 3); }, "05 02 03 44 PW" },
        { "TxRequestWiegand", [](auto& e, auto h) { e.TxRequestWiegand(h, 5); }, "05 02 00 49 PW" },
        { "TxRequestTransLog", [](auto& e, auto h) { e.TxRequestTransLog(h, 5); }, "05 02 00 4D PW" },
        { "TxRequestConfig2Params", [](auto& e, auto h) { e.TxRequestConfig2Params(h, 5); },
            "05 02 00 61 PW" },
        { "TxRequestTimeZone 0 asks for 1", [](auto& e, auto h) { e.TxRequestTimeZone(h, 5, 0); },
            "05 02 00 1B PW 00 01" },
        { "TxRequestTimeZone 1", [](auto& e, auto h) { e.TxRequestTimeZone(h, 5, 1); },
            "05 02 00 1B PW 00 01" },
        { "TxRequestTimeZone 7", [](auto& e, auto h) { e.TxRequestTimeZone(h, 5, 7); },
            "05 02 00 1B PW 00 07" },
        { "TxRequestInOut", [](auto& e, auto h) { e.TxRequestInOut(h, 5, 0x1234); }, "05 02 00 47 PW 12 34" },
        { "TxRequestCardStatus", [](auto& e, auto h) { e.TxRequestCardStatus(h, 5, 100, 300); },
            "05 02 00 11 PW 00 64 01 2C" },
        { "a node above 223", [](auto& e, auto h) { e.TxRequestStatus(h, 224); }, "" },

        // Short commands
        { "TxAck", [](auto& e, auto h) { e.TxAck(h, 5, 22); }, "05 02 16 04",
            "4,  Ack to 5 flags 16: acknowledged=22" },
        { "TxRetransmit", [](auto& e, auto h) { e.TxRetransmit(h, 5, 1); }, "05 02 01 0F" },
        { "TxClearTransBuff", [](auto& e, auto h) { e.TxClearTransBuff(h, 5); }, "05 02 00 31 PW" },
        { "TxApbForgive", [](auto& e, auto h) { e.TxApbForgive(h, 5, 1, 100); },
            "05 02 00 1A PW 00 01 00 64" },
        { "TxSetDoorMode to every reader", [](auto& e, auto h) { e.TxSetDoorMode(h, 0, 3, 0); },
            "00 02 00 17 PW 00 03", "23, Set Door Mode to 0 flags 00: parameter=0 mode=3" },
        { "TxSetDoorMode to node 2", [](auto& e, auto h) { e.TxSetDoorMode(h, 2, 1, 0x20); },
            "02 02 00 17 PW 20 01" },
        { "TxLockdownMode", [](auto& e, auto h) { e.TxLockdownMode(h, 5, 1, 0x0203, 0x0405, 6, 7); },
            "05 02 06 66 PW 01 07 02 03 04 05" },
        { "TxPCServerStatus to node 0", [](auto& e, auto h) { e.TxPCServerStatus(h, 0, true, false, "12"); },
            "00 02 00 06 PW 80 00" },
        { "TxPCServerStatus serial not a number",
            [](auto& e, auto h) { e.TxPCServerStatus(h, 4, false, false, "x"); }, "04 02 00 06 PW 00 00" },
        { "TxPCServerStatus", [](auto& e, auto h) { e.TxPCServerStatus(h, 5, true, true, "300"); },
            "05 02 00 06 PW C1 2C" },
        { "TxGroupControl marked", [](auto& e, auto h) { e.TxGroupControl(h, 9, 7, true); },
            "09 02 07 0E PW 00 40 00*26",
            "14, Group Control to 9 flags 07: command=7 nodeMap=[00 40"
            " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]"
            " marked=\"9\"" },
        { "TxGroupControl unmarked", [](auto& e, auto h) { e.TxGroupControl(h, 9, 7, false); },
            "09 02 07 0E PW 00*28" },
        { "TxGroupControl node 223", [](auto& e, auto h) { e.TxGroupControl(h, 223, 1, true); },
            "DF 02 01 0E PW 00*27 01" },
        { "TxSetBatteryStatus", [](auto& e, auto h) { e.TxSetBatteryStatus(h, 5, true); },
            "05 02 00 52 PW 01 00" },
        { "TxSetWiegand", [](auto& e, auto h) { e.TxSetWiegand(h, 5, 0x1A, 0x2B); }, "05 02 00 4B PW 1A 2B" },
        { "TxSetInputPolarity",
            [](auto& e, auto h) {
                // The two polarity bytes follow the password unchanged, 81 42, giving a ten-byte
                // message.
                e.TxSetInputPolarity(h, 5, Bytes { 0x81, 0x42 });
            },
            "05 02 00 55 PW 81 42" },
        { "TxSetConfig2",
            [](auto& e, auto h) {
                // A two-byte block is passed through as 03 04; the next row shows that a one-byte
                // block is refused and nothing is queued.
                e.TxSetConfig2(h, 5, Bytes { 3, 4 });
            },
            "05 02 00 63 PW 03 04" },
        { "TxSetConfig2 short block", [](auto& e, auto h) { e.TxSetConfig2(h, 5, Bytes { 3 }); }, "" },
        { "TxSetServiceHours", [](auto& e, auto h) { e.TxSetServiceHours(h, 5, 1000); },
            "05 02 00 C9 PW 03 E8" },
        { "TxTimeSynch", [](auto& e, auto h) { e.TxTimeSynch(h, 5, Seq(0x20, 7)); },
            "05 02 00 0B PW @20:7 00" },
        { "TxTestPassThrough", [](auto& e, auto h) { e.TxTestPassThrough(h); },
            "00 02 30 4C 0A 0D \"This is a test of the Pass Through Message\" 0A 0D 00 00" },
        { "TxResetPanel", [](auto& e, auto h) { e.TxResetPanel(h, 5); }, "05 02 00 FE PW" },
        { "TxGatewayDiscn", [](auto& e, auto h) { e.TxGatewayDiscn(h, 5); }, "05 02 00 FF 00 00" },

        // Card, schedule and configuration set messages
        { "TxProgCards", [](auto& e, auto h) { e.TxProgCards(h, 5, 1, 500, 2, true); },
            "05 02 82 10 PW 00 01 01 F4" },
        { "TxSetCardStatus cards 1-4",
            [](auto& e, auto h) {
                // Cards 1 to 4 give count byte 04 = 4 - 1 + 1, then the first card as three bytes
                // 00 00 01; bit 0 of the flags byte is set because both trailing arguments are
                // false.
                e.TxSetCardStatus(h, 5, 0x0102, 1, 4, Bytes { 0x11, 0x22 }, false, false);
            },
            "05 02 01 13 PW 01 02 04 00 00 01 11 22",
            "19, Set Card Status to 5 flags 01: value=258 cards=4 first=1 status=[11 22]" },
        { "TxSetCardStatus cards 2-4",
            [](auto& e, auto h) {
                // Cards 2 to 4 give count 03 and first card 00 00 02, still with two status bytes:
                // 4+2+2+1+3+2 = 14 bytes, already even.
                e.TxSetCardStatus(h, 5, 0x0102, 2, 4, Bytes { 0x11, 0x22 }, false, false);
            },
            "05 02 01 13 PW 01 02 03 00 00 02 11 22" },
        { "TxSetCardStatus cards 2-5, count raised to even",
            [](auto& e, auto h) {
                // Cards 2 to 5 carry three status bytes: 4+2+2+1+3+3 = 15, so one 00 is appended
                // to keep the message even, which the length check in the test below requires.
                e.TxSetCardStatus(h, 5, 0x0102, 2, 5, Bytes { 0x11, 0x22, 0x33 }, false, false);
            },
            "05 02 01 13 PW 01 02 04 00 00 02 11 22 33 00" },
        { "TxSetCardStatus bit 7",
            [](auto& e, auto h) {
                // The last argument true adds bit 7 to bit 0, giving flags 0x81; value 7 is sent
                // as 00 07, and the single card 3..3 gives count 01.
                e.TxSetCardStatus(h, 5, 7, 3, 3, Bytes { 0x5A, 0x6B }, false, true);
            },
            "05 02 81 13 PW 00 07 01 00 00 03 5A 6B" },
        { "TxSetCardStatus without bit 0",
            [](auto& e, auto h) {
                // The sixth argument true leaves bit 0 clear, so the flags byte is 00 while the
                // rest matches the bit 7 row.
                e.TxSetCardStatus(h, 5, 7, 3, 3, Bytes { 0x5A, 0x6B }, true, false);
            },
            "05 02 00 13 PW 00 07 01 00 00 03 5A 6B" },
        { "TxSetCardStatus 255 cards",
            [](auto& e, auto h) { e.TxSetCardStatus(h, 5, 0, 1, 255, Seq(0, 128), false, false); },
            "05 02 01 13 PW 00 00 FF 00 00 01 @00:128" },
        { "TxSetCardStatus 256 cards",
            [](auto& e, auto h) { e.TxSetCardStatus(h, 5, 0, 1, 256, Seq(0, 128), false, false); }, "" },
        { "TxSetCardStatus card 0",
            [](auto& e, auto h) {
                // A first card of 0 is refused outright, even though four cards and two status
                // bytes would otherwise fit the 1 to 4 row's shape.
                e.TxSetCardStatus(h, 5, 0, 0, 4, Bytes { 1, 2 }, false, false);
            },
            "" },
        { "TxSetCardStatus last before first",
            [](auto& e, auto h) { e.TxSetCardStatus(h, 5, 0, 10, 3, Bytes(8), false, false); }, "" },
        { "TxSetCardStatus no status",
            [](auto& e, auto h) { e.TxSetCardStatus(h, 5, 0, 1, 4, {}, false, false); }, "" },
        { "TxSetCardStatus short status",
            [](auto& e, auto h) {
                // Cards 1 to 6 need more status bytes than the two given, as cards 1 to 4 already
                // take two, so the builder refuses instead of reading past the block.
                e.TxSetCardStatus(h, 5, 0, 1, 6, Bytes { 1, 2 }, false, false);
            },
            "" },
        { "TxProgPINRange 28 cards",
            [](auto& e, auto h) { e.TxProgPINRange(h, 5, false, 100, 127, Seq(0, 112), false); },
            "05 02 00 2E PW 00 64 00 7F @00:112" },
        { "TxProgPINRange clear all",
            [](auto& e, auto h) { e.TxProgPINRange(h, 5, true, 1, 1000, Seq(0, 112), false); },
            "05 02 80 2E PW 00 01 03 E8" },
        { "TxProgPINRange second",
            [](auto& e, auto h) { e.TxProgPINRange(h, 5, false, 1, 4, Seq(0, 16), true); },
            "05 02 01 2E PW 00 01 00 04" },
        { "TxProgPINRange without PINs",
            [](auto& e, auto h) { e.TxProgPINRange(h, 5, false, 1, 4, {}, false); },
            "05 02 00 2E PW 00 01 00 04", "46, Set PIN Range to 5 flags 00: first=1 last=4 pins=[]" },
        { "TxProgPINRange 29 cards",
            [](auto& e, auto h) { e.TxProgPINRange(h, 5, false, 100, 128, Seq(0, 116), false); }, "" },
        { "TxProgLimUse", [](auto& e, auto h) { e.TxProgLimUse(h, 5, 9, 0x0102, 0x0304, 0x0506); },
            "05 02 00 1F PW 00 09 05 06 01 02 03 04" },
        { "TxSetTimeZone", [](auto& e, auto h) { e.TxSetTimeZone(h, 5, 4, Seq(0x10, 68)); },
            "05 02 00 1D PW 00 04 @10:68" },
        { "TxSetApb", [](auto& e, auto h) { e.TxSetApb(h, 5, Seq(0x30, 10), 5); }, "05 02 05 28 PW @30:10" },
        { "TxSetHolidays 2", [holidays](auto& e, auto h) { e.TxSetHolidays(h, 5, 2, holidays); },
            "05 02 00 25 PW 02 01 0C 19 1A 01 01 79",
            "37, Set Holidays to 5 flags 00: block=0 count=2 dstMode=1 holidays=[0c 19 1a 01 01 79]" },
        { "TxSetHolidays 3, padded to even",
            [holidays](auto& e, auto h) { e.TxSetHolidays(h, 5, 3, holidays); },
            "05 02 00 25 PW 03 01 0C 19 1A 01 01 79 07 04 1A 00" },
        { "TxSetHolidays none", [holidays](auto& e, auto h) { e.TxSetHolidays(h, 5, 0, holidays); },
            "05 02 00 25 PW 00 01" },
        { "TxSetHolidays 33", [holidays](auto& e, auto h) { e.TxSetHolidays(h, 5, 33, holidays); }, "" },
        { "TxSetHolidayMem", [holidays](auto& e, auto h) { e.TxSetHolidayMem(h, 5, 0x102, 1, holidays); },
            "05 02 02 25 PW 01 01 0C 19 1A 00" },
        { "TxSetFAC", [](auto& e, auto h) { e.TxSetFAC(h, 5, Seq(1, 6)); }, "05 02 00 34 PW @01:6" },
        { "TxSetFAC16", [](auto& e, auto h) { e.TxSetFAC16(h, 5, 16, Seq(0x40, 32)); },
            "05 02 03 34 PW 00 10 @40:32" },
        { "TxSetNwPassword", [](auto& e, auto h) { e.TxSetNwPassword(h, 5, 0xBEEF, "NewPass"); },
            "05 02 00 1E BE EF \"NewPass\" 00*9",
            "30, Set Network Password to 5 flags 00: password=\"NewPass\"" },
        { "TxSetNwPassword 15 characters",
            [](auto& e, auto h) { e.TxSetNwPassword(h, 5, 0xBEEF, "ABCDEFGHIJKLMNO"); },
            "05 02 00 1E BE EF \"ABCDEFGHIJKLMNO\" 00" },
        { "TxSetNwPassword 16 characters",
            [](auto& e, auto h) { e.TxSetNwPassword(h, 5, 0xBEEF, "ABCDEFGHIJKLMNOP"); }, "" },
        { "TxSetRdrId", [](auto& e, auto h) { e.TxSetRdrId(h, 5, Seq(0x41, 20)); }, "05 02 00 37 PW @41:20" },
        { "TxSetConfig", [](auto& e, auto h) { e.TxSetConfig(h, 5, 9, Seq(1, 12)); },
            "05 02 09 09 PW @01:10" },
        { "TxSetInputConfig", [](auto& e, auto h) { e.TxSetInputConfig(h, 5, Seq(0, 114), false); },
            "05 02 00 22 PW @00:86" },
        { "TxSetInputConfig extended", [](auto& e, auto h) { e.TxSetInputConfig(h, 5, Seq(0, 114), true); },
            "05 02 80 22 PW @00:114" },
        { "TxSetOutputCfg", [](auto& e, auto h) { e.TxSetOutputCfg(h, 5, 2, Seq(0x50, 10)); },
            "05 02 02 46 PW @50:10" },
        { "TxSetOutput2Cfg", [](auto& e, auto h) { e.TxSetOutput2Cfg(h, 5, 2, Seq(0, 24)); },
            "05 02 82 46 PW @00:24" },
        { "TxSetOutput2Cfg 10 outputs", [](auto& e, auto h) { e.TxSetOutput2Cfg(h, 5, 10, Seq(0, 120)); },
            "" },
        { "TxSetOutput2Cfg no outputs", [](auto& e, auto h) { e.TxSetOutput2Cfg(h, 5, 0, Seq(0, 12)); }, "" },
        { "TxSetTimeStamp", [](auto& e, auto h) { e.TxSetTimeStamp(h, 5, 0x101, Seq(0x70, 8)); },
            "05 02 01 3C PW @70:8" },
        { "TxSetTransLog", [](auto& e, auto h) { e.TxSetTransLog(h, 5, Seq(0, 12)); },
            "05 02 00 4F PW @00:12" },
        { "TxChgBusAddr to node 2", [](auto& e, auto h) { e.TxChgBusAddr(h, 2, "Door 12", 9); },
            "02 03 00 14 PW 00 09 \"Door 12\" 00 00 00",
            "20, Change Bus Address to 2 flags 00 from 3: address=9 text=\"Door 12\"" },
        { "TxChgBusAddr 9 characters", [](auto& e, auto h) { e.TxChgBusAddr(h, 5, "ABCDEFGHI", 9); },
            "05 02 00 14 PW 00 09 \"ABCDEFGHI\" 00" },
        { "TxChgBusAddr 10 characters", [](auto& e, auto h) { e.TxChgBusAddr(h, 5, "ABCDEFGHIJ", 9); }, "" },
        { "TxSetCtrlID", [](auto& e, auto h) { e.TxSetCtrlID(h, 5, Seq(0, 20)); }, "05 02 00 43 PW @00:20" },
        { "TxSetCtrlIDEx", [](auto& e, auto h) { e.TxSetCtrlIDEx(h, 5, Seq(0, 20), 0x40); },
            "05 02 40 43 PW @00:20" },

        // Network, firmware and wireless messages
        { "TxSetTCP with gateway port", [](auto& e, auto h) { e.TxSetTCP(h, 5, 0x80, Seq(0, 66)); },
            "05 02 80 58 PW @00:66" },
        { "TxSetTCP", [](auto& e, auto h) { e.TxSetTCP(h, 5, 0x40, Seq(0, 66)); }, "05 02 40 58 PW @00:64" },
        { "TxSetMACAddr", [](auto& e, auto h) { e.TxSetMACAddr(h, 5, Seq(0, 18)); },
            "05 02 00 CA PW @00:18" },
        { "TxSetTCPParams", [](auto& e, auto h) { e.TxSetTCPParams(h, 5, Seq(0, 66)); },
            "05 02 00 CB PW @00:66" },
        { "TxSetSerialNumber", [](auto& e, auto h) { e.TxSetSerialNumber(h, 5, Seq(0, 10)); },
            "05 02 00 C8 PW @00:10" },
        { "TxDownloadFirmware 116 bytes",
            [](auto& e, auto h) { e.TxDownloadFirmware(h, 5, Seq(0, 116), 116, 1, 0x0203, 4); },
            "05 02 74 0A PW 01 04 02 03 @00:116" },
        { "TxDownloadFirmware 117 bytes",
            [](auto& e, auto h) { e.TxDownloadFirmware(h, 5, Seq(0, 117), 117, 1, 0x0203, 4); }, "" },
        { "TxDownloadFirmware block shorter than its length",
            [](auto& e, auto h) { e.TxDownloadFirmware(h, 5, Seq(0, 10), 11, 1, 0x0203, 4); }, "" },
        { "TxDownloadFirmwareNoNode 108 bytes",
            [](auto& e, auto h) {
                // The byte count 108 goes in byte 2 as 6C, the serial text is followed by one
                // zero, and the arguments 2, 0x10 and 5 come out as 02 05 00 10, not in call
                // order; 108 is the largest size accepted.
                e.TxDownloadFirmwareNoNode(h, 0, Seq(0, 108), 108, 2, 0x10, 5, "AB12345");
            },
            "00 02 6C BF PW \"AB12345\" 00 02 05 00 10 @00:108" },
        { "TxDownloadFirmwareNoNode 109 bytes",
            [](auto& e, auto h) {
                // One byte over the 108 accepted above, so the builder refuses and the wire stays
                // empty.
                e.TxDownloadFirmwareNoNode(h, 0, Seq(0, 109), 109, 2, 0x10, 5, "AB12345");
            },
            "" },
        { "TxSetPanelConfig",
            [](auto& e, auto h) { e.TxSetPanelConfig(h, 0, "PNL0001", 1, 0x0203, 0x0405, 6, 0x0708090A); },
            "00 02 00 BE PW \"PNL0001\" 00 01 06 02 03 04 05 07 08 09 0A 00*34",
            "190, Set Panel config to 0 flags 00: serial=\"PNL0001\" a=1 d=6 b=515 c=1029 e=117967114" },
        { "TxReqPanelConfig", [](auto& e, auto h) { e.TxReqPanelConfig(h, 0, "PNL0001"); },
            "00 02 00 C3 PW \"PNL0001\" 00" },
        { "TxReqPanelConfig short serial", [](auto& e, auto h) { e.TxReqPanelConfig(h, 0, "P1"); },
            "00 02 00 C3 PW \"P1\" 00*6" },
        { "TxReqWirelessRdrs", [](auto& e, auto h) { e.TxReqWirelessRdrs(h, 0, "PNL0001", 3); },
            "00 02 00 C1 PW \"PNL0001\" 00 03 00" },
        { "TxModifyWirelessRdrs",
            [](auto& e, auto h) { e.TxModifyWirelessRdrs(h, 0, 255, "PNL0001", "HUB0002", 1); },
            "00 02 00 C0 PW \"PNL0001\" 00 01 00 \"000000FF\" \"HUB0002\" 00",
            "192, Modify wireless readers to 0 flags 00: serial=\"PNL0001\" code=1 id=255 "
            "secondSerial=\"HUB0002\"" },
        { "TxSetWirelessConfig", [](auto& e, auto h) { e.TxSetWirelessConfig(h, 0, 0xABCDEF, "PNL0001", 2); },
            "00 02 00 C5 PW \"PNL0001\" 00 02 00 \"00ABCDEF\" 00*28" },
    };
}

// Trace lines since the last call.
std::vector<std::string> TraceLines(TQVProtocolForm& engine)
{
    // Reads until getNextDebugStr returns null, so a call also throws away any trace left from
    // earlier; the test uses that to start each row clean.
    std::vector<std::string> lines;
    while (const char* line = engine.getNextDebugStr())
        lines.emplace_back(line);
    return lines;
}

// A builder's refusal is seen only through its trace, by the word "refused" in any line, since a
// refusing builder queues nothing and sends nothing.
bool AnyRefusal(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("refused") != std::string::npos; });
}

} // namespace

// Each test starts with one TCP channel open to a panel simulator on the fixture's bus, with the
// engine's scheduler idle.
class MessageCatalogueTest : public EngineFixture {
protected:
    MessageCatalogueTest()
        : tcp(bus)
    {
        handle = OpenTcp(tcp);
        // Waiting until the random-wait timer stops means nothing from opening the channel is
        // still queued when a test begins.
        EXPECT_TRUE(WaitFor([&] { return !host.RandWaitTimerEnabled(); })); // the scheduler is idle
    }

    // Runs the scheduler on virtual time until the queue is empty.
    void Transmit(vcl::TestClock& clock)
    {
        // Each tick advances virtual time by one scheduler interval; the 200-tick cap ends the
        // loop if a queued message is never sent, and the later byte checks then fail.
        for (int tick = 0; tick < 200 && !engine.txQueEmpty(handle); ++tick)
            clock.Advance(RandWaitIntervalMs);
    }

    // Copied from the engine so that one Advance covers exactly one scheduler step.
    static constexpr int RandWaitIntervalMs = TQVProtocolForm::RandWaitInterval;
    // Declared before handle and built on the fixture's bus in the initializer list, so the
    // simulator exists when the constructor body opens the channel to it.
    sim::TcpPanelSimulator tcp;
    PortHandle handle = 0;
};

TEST_F(MessageCatalogueTest, EveryBuilderPutsItsExactFrameOnTheWire)
{
    // Virtual time: the scheduler runs only when Transmit advances this clock, so nothing is sent
    // before the refusal checks.
    vcl::TestClock clock;
    for (const Golden& row : Catalogue()) {
        SCOPED_TRACE(row.name);
        // A password-setting row changes the channel's value, and every later row's "PW" bytes
        // assume ChannelValue.
        engine.SetNetworkPassword(handle, Password); // a row may have given the channel a new one
        // Clearing the bus makes RawReceived and Received hold only this row's traffic, so the
        // equality below compares one frame.
        bus.Clear();
        TraceLines(engine);
        row.build(engine, handle);

        // A refusing row must queue nothing, leave a refusal trace, and put no bytes on the wire
        // even after the scheduler has run.
        if (row.expected.empty()) {
            EXPECT_TRUE(engine.txQueEmpty(handle));
            EXPECT_TRUE(AnyRefusal(TraceLines(engine)));
            Transmit(clock);
            EXPECT_TRUE(bus.RawReceived().empty());
            continue;
        }
        // No refusal may be traced for a row that is expected to send.
        EXPECT_FALSE(AnyRefusal(TraceLines(engine)));
        const Bytes message = Msg(row.expected);
        const Bytes frame = Framed(message);
        Transmit(clock);
        // TCP delivery to the simulator is asynchronous, so the bytes are awaited before they are
        // compared.
        EXPECT_TRUE(bus.WaitForBytes(frame.size(), 10s));
        EXPECT_EQ(bus.RawReceived(), frame);
        // Each expected message has even length; the padding rows, such as cards 2 to 5 and three
        // holidays, exist to satisfy this.
        EXPECT_EQ(message.size() % 2, 0u);

        // Comparing raw bytes alone would pass a frame the panel splits or merges, so exactly one
        // decoded message is required.
        if (bus.ReceivedCount() != 1u) {
            ADD_FAILURE() << "the panel took " << bus.ReceivedCount() << " messages";
            continue;
        }
        const sim::ReceivedMessage received = bus.Received()[0];
        EXPECT_TRUE(received.crcOk);
        const sim::DecodedMessage decoded = sim::Decode(received.bytes);
        // Byte 3 is the type and byte 0 the node, so for "05 02 00 15 PW" the decoder must report
        // type 0x15 for node 5.
        EXPECT_EQ(decoded.type, message[3]);
        EXPECT_EQ(decoded.node, message[0]);
        // The decoder finds a password exactly when the type table says the type has one; Ack
        // (type 4, "05 02 16 04") has none.
        EXPECT_EQ(decoded.passwordValue.has_value(), HasPasswordField(message[3]));
        if (!row.decoded.empty()) {
            EXPECT_EQ(decoded.ToString(), row.decoded);
        }
    }
}

TEST_F(MessageCatalogueTest, ARefusedPasswordNeverReachesTheTraceOrTheChannel)
{
    // With tracing on, any password text a refused builder wrote to the trace would show up in the
    // lines checked below.
    engine.debugOn(1);
    // Nineteen characters exceed the fifteen the catalogue accepts, so this is refused.
    engine.TxSetNwPassword(handle, 5, ChannelValue, "TopSecretPassword42");
    const auto lines = TraceLines(engine);
    ASSERT_TRUE(AnyRefusal(lines));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("TopSecret"), std::string::npos) << line;
    // After a refusal the channel keeps both its old password value and its text.
    EXPECT_EQ(engine.NetworkPasswordValue(handle), ChannelValue);
    EXPECT_EQ(engine.getAsciiPassStr(handle), Password);
}

TEST_F(MessageCatalogueTest, ANewPasswordIsUsedByEveryLaterMessageAndByHandleZero)
{
    sim::PanelBus bus2;
    bus2.SetPassword("Other");
    sim::TcpPanelSimulator tcp2(bus2);
    // The second channel uses its own password, so its value differs from the first channel's and
    // the two can be told apart on the wire.
    const PortHandle second = OpenTcp(tcp2, "Other");
    ASSERT_TRUE(WaitFor([&] { return !host.RandWaitTimerEnabled(); }));
    vcl::TestClock clock;
    const std::uint16_t otherValue = NetworkPasswordValueOf("Other");
    const std::uint16_t freshValue = NetworkPasswordValueOf("Fresh");
    // The password value sits in bytes 4 and 5, high byte first, as Msg writes "PW".
    auto valueOf = [](const sim::ReceivedMessage& message) {
        return static_cast<std::uint16_t>(message.bytes[4] << 8 | message.bytes[5]);
    };
    // Runs until both channels' queues are empty, under the same 200-tick cap as Transmit.
    auto transmitAll = [&] {
        for (int tick = 0; tick < 200 && !(engine.txQueEmpty(handle) && engine.txQueEmpty(second)); ++tick)
            clock.Advance(RandWaitIntervalMs);
    };

    // The most recently opened channel gives handle 0 its value.
    engine.TxRequestStatus(AllChannels, 0);
    // Both panels get the "Other" value because the second channel was opened last, not the first
    // channel's ChannelValue.
    transmitAll();
    ASSERT_TRUE(bus.WaitForMessages(1, 10s));
    ASSERT_TRUE(bus2.WaitForMessages(1, 10s));
    EXPECT_EQ(valueOf(bus.Received()[0]), otherValue);
    EXPECT_EQ(valueOf(bus2.Received()[0]), otherValue);

    // The password message carries the value the panels have now; the channel's later messages, and
    // those for handle 0, carry the new one; the other channel keeps its own.
    engine.TxSetNwPassword(handle, 5, ChannelValue, "Fresh");
    // Queued after the password message on the same channel; it is received as first[2], a type 7
    // message carrying the new value.
    engine.TxRequestConfig(handle, 5);
    engine.TxRequestStatus(AllChannels, 0);
    engine.TxRequestStatus(second, 0);
    transmitAll();
    // The first bus holds the earlier status, the password message, the config request and the
    // all-channel status; the second holds the earlier status and its two new ones.
    ASSERT_TRUE(bus.WaitForMessages(4, 10s));
    ASSERT_TRUE(bus2.WaitForMessages(3, 10s));
    const auto first = bus.Received();
    // The password message itself carries the value the caller passed, ChannelValue, since the
    // panel still holds that value until the message arrives.
    EXPECT_EQ(valueOf(first[1]), ChannelValue);
    EXPECT_EQ(sim::Decode(first[1].bytes).Text("password"), "Fresh");
    EXPECT_EQ(valueOf(first[2]), freshValue);
    EXPECT_EQ(first[2].bytes[3], 7);
    EXPECT_EQ(valueOf(first[3]), freshValue);
    const auto other = bus2.Received();
    // Handle 0 now takes the value just set on the first channel, even on the second channel's
    // panel, while a message for the second channel keeps "Other".
    EXPECT_EQ(valueOf(other[1]), freshValue);
    EXPECT_EQ(valueOf(other[2]), otherValue);

    // Sent to every channel, the new password becomes every channel's.
    engine.TxSetNwPassword(AllChannels, 0, freshValue, "Newest");
    // Setting through AllChannels updates every open channel and handle 0 at once; only engine
    // state is checked here, so no time needs to pass.
    EXPECT_EQ(engine.NetworkPasswordValue(handle), NetworkPasswordValueOf("Newest"));
    EXPECT_EQ(engine.NetworkPasswordValue(second), NetworkPasswordValueOf("Newest"));
    EXPECT_EQ(engine.NetworkPasswordValue(AllChannels), NetworkPasswordValueOf("Newest"));
}

TEST_F(MessageCatalogueTest, AResetIsWrittenAheadOfEverythingQueued)
{
    vcl::TestClock clock;
    // Queues a status request (type 21) and a tags request (type 41) ahead of the reset.
    engine.TxRequestStatus(handle, 5);
    engine.TxRequestTags(handle, 5);
    // One interval arms the first queued message without sending it, so the reset must get past a
    // send already under way.
    clock.Advance(RandWaitIntervalMs); // arms the first queued message
    ASSERT_TRUE(engine.Channel(handle)->sendArmed);

    engine.TxResetPanel(handle, 5);
    // The reset disarms the pending send and is written at once, with no clock advance, so it is
    // the only frame on the wire.
    EXPECT_FALSE(engine.Channel(handle)->sendArmed);
    const Bytes reset = Framed(Msg("05 02 00 FE PW"));
    ASSERT_TRUE(bus.WaitForBytes(reset.size(), 10s));
    EXPECT_EQ(bus.RawReceived(), reset);
    // Both earlier messages stay queued; the reset did not replace or drop them.
    EXPECT_EQ(engine.QueuedMessages(handle), 2);

    Transmit(clock);
    ASSERT_TRUE(bus.WaitForMessages(3, 10s));
    // After the reset the queue drains in its original order: status (21), then tags (41).
    EXPECT_EQ(bus.Received()[1].bytes[3], 21);
    EXPECT_EQ(bus.Received()[2].bytes[3], 41);
}

TEST_F(MessageCatalogueTest, AResetForHandleZeroReachesEveryOpenChannel)
{
    sim::PanelBus bus2;
    sim::TcpPanelSimulator tcp2(bus2);
    // The second channel uses the same password, so both panels are expected to see ChannelValue.
    OpenTcp(tcp2, Password);

    // Written at once to every open channel, since no clock is advanced before the waits below.
    engine.TxResetPanel(AllChannels, 0);
    ASSERT_TRUE(bus.WaitForMessages(1, 10s));
    ASSERT_TRUE(bus2.WaitForMessages(1, 10s));
    for (const sim::PanelBus* panels : { &bus, &bus2 }) {
        const auto received = sim::DecodeReceived(*panels);
        ASSERT_EQ(received.size(), 1u);
        // Type 254 is 0xFE, the reset type, sent to node 0 on each panel.
        EXPECT_EQ(received[0].type, 254);
        EXPECT_EQ(received[0].node, 0);
        EXPECT_EQ(received[0].passwordValue, ChannelValue);
    }
}
