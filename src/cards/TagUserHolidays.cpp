// The card-holder engine hands the holiday job's acknowledgements and its abort to the holidays form,
// and the reader's holiday reports to the reader holidays dialog while it is open.
#include "cards/HolidaysForm.h"
#include "cards/PropHolidays.h"
#include "cards/TagUserForm.h"

HolidayServices* TTagUserForm::Holidays()
{
    return frmHolidays;
}

bool TTagUserForm::HolidaySendRunning() const
{
    return frmHolidays && frmHolidays->SendRunning();
}

void TTagUserForm::AbortHolidaySend()
{
    if (frmHolidays && frmHolidays->SendRunning())
        frmHolidays->AbortSend();
}

void TTagUserForm::SendNextHolidays(const std::uint8_t* message)
{
    if (frmHolidays)
        frmHolidays->SendNextHolidays(message);
}
