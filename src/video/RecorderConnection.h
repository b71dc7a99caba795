#pragma once
// The recorder of the camera the Video page has loaded: where it is, the login, the channel and the state
// of its live view, clip playback and clip download.
#include <QString>
#include <cstdint>

struct RecorderConnection {
    QString Address;          // SRVR_IP; the URL column for the external-player kind
    std::uint16_t Port = 0;
    QString User;
    QString Password;         // deciphered, held in memory only
    int Channel = 0;          // CAM_NUM, plus 32 for an IP camera on a "HIK Vision" recorder
    std::int64_t UserId = -1; // the login; -1 when not logged in, -2 while a login runs
    std::int64_t LiveHandle = -1;
    int PlaybackHandle = -1;
    int DownloadHandle = -1;
    int LastError = 0;
    std::uint8_t PlayerState = 0;

    // Forgets the loaded camera (address, port, login and channel); the handles stay.
    void ClearCamera()
    {
        Address.clear();
        Port = 0;
        User.clear();
        Password.clear();
        Channel = 0;
    }
    bool HasCamera() const { return !Address.isEmpty(); }
};

// The bits of PlayerState.
namespace PlayerStateBits {
inline constexpr std::uint8_t Live = 0x01;
inline constexpr std::uint8_t Playback = 0x02;
inline constexpr std::uint8_t Fast = 0x04;
inline constexpr std::uint8_t Reverse = 0x08;
inline constexpr std::uint8_t Paused = 0x10;
inline constexpr std::uint8_t Download = 0x20;
inline constexpr std::uint8_t StoppedByOperator = 0x80;
} // namespace PlayerStateBits
