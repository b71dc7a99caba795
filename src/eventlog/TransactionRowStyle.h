#pragma once
// How both transaction grids draw a row: font colour and style by the event's category (valid use,
// violation, system) from the operator's preferences, and the selected row's background replaced so
// that the category colour stays readable.
#include "services/TransactionStylePreferences.h"

#include <QColor>
#include <optional>

struct TransactionCellStyle {
    QColor Font;
    bool Bold = false, Italic = false, Underline = false;
    // Set when the selected row's background is replaced: the shading colour, or the window colour.
    std::optional<QColor> Background;
    // Neither bold nor italic is asked for: the grid's own font style stays.
    bool KeepGridStyle = true;
};

// The style of one cell. category: the row's TRANS_CAT, empty when it cannot be read (drawn as valid use).
TransactionCellStyle TransactionRowStyle(std::optional<int> category, const TransactionStylePreferences& preferences,
    bool selected, bool focusedCell, const QColor& shading, const QColor& window);
