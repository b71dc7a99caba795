#pragma once
// Whether the main window's Door Status button and the spacer beside it show after the preferences'
// OK: a connected location shows the button exactly when the door-status feature is on; with none
// connected the button shows. The spacer hides when neither the feature nor lockdown needs it, and
// otherwise shows, except that a connected location with the feature off leaves it as it was.
#include <optional>

struct DoorStatusButtonLook {
    bool Button = false;
    std::optional<bool> Spacer; // none: left as it is
};

DoorStatusButtonLook DoorStatusButtonRule(bool locationConnected, bool featureOn, bool lockdownEnabled);
