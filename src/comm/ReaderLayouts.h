#pragma once
// Which byte layouts a reader of the QV-LPX family speaks, by model and firmware: the model-dependent
// bytes 4-7 of its configuration record, the input configuration layout and the output records. The
// properties dialog and the configuration restore send outputs in different forms for some models (the
// restore keeps the forms of the stored backups), so the table names both.
#include "comm/PanelConfigRecord.h"

namespace comm {

enum class InputLayout {
    Short, // two inputs (three on the 46TQ+), flags of inputs 1 and 3 exchanged in the report
    Long, // four inputs, Remote Open flags only
};

enum class OutputLayout {
    None,
    Legacy, // one output, ten bytes, message byte 2 = 0
    OneExtended, // one 12-byte record, message byte 2 = 0x81
    TwoExtended, // two 12-byte records, message byte 2 = 0x82
};

// A firmware revision x 100 (314 is "3.14"); 0 when no report gave one yet.
struct ReaderFirmware {
    int main = 0;
    int second = 0; // the controller's second version (panel-ID report), 0 when unknown
};

struct ReaderLayouts {
    ConfigTailForm settingsTail = ConfigTailForm::LimitedUseRange;
    InputLayout inputs = InputLayout::Short;
    OutputLayout dialogOutputs = OutputLayout::None; // what the properties dialog reads and sends
    bool dialogSendsOutputs = false; // models 7 and 10 show their outputs read-only
    OutputLayout restoreOutputs = OutputLayout::None; // what the configuration restore sends
    int inputCount = 2;
};

ReaderLayouts LayoutsOf(int model, ReaderFirmware firmware);

// Message byte 2 of Set Output Config and of the output configuration request.
std::uint8_t OutputLayoutFlags(OutputLayout layout);
int OutputDataBytes(OutputLayout layout);
int OutputCount(OutputLayout layout);

} // namespace comm
