#pragma once
// The texts of prepared pages grouped into lines of print, top to bottom and left to right, for the
// exports that write rows (text, spreadsheet).
#include "platform/report/PreparedReport.h"

#include <functional>
#include <vector>

namespace report {

struct PrintLine {
    std::vector<const PreparedText*> texts; // left to right, none empty
};

// The lines of one page whose bands pass keep; texts whose tops lie within 2 mm share a line.
std::vector<PrintLine> LinesOfPage(const PreparedPage& page, const std::function<bool(const PreparedBand&)>& keep);

} // namespace report
