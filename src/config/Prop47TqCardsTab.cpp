// The Cards page of the Dorvelle 46TQ+ panel dialog: program cards, limited use and the card range
// display.
#include "config/Prop47TqForm.h"

void TProp47TqForm::BuildCardsSheet() { }

void TProp47TqForm::ShowCardsSheet() { }

void TProp47TqForm::ReceiveCardStatusReport(const std::uint8_t* /*message*/) { }

void TProp47TqForm::CardsAck(const std::uint8_t* /*message*/) { }
