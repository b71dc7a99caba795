// The Transactions page of the Dorvelle 46TQ+ panel dialog: view, clear, statistics and the event types
// the panel does not log.
#include "config/Prop47TqForm.h"

void TProp47TqForm::BuildTransSheet() { }

void TProp47TqForm::TransStatsRefresh() { }

void TProp47TqForm::ExcludeTypesRefresh() { }

void TProp47TqForm::ShowTransStatsReport(const std::uint8_t* /*message*/) { }

void TProp47TqForm::ShowTransLogReport(const std::uint8_t* /*message*/) { }
