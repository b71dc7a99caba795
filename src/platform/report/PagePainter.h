#pragma once
// Draws prepared pages with a painter (PDF writer, printer, picture): nothing is read but the pages.
#include "platform/report/PreparedReport.h"

#include <QString>

class QPainter;

namespace report {

// Draws the page with the painter's units scaled so that one report unit (1/96 inch) is
// unitsPerReportUnit device units; the page's top left corner is the painter's origin.
void PaintPage(QPainter& painter, const PreparedReport& report, const PreparedPage& page, double unitsPerReportUnit);

// The width in report units of a text on one line in the font, as PaintPage draws it.
double TextWidth(const Font& font, const QString& text);

} // namespace report
