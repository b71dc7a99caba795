/*
 * Supplies the English fallback texts for the engine's string-table ids. EngineText first matches
 * a few fixed ids in a switch. It then maps two id ranges onto constant tables, door state names
 * and message type names, by subtracting each range's base.
 */
#include "comm/EngineTexts.h"

#include <array>

namespace comm {

namespace {

// Entry n names message type n, prefixed with its number. The size of 103 must match the
// MessageTypeNameBase + 102 bound checked in EngineText.
constexpr std::array<const char*, 103> MessageTypeNames = {
    "0,  Request Node ID",
    "1,  Node ID Used",
    "2,  Request Trasaction",
    "3,  Transaction Report",
    "4,  Ack",
    "5,  Print Server Status",
    "6,  PC Server Status",
    "7,  Request Configuration",
    "8,  Configuration Report",
    "9,  Set Configuration",
    "10, Download Reader SW",
    "11, Time Synch",
    "12, Real Time Transaction",
    "13, PC logon status",
    "14, Group Control",
    "15, Re-Transmit Last Msg",
    "16, Program Cards",
    "17, Request Card Status",
    "18, Card Status Report",
    "19, Set Card Status",
    "20, Change Bus Address",
    "21, Request Reader Status",
    "22, Reader Status Report",
    "23, Set Door Mode",
    "24, Request Self Test",
    "25, Self Test Report",
    "26, Antipassback Forgive",
    "27, Request Time Zone",
    "28, Time Zone Report",
    "29, Set Time Zone",
    "30, Set Network Password",
    "31, Program Limited Use",
    "32, Request Input Config",
    "33, Input Config Report",
    "34, Set Input Config",
    "35, Request Holidays",
    "36, Holiday Report",
    "37, Set Holidays",
    "38, Request Apb Config",
    "39, Antipassback Report",
    "40, Set APB",
    "41, Request Tag Report",
    "42, Tag Report",
    "43, Real apb status",
    "44, Request PIN Range",
    "45, PIN Report",
    "46, Set PIN Range",
    "47, Request trans stats",
    "48, Trans stats report",
    "49, Clear trans buffer",
    "50, Request FAC",
    "51, FAC Report",
    "52, Set FAC",
    "53, Request Reader ID",
    "54, Reader ID report",
    "55, Set Reader ID",
    "56, Request Time-Date",
    "57, Time-Date report",
    "58, Request Time Stamp",
    "59, Time Stamp report",
    "60, Set Time Stamp",
    "61, Request Group report",
    "62, Group report",
    "63, Request hall report",
    "64, Hall report",
    "65, Request QV-LPX ID",
    "66, QV-LPX ID report",
    "67, Set QV-LPX ID",
    "68, Request Output config",
    "69, Output Config report",
    "70, Set Output Config",
    "71, Request In/Out status",
    "72, In/Out status report",
    "73, Request wiegand",
    "74, Wiegand report",
    "75, Set wiegand",
    "76, ",
    "77, Request Transaction Log",
    "78, Transaction Log report",
    "79, Set Transaction Log",
    "80, Request Battery status",
    "81, Battery status report",
    "82, Set Battery status",
    "83, Request Input Polarity status",
    "84, Input Polarity report",
    "85, Set Input Polarity",
    "86, Request TCP/IP status",
    "87, TCP/IP report",
    "88, Set TCP/IP",
    "89, Request device status",
    "90, Device status report",
    "91, Request Wireless LAN",
    "92, Wireless LAN report",
    "93, Set Wireless LAN ",
    "94, Request Modem Setup",
    "95, Modem Setup report",
    "96, Set Modem Setup report",
    "97, Request Configuration 2",
    "98, Configuration 2 report",
    "99, Set Configuration 2 report",
    "100, Request Door State",
    "101, Door State report",
    "102, Set Lockdown Mode",
};

// Entry 0 is door state 7 and entry 14 is door state 21, the same range DorvelleDoorStatus names.
constexpr std::array<const char*, 15> DoorStateTexts = {
    "Door Disabled",
    "Door Tamper",
    "Arming Circuit",
    "Door Monitor",
    "Door Bell",
    "Remote Active",
    "Remote Open",
    "Active (Normal)",
    "Inactive Unlocked",
    "Inactive via Input",
    "Inactive Lock",
    "Need Facility Code",
    "Inactive Unlocked Timed",
    "Unlock via Door Schedule",
    "User defined",
};

} // namespace

std::string EngineText(int id)
{
    using namespace EngineTextId;
    // The fixed ids are checked first, and none of them lies inside either range.
    switch (id) {
    case Received:
        return "Received ";
    case Bytes:
        return " bytes";
    case BadMessageType:
        return "Bad message type!";
    case BadCrc:
        return "Bad crc!";
    case IncompleteTimeout:
        return "Incomplete message timeout!";
    // DoorStateUnknown is DoorStateBase + 22, just past the named states, so it is a case of its
    // own rather than a table entry.
    case DoorStateUnknown:
        return "Unknown";
    default:
        break;
    }
    // Example: id 1200 is DoorStateBase + 7 and gives entry 0, "Door Disabled".
    if (id >= DoorStateBase + 7 && id <= DoorStateBase + 21)
        return DoorStateTexts[id - DoorStateBase - 7];
    // Example: id 1311 gives entry 11, "11, Time Synch".
    if (id >= MessageTypeNameBase && id <= MessageTypeNameBase + 102)
        return MessageTypeNames[id - MessageTypeNameBase];
    // The host's default LoadString passes this empty text on unchanged.
    return {};
}

} // namespace comm
