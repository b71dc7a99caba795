#include "config/ConfigPart.h"

#include "config/LockdownControl.h"
#include "config/TimeDateForm.h"

#include "platform/vcl/Timer.h"

TConfigPart::TConfigPart()
    : lockdownControl_(std::make_unique<TfrmLockdownControl>())
{
}

TConfigPart::~TConfigPart() = default;

void TConfigPart::SetLockdownLevel(int level)
{
    lockdownControl_->SetLevel(level);
}

void TConfigPart::SetLockdownOverride(quint16 overrideStart, quint16 overrideEnd)
{
    lockdownControl_->OverrideStart = overrideStart;
    lockdownControl_->OverrideEnd = overrideEnd;
}

bool TConfigPart::ShowLockdownControl(int& level, quint16& overrideStart, quint16& overrideEnd)
{
    SetLockdownOverride(overrideStart, overrideEnd);
    SetLockdownLevel(level);
    if (!lockdownControl_->Execute())
        return false;
    level = lockdownControl_->Level();
    overrideStart = lockdownControl_->OverrideStart;
    overrideEnd = lockdownControl_->OverrideEnd;
    return true;
}

void TConfigPart::ShowTimeDate()
{
    if (!TimeDate)
        return;
    if (ExecTimeDate)
        ExecTimeDate(*TimeDate);
    else
        TimeDate->exec();
}

void TConfigPart::StopTimeDateClock()
{
    if (TimeDate)
        TimeDate->Timer1->SetEnabled(false);
}

void TConfigPart::StartTimeDateClock()
{
    if (TimeDate)
        TimeDate->Timer1->SetEnabled(true);
}
