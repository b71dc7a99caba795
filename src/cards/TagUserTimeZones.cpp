// The card-holder engine hands the time-zone form's acknowledgements and job questions on to
// the form while it exists.
#include "cards/TagUserForm.h"
#include "cards/TimeZoneForm.h"

#include "platform/vcl/Timer.h"

bool TTagUserForm::TimeZoneSendRunning() const { return TimeZoneForm && TimeZoneForm->SendRunning(); }

void TTagUserForm::AbortTimeZoneSend()
{
    if (TimeZoneForm && TimeZoneForm->SendRunning())
        TimeZoneForm->AbortSend();
}

void TTagUserForm::SendNextTimeZone(const std::uint8_t* message)
{
    if (TimeZoneForm)
        TimeZoneForm->SendNextTimeZone(message);
}

void TTagUserForm::SendNextApbConfig(const std::uint8_t* message)
{
    if (TimeZoneForm)
        TimeZoneForm->SendNextApbConfig(message);
}
