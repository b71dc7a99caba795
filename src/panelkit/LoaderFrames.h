#pragma once
// The frames of the extended panel's boot loader: numbered 1033-byte blocks of a firmware image, the
// 8-byte end frame and their 16-bit check value. Header only, so the boot-loader simulator shares it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace panelkit {

inline constexpr std::size_t LoaderBlockSize = 1024;
inline constexpr std::size_t LoaderFrameSize = 1033;
inline constexpr std::size_t LoaderEndFrameSize = 8;
inline constexpr std::uint8_t LoaderFrameStart = 0x01;
inline constexpr std::uint8_t LoaderWriteBlock = 0x26;
inline constexpr std::uint8_t LoaderEnd = 0x27;
inline constexpr std::uint8_t LoaderRefusal = 0x85; // byte 5 of an answer to a refused block
inline constexpr std::size_t LoaderAnswerMinimum = 7; // an answer is judged from its byte 6
inline constexpr std::uint8_t LoaderCaptureCharacter = 'A';

// The check value: each byte XORed into the high byte, then eight shifts left, XORing 0x1020 when a 1
// is shifted out. No reflection, no final XOR.
inline std::uint16_t LoaderCheck(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value ^= static_cast<std::uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? static_cast<std::uint16_t>((value << 1) ^ 0x1020)
                                     : static_cast<std::uint16_t>(value << 1);
    }
    return value;
}

// Byte i of a block's data past the end of the image.
inline std::uint8_t LoaderFill(std::size_t i)
{
    return i % 2 == 0 ? '|' : '>';
}

using LoaderFrame = std::array<std::uint8_t, LoaderFrameSize>;

// The frame of block `block` (0-based) of the image; its number on the wire is block modulo 256.
inline LoaderFrame MakeLoaderFrame(std::span<const std::uint8_t> image, std::size_t block)
{
    LoaderFrame frame {};
    frame[0] = LoaderFrameStart;
    frame[1] = static_cast<std::uint8_t>(LoaderFrameSize >> 8);
    frame[2] = static_cast<std::uint8_t>(LoaderFrameSize);
    frame[3] = 0x10;
    frame[4] = 0x80;
    frame[5] = LoaderWriteBlock;
    frame[6] = static_cast<std::uint8_t>(block);
    const std::size_t start = block * LoaderBlockSize;
    for (std::size_t i = 0; i < LoaderBlockSize; ++i)
        frame[7 + i] = start + i < image.size() ? image[start + i] : LoaderFill(i);
    const std::uint16_t check = LoaderCheck(frame.data(), LoaderFrameSize - 2);
    frame[LoaderFrameSize - 2] = static_cast<std::uint8_t>(check >> 8);
    frame[LoaderFrameSize - 1] = static_cast<std::uint8_t>(check);
    return frame;
}

inline std::array<std::uint8_t, LoaderEndFrameSize> MakeLoaderEndFrame()
{
    std::array<std::uint8_t, LoaderEndFrameSize> frame { LoaderFrameStart, 0x00, 0x08, 0x10, 0x80, LoaderEnd, 0, 0 };
    const std::uint16_t check = LoaderCheck(frame.data(), 6);
    frame[6] = static_cast<std::uint8_t>(check >> 8);
    frame[7] = static_cast<std::uint8_t>(check);
    return frame;
}

} // namespace panelkit
