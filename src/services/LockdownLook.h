#pragma once
// The looks of the main window's lockdown button: off, or on at lockdown level 1 to 3. Every place that
// shows a lockdown (the button, the explorer's lockdown display, connecting a location) takes them from
// here, in the operator's language.
#include <QString>

class MainShell;

struct LockdownButtonLook {
    QString Caption;
    QString Hint;
    bool On = false;
};

// level 1-3: the look of that lockdown; anything else: the off look.
LockdownButtonLook LockdownLook(int level);
// Shows the look on the shell's lockdown button.
void ShowLockdownLook(MainShell& shell, int level);
// The lockdown level 1-3 of a location's stored default (DEF_LD_MDE 0, 1, 2); any other value is level 1.
int LockdownLevelOfMode(int storedMode);
// The state text the cloud's mobile devices read for a lockdown at that level: "LD 1 ON" .. "LD 3 ON".
QString CloudLockdownText(int level);
