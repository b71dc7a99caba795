// The Service and Halls pages of the Dorvelle 46TQ+ panel dialog: facility codes, serial number and
// service hours, and the hall sensors; both hidden until the service key sequence.
#include "config/Prop47TqForm.h"

void TProp47TqForm::BuildServiceSheet() { }

void TProp47TqForm::ShowServiceSheet() { }

void TProp47TqForm::ServiceRefresh() { }

void TProp47TqForm::ShowFacReport(const std::uint8_t* /*message*/) { }

void TProp47TqForm::ShowHallReport(const std::uint8_t* /*message*/) { }
