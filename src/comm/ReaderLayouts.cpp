/*
 * Maps a model number and firmware revisions to the byte layouts the comm code uses, and gives the
 * flag byte and size of each output layout. Every field not set here keeps its ReaderLayouts
 * default.
 */
#include "comm/ReaderLayouts.h"

namespace comm {

namespace {

constexpr int Lpx = 3, Lpxe = 4, FirstBusReader = 5, LmQts = 9, Twl = 11;
constexpr int ExtendedOutputRevision = 200;
constexpr int LpxeModeRevision = 314;
constexpr int LpxeModeSecondRevision = 118;

} // namespace

ReaderLayouts LayoutsOf(int model, ReaderFirmware firmware)
{
    ReaderLayouts layouts;
    // Bus readers (model 5 and up) take the latch-polarity form. An LPXE needs both revisions, so
    // an unknown second revision of 0 keeps the default tail.
    if (model >= FirstBusReader)
        layouts.settingsTail = ConfigTailForm::LatchPolarityAndMode;
    else if (model == Lpxe && firmware.main >= LpxeModeRevision && firmware.second >= LpxeModeSecondRevision)
        layouts.settingsTail = ConfigTailForm::ReaderModeFixed;

    layouts.inputs = model >= FirstBusReader ? InputLayout::Long : InputLayout::Short;
    // Model 1 has three inputs, bus readers other than 9 and 11 have four, and every other model
    // has two. Models 9 and 11 still use the long layout.
    layouts.inputCount = model == 1 ? 3 : model >= FirstBusReader && model != LmQts && model != Twl ? 4 : 2;

    // Model 5, model 9 and models below 3 get no dialog outputs, and Twl takes one record.
    if (model == Lpx && firmware.main < ExtendedOutputRevision)
        layouts.dialogOutputs = OutputLayout::Legacy;
    else if (model == Lpx || model == Lpxe || model == Twl)
        layouts.dialogOutputs = OutputLayout::OneExtended;
    else if (model > FirstBusReader && model != LmQts)
        layouts.dialogOutputs = OutputLayout::TwoExtended;
    // Models 7 and 10 (and any model the table does not name) show their outputs but take none.
    layouts.dialogSendsOutputs = model == Lpx || model == Lpxe || model == Twl || model == 6 || model == 8
        || model == 13 || model == 14;

    // The restore rules differ from the dialog's: every model from 6 up, Twl and 9 included, sends
    // two records, and model 5 sends the legacy form.
    if (model >= 6)
        layouts.restoreOutputs = OutputLayout::TwoExtended;
    else if ((model == Lpx || model == Lpxe) && firmware.main >= ExtendedOutputRevision)
        layouts.restoreOutputs = OutputLayout::OneExtended;
    else if (model >= Lpx)
        layouts.restoreOutputs = OutputLayout::Legacy;
    return layouts;
}

std::uint8_t OutputLayoutFlags(OutputLayout layout)
{
    switch (layout) {
    case OutputLayout::OneExtended:
        return 0x81;
    case OutputLayout::TwoExtended:
        return 0x82;
    case OutputLayout::None:
    case OutputLayout::Legacy:
        break;
    }
    return 0;
}

int OutputDataBytes(OutputLayout layout)
{
    // None gives 0 because its count is 0.
    return layout == OutputLayout::Legacy ? 10 : 12 * OutputCount(layout);
}

int OutputCount(OutputLayout layout)
{
    switch (layout) {
    case OutputLayout::None:
        return 0;
    case OutputLayout::TwoExtended:
        return 2;
    case OutputLayout::Legacy:
    case OutputLayout::OneExtended:
        break;
    }
    return 1;
}

} // namespace comm
