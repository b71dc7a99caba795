#pragma once
// CommChannel: the engine's record of one open link to a connection group (handles 1 to 99).
#include "comm/RxRing.h"
#include "comm/TxRing.h"
#include "platform/apd/ApdPort.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace comm {

// kind of a channel
inline constexpr int SerialLink = 0;
inline constexpr int TcpLink = 2;

// gateway type of a channel
inline constexpr int NoGatewayLogonYet = 255;

struct CommChannel {
    static constexpr std::size_t RepeatBufferSize = 130;

    int kind = SerialLink;
    std::unique_ptr<apd::ApdPort> port; // absent while the record is free
    bool tcpConnected = false;
    bool serialOpen = false;
    bool realTimeHold = false;
    bool gatewayOn = false;
    bool dialogueInProgress = false; // a modem or gateway dialogue owns the line
    std::uint16_t NetworkPasswordValue = 0;
    std::string passwordText;
    int modemStatus = 0;
    std::string phoneNumber; // at most 69 characters
    std::uint8_t backoffCountdown = 0;
    bool sendArmed = false;
    bool repeatPending = false;
    RxRing rx;
    std::array<std::uint8_t, RepeatBufferSize> repeatBuffer {};
    std::uint8_t repeatLength = 0;
    std::uint8_t repeatsLeft = 0;
    TxRing tx;
    int gatewayType = NoGatewayLogonYet;
    std::string gatewayVersion; // at most 9 characters
    std::string gatewaySerial; // at most 9 characters
    bool free = true;
    int badPreambleCount = 0;
    bool tcpError = false; // a socket error on this channel since its last connect or open
};

} // namespace comm
