/*
 * Works out one cell's look from its category. Category 0, or one that cannot be read, takes the
 * valid-use colour and styles; 1 takes the alert ones; any other value takes the system ones. A
 * selected row only gains Background: the window colour when TurnOffShading is set, otherwise the
 * shading colour. The focused cell is forced to bold, upright and underlined.
 */
#include "eventlog/TransactionRowStyle.h"

#include "services/PreferenceColours.h"

TransactionCellStyle TransactionRowStyle(std::optional<int> category, const TransactionStylePreferences& preferences,
    bool selected, bool focusedCell, const QColor& shading, const QColor& window)
{
    TransactionCellStyle style;
    const int kind = category.value_or(0);
    if (kind == 0) {
        style.Font = PreferenceColour(preferences.ValidColour);
        style.Bold = preferences.UseBold, style.Italic = preferences.UseItalic;
    } else if (kind == 1) {
        style.Font = PreferenceColour(preferences.AlertColour);
        style.Bold = preferences.InvBold, style.Italic = preferences.InvItalic;
    } else {
        style.Font = PreferenceColour(preferences.InfoColour);
        style.Bold = preferences.SysBold, style.Italic = preferences.SysItalic;
    }
    // KeepGridStyle is computed from the category's own styles; the focused-cell branch below then
    // clears it.
    style.KeepGridStyle = !style.Bold && !style.Italic;
    if (selected)
        style.Background = preferences.TurnOffShading ? window : shading;
    if (focusedCell) {
        style.Bold = true, style.Italic = false, style.Underline = true;
        style.KeepGridStyle = false;
    }
    return style;
}
