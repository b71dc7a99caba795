/*
 * Defines the four shared node-flag tables; each starts with every flag false.
 */
#include "services/NodeTables.h"

TNodeFlags NodeLoggedIn;
TNodeFlags NodeLogonReported;
TNodeFlags NodeTransReported;
TNodeFlags NodeHeardFrom;
