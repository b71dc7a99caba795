/*
 * Simulates one extended panel. Core::Respond takes set messages into the State it holds and
 * answers requests with reports that the static builders make from that State. A request type the
 * test silenced or gave a canned answer for is answered that way instead. Core sits behind a
 * shared pointer with one mutex, so the bus's responder, Answer, Snapshot, Replace and the two
 * override setters all work on the same state. The builders start from zeroed messages and leave
 * the CRC bytes at zero.
 */
#include "sim/ExtendedPanel.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

using namespace comm::MessageType;

// Every byte after the four header bytes starts at zero, so text fields need no terminator
// written, and unused fields and the trailing CRC bytes stay zero.
Bytes Report(std::uint8_t type, std::size_t length, std::uint8_t flags = 0, std::uint8_t node = ExtendedPanel::Node)
{
    Bytes message(length, 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[2] = flags;
    message[3] = type;
    return message;
}

// Copies at most field bytes and writes no terminator, so a longer text is cut short; any zero
// after the text comes from the zeroed message.
void PutText(Bytes& message, std::size_t offset, const std::string& text, std::size_t field)
{
    std::copy_n(text.begin(), std::min(text.size(), field), message.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A zero-terminated text of at most field bytes at offset.
std::string TextAt(const Bytes& message, std::size_t offset, std::size_t field)
{
    std::string text;
    // Stops at the end of a short message, so a cut-off field gives a shorter text instead of
    // reading past the end.
    for (std::size_t i = offset; i < offset + field && i < message.size() && message[i] != 0; ++i)
        text.push_back(static_cast<char>(message[i]));
    return text;
}

} // namespace

ExtendedPanel::ExtendedPanel(PanelBus& bus)
    : ExtendedPanel(bus, State {})
{
}

ExtendedPanel::ExtendedPanel(PanelBus& bus, State state)
    : ExtendedPanel(std::move(state))
{
    bus_ = &bus;
    // A nullopt from Respond (the message is not for this panel) reaches the bus as an empty
    // answer.
    bus_->SetResponder([core = core_](const ReceivedMessage& message) {
        return core->Respond(message).value_or(std::vector<Bytes> {});
    });
}

ExtendedPanel::ExtendedPanel(State state)
    : core_(std::make_shared<Core>())
{
    core_->state = std::move(state);
}

ExtendedPanel::~ExtendedPanel()
{
    // Detaches the responder so the bus stops calling into this panel.
    if (bus_)
        bus_->SetResponder(nullptr);
}

std::optional<std::vector<Bytes>> ExtendedPanel::Answer(const ReceivedMessage& message)
{
    return core_->Respond(message);
}

ExtendedPanel::State ExtendedPanel::Snapshot() const
{
    std::lock_guard lock(core_->mutex);
    return core_->state;
}

void ExtendedPanel::Replace(State state)
{
    std::lock_guard lock(core_->mutex);
    core_->state = std::move(state);
}

void ExtendedPanel::SilenceRequest(std::uint8_t requestType)
{
    std::lock_guard lock(core_->mutex);
    core_->silent.insert(requestType);
}

void ExtendedPanel::AnswerWith(std::uint8_t requestType, Bytes message)
{
    std::lock_guard lock(core_->mutex);
    core_->answers[requestType] = std::move(message);
}

Bytes ExtendedPanel::ProductionReport(const State& state)
{
    // Byte 2 carries the product kind, and hours and firmware go high byte first: firmware 291
    // (0x0123) gives 0x01 at 36 and 0x23 at 37.
    Bytes message = Report(ProductionParamsReport, 40, state.kind);
    PutText(message, 24, state.serial, 10);
    message[34] = static_cast<std::uint8_t>(state.hoursCounter >> 8);
    message[35] = static_cast<std::uint8_t>(state.hoursCounter);
    message[36] = static_cast<std::uint8_t>(state.firmware >> 8);
    message[37] = static_cast<std::uint8_t>(state.firmware);
    return message;
}

bool ExtendedPanel::HasExtendedTcpReport(const State& state)
{
    // The default state, model 4 with firmware 291, gets only the plain report; model 4 from 306
    // on, or any model above 4, gets the extended one.
    return (state.model == 4 && state.firmware >= 306) || state.model > 4;
}

Bytes ExtendedPanel::TcpReport(const State& state, bool extended, std::uint8_t node)
{
    Bytes message = Report(comm::MessageType::TcpReport, 88, 0, node);
    // The four addresses sit 16 bytes apart from byte 4, each cut to 15 characters, so a zero byte
    // always follows each one.
    for (std::size_t i = 0; i < 4; ++i)
        PutText(message, 4 + 16 * i, state.addresses[i], 15);
    PutText(message, 68, state.mac, 17);
    // The extended form grows to 90 bytes and sets flag bit 7, with bit 6 for UDP broadcasts off.
    // The port goes low byte first, so 10001 (0x2711) gives 0x11 at 86 and 0x27 at 87.
    if (extended && HasExtendedTcpReport(state)) {
        message.resize(90);
        message[2] = static_cast<std::uint8_t>(0x80 | (state.udpBroadcastsOff ? 0x40 : 0));
        message[86] = static_cast<std::uint8_t>(state.gatewayPort & 0xFF);
        message[87] = static_cast<std::uint8_t>(state.gatewayPort >> 8);
    }
    return message;
}

Bytes ExtendedPanel::WirelessReport(const State& state)
{
    Bytes message = Report(WirelessLanReport, 90);
    std::copy(state.wireless.begin(), state.wireless.end(), message.begin() + 4);
    return message;
}

Bytes ExtendedPanel::ModemReport(const State& state)
{
    Bytes message = Report(ModemSetupReport, 40);
    // Byte 4 takes modem byte 0 and byte 5 stays zero; modem bytes from index 2 on follow at 6, so
    // modem byte 1 is not reported.
    message[4] = state.modem[0];
    std::copy(state.modem.begin() + 2, state.modem.end(), message.begin() + 6);
    return message;
}

Bytes ExtendedPanel::Configuration2Report(const State& state, std::uint8_t node)
{
    Bytes message = Report(comm::MessageType::Configuration2Report, 8, state.firmwareUpdates ? 1 : 0, node);
    message[4] = state.bias;
    message[5] = state.peripheralBias;
    return message;
}

std::optional<std::vector<Bytes>> ExtendedPanel::Core::Respond(const ReceivedMessage& received)
{
    const Bytes& m = received.bytes;
    std::lock_guard lock(mutex);
    // A message to node 0 is taken whatever this panel's node is, and a panel at AnyNode takes
    // every node.
    if (!received.passwordOk || m.size() < 8 || (m[0] != 0 && state.node != AnyNode && m[0] != state.node))
        return std::nullopt;
    // At AnyNode the report names the addressed node, so a request to node 5 gets node 5 back.
    const std::uint8_t node = state.node == AnyNode ? m[0] : state.node;
    const std::uint8_t type = m[3];
    // Set messages are handled before the silence and canned-answer checks, so those overrides
    // never stop a set from being stored; a set gets no acknowledgement.
    switch (type) {
    case SetTcpIp:
        if (m.size() >= 72)
            for (std::size_t i = 0; i < 4; ++i)
                state.addresses[i] = TextAt(m, 6 + 16 * i, 16);
        // The port follows the addresses, low byte first, when the flags byte says so.
        if ((m[2] & 0x80) && m.size() >= 74) {
            // With m[70]=0x11 and m[71]=0x27 the port becomes 10001; a 72- or 73-byte message
            // takes the addresses but not the port.
            state.gatewayPort = static_cast<std::uint16_t>(m[70] | m[71] << 8);
            state.udpBroadcastsOff = (m[2] & 0x40) != 0;
        }
        return std::vector<Bytes> {};
    case SetWirelessLan:
        if (m.size() >= 92)
            std::copy_n(m.begin() + 6, state.wireless.size(), state.wireless.begin());
        return std::vector<Bytes> {};
    case SetModemSetup:
        if (m.size() >= 42)
            std::copy_n(m.begin() + 6, state.modem.size(), state.modem.begin());
        return std::vector<Bytes> {};
    case SetConfiguration2:
        // Byte 6 always exists because shorter messages were rejected above; the peripheral bias
        // at 7 is taken only from a message of 10 bytes or more.
        state.bias = m[6];
        if (m.size() >= 10)
            state.peripheralBias = m[7];
        return std::vector<Bytes> {};
    default:
        break;
    }
    // A silenced type gets an empty answer, not nullopt, so the message still counts as handled.
    if (silent.count(type))
        return std::vector<Bytes> {};
    // A canned answer is sent as given, whatever node was addressed.
    if (auto given = answers.find(type); given != answers.end())
        return std::vector<Bytes> { given->second };
    switch (type) {
    case RequestProductionParams:
        return std::vector<Bytes> { ProductionReport(state) };
    case RequestTcpIpStatus:
        return std::vector<Bytes> { TcpReport(state, (m[2] & 0x80) != 0, node) };
    case RequestWirelessLan:
        return std::vector<Bytes> { WirelessReport(state) };
    case RequestModemSetup:
        return std::vector<Bytes> { ModemReport(state) };
    case RequestConfiguration2:
        return std::vector<Bytes> { Configuration2Report(state, node) };
    default:
        // Types this panel does not know are not for it.
        return std::nullopt;
    }
}

} // namespace sim
