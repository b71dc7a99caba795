// The Utilities page of the Dorvelle 46TQ+ panel dialog: self test, backup and restore, serial number and
// service hours.
#include "config/Prop47TqForm.h"

void TProp47TqForm::BuildUtilSheet() { }

void TProp47TqForm::ShowSelfTestReport(const std::uint8_t* /*message*/) { }
