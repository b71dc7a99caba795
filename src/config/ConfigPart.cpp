#include "config/ConfigPart.h"

#include "config/LockdownControl.h"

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
