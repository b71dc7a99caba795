#pragma once
// Whether the main window's Door Status button and the spacer beside it show after the preferences'
// OK: the button shows exactly when a location is connected and the door-status feature is on (its
// command acts only on a connected location). The spacer shows with the button, hides when no location
// is connected or lockdown does not need it, and is left as it was for the connected location's lockdown.
#include <optional>

struct DoorStatusButtonLook {
    bool Button = false;
    std::optional<bool> Spacer; // none: left as it is
};

DoorStatusButtonLook DoorStatusButtonRule(bool locationConnected, bool featureOn, bool lockdownEnabled);
