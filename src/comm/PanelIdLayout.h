#pragma once
// Where the parts of a panel-ID report (type 66) lie. The panel ID text fills bytes 4-23; after it come
// only the parts that byte 2 announces, in this order: the serial number text (bit 7, 10 bytes; bit 0 is
// then the gateway mark), the controller firmware x 100, high byte first (bit 6, 2 bytes), and the
// extended part (bit 5, 4 bytes: firmware updates available when not 0, wireless readers in bit 0, the
// second firmware x 100). With every part present they lie at 24, 34 and 36. A part that is absent has
// no place (-1).
#include <cstdint>

namespace comm {

struct PanelIdLayout {
    static constexpr int PanelIdAt = 4, PanelIdBytes = 20, SerialBytes = 10;

    int SerialAt = -1;
    int ControllerFirmwareAt = -1;
    int ExtendedAt = -1;
    bool Gateway = false;

    static constexpr PanelIdLayout Of(std::uint8_t flags)
    {
        PanelIdLayout layout;
        int at = PanelIdAt + PanelIdBytes;
        if (flags & 0x80) {
            layout.SerialAt = at;
            layout.Gateway = (flags & 0x01) != 0;
            at += SerialBytes;
        }
        if (flags & 0x40) {
            layout.ControllerFirmwareAt = at;
            at += 2;
        }
        if (flags & 0x20)
            layout.ExtendedAt = at;
        return layout;
    }
};

} // namespace comm
