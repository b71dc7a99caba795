#pragma once
// The preferences both transaction grids draw their rows by: the category colours as the preferences keep
// them, bold and italic per category, and whether rows are shaded.
struct TransactionStylePreferences {
    int ValidColour = 0, AlertColour = 0, InfoColour = 0; // colour values as the preferences keep them (0x00BBGGRR)
    bool UseBold = false, UseItalic = false;
    bool InvBold = false, InvItalic = false;
    bool SysBold = false, SysItalic = false;
    bool TurnOffShading = false;
};
