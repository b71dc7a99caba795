/*
 * Chooses the lockdown button's caption and hint from consecutive language strings by level, and
 * maps stored lockdown defaults and cloud state texts onto levels.
 */
#include "services/LockdownLook.h"

#include "services/MainShell.h"
#include "texts/LangStrings.h"

namespace {

constexpr int OffCaption = 4768; // "Lockdown"
constexpr int OffHint = 4752; // "Start a Lockdown"
constexpr int FirstOnCaption = 4753; // "Lockdown 1 ON"
constexpr int FirstOnHint = 4759; // "Lockdown Level 1 is ON"

} // namespace

LockdownButtonLook LockdownLook(int level)
{
    if (level < 1 || level > 3)
        return { LoadLangString(OffCaption), LoadLangString(OffHint), false };
    // Level 2 takes caption 4754 and hint 4760.
    return { LoadLangString(FirstOnCaption + level - 1), LoadLangString(FirstOnHint + level - 1), true };
}

void ShowLockdownLook(MainShell& shell, int level)
{
    const LockdownButtonLook look = LockdownLook(level);
    shell.SetLockdownButtonText(look.Caption, look.Hint);
    shell.SetLockdownButtonHighlighted(look.On);
}

int LockdownLevelOfMode(int storedMode)
{
    return storedMode == 1 ? 2 : storedMode == 2 ? 3 : 1;
}

QString CloudLockdownText(int level)
{
    // The level is not range-checked here.
    return QString("LD %1 ON").arg(level);
}
