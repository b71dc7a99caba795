#pragma once
// Bar codes of the badge's back, drawn by libzint. The symbology number is the template's BCODE_TYPE
// (0 to 22); Code 128 A and C and EAN 128 A, B and C are made as libzint makes them: Code 128 picks
// its code sets itself (A and C as the data needs them) and the three EAN 128 entries are GS1-128 of
// the value as written ("[01]..." application identifiers), so the printed bars decode to the value.
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

struct BarcodeBars {
    std::vector<QRectF> bars; // in units of the symbol's own, origin at its top left
    double width = 0;         // the symbol's drawn width in those units, quiet zones included
    double height = 0;
};

// The libzint symbology of a template's symbology number; 0 when there is none.
int ZintSymbology(int barcodeType);
// The bars of text in the symbology, drawn height units tall; nothing when libzint refuses the text.
std::optional<BarcodeBars> MakeBarcode(int barcodeType, const QString& text, double height);
