#pragma once
// The engine that the C functions of TalvexCom.h reach.
#include "comm/TQVProtocolForm.h"

namespace comm {

// The engine InitNetworkCom created (or the one given to UseTalvexComEngine); nullptr before.
TQVProtocolForm* TalvexComEngine();

// Makes the C functions reach an engine the caller owns (nullptr: none), as InitNetworkCom does with the
// engine it creates on the program's Qt host.
void UseTalvexComEngine(TQVProtocolForm* engine);

} // namespace comm
