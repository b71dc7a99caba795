#pragma once
// What a panel makes of a message the PC sent: its type and name, addressee, source, flags, password
// value and the named fields of its payload, so tests can assert on what a panel received.
#include "sim/PanelBus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct DecodedField {
    enum Kind { Number, Block, Text };
    std::string name;
    Kind kind = Number;
    std::int64_t number = 0;
    Bytes bytes;
    std::string text;
};

struct DecodedMessage {
    std::uint8_t type = 0;
    std::string name; // "19, Set Card Status"
    std::uint8_t node = 0; // destination
    std::uint8_t source = 0;
    std::uint8_t flags = 0; // byte [2]
    std::optional<std::uint16_t> passwordValue; // none for types without a password field
    std::vector<DecodedField> fields;

    bool Has(std::string_view field) const;
    // The field's value; std::out_of_range when the message has no such field.
    std::int64_t Number(std::string_view field) const;
    const Bytes& Block(std::string_view field) const;
    const std::string& Text(std::string_view field) const;
    // One line: name, node, flags and every field ("19, Set Card Status to 5 flags 01: value=3 ...").
    std::string ToString() const;

private:
    const DecodedField& Field(std::string_view field) const;
};

// Decodes a message (CRC included) of any type the PC builds; other types give only the header and
// their data as the block "data".
DecodedMessage Decode(const Bytes& message);

// Every message a panel line received with a good CRC, decoded, in order.
std::vector<DecodedMessage> DecodeReceived(const PanelBus& bus);

} // namespace sim
