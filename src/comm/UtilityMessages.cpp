// TQVProtocolForm: the extended panel's wireless LAN, modem and production-parameter messages, and the
// records its set messages carry.
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "comm/UtilitySettings.h"

#include <algorithm>

namespace comm {

namespace {

// Copies at most field characters of text into record at offset. A shorter text leaves the rest of
// the field at the zeros the record was built with. The callers keep offset plus field within N:
// 0+40 and 40+40 fit the 84 bytes, and 2+32 fits the 34.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& record, std::size_t offset, std::string_view text, std::size_t field)
{
    std::copy_n(text.begin(), std::min(text.size(), field), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

WirelessLanSettings MakeWirelessLanSettings(std::string_view key, std::string_view ssid, bool adHocNoMerge,
    std::uint8_t channel, std::uint8_t securityType, bool useModule)
{
    // Value-initialized, so every byte starts at 0; the texts depend on this for their zero
    // termination.
    WirelessLanSettings record {};
    PutText(record, 0, key, WirelessLanTextLength);
    PutText(record, 40, ssid, WirelessLanTextLength);
    record[80] = adHocNoMerge ? 1 : 0;
    record[81] = channel;
    record[82] = securityType;
    // The use flag is stored as WirelessModuleInUse (3), not 1.
    record[83] = useModule ? WirelessModuleInUse : 0;
    return record;
}

ModemSettings MakeModemSettings(bool useModem, std::string_view modemString)
{
    ModemSettings record {};
    record[0] = useModem ? 1 : 0;
    PutText(record, 2, modemString, ModemStringLength);
    return record;
}

void TQVProtocolForm::TxRequestWLAN(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestWirelessLan, "TxRequestWLAN");
}

void TQVProtocolForm::TxSetWLAN(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    // The expected length handed to QueueBlock is the record's size, 84 bytes.
    QueueBlock("TxSetWLAN", handle, node, MessageType::SetWirelessLan, 0, settings,
        std::tuple_size_v<WirelessLanSettings>, "settings");
}

void TQVProtocolForm::TxRequestModem(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestModemSetup, "TxRequestModem");
}

void TQVProtocolForm::TxSetModem(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    // The expected length here is the modem record's 34 bytes.
    QueueBlock("TxSetModem", handle, node, MessageType::SetModemSetup, 0, settings,
        std::tuple_size_v<ModemSettings>, "settings");
}

void TQVProtocolForm::TxRequestProductionParams(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestProductionParams, "TxRequestProductionParams");
}

} // namespace comm
