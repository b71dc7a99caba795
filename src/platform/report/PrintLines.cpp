/*
 * Groups the non-blank texts from one page's kept bands into rows. The texts are sorted by top,
 * cut into lines, and each line is then sorted by left. The result points into page, so it is
 * valid only while the page is unchanged.
 */
#include "platform/report/PrintLines.h"

#include "platform/report/Report.h"

#include <algorithm>

namespace report {

std::vector<PrintLine> LinesOfPage(const PreparedPage& page, const std::function<bool(const PreparedBand&)>& keep)
{
    std::vector<const PreparedText*> texts;
    for (const PreparedBand& band : page.bands) {
        if (!keep(band))
            continue;
        for (const PreparedText& text : band.texts) {
            if (!text.text.trimmed().isEmpty())
                texts.push_back(&text);
        }
    }
    std::stable_sort(texts.begin(), texts.end(),
        [](const PreparedText* a, const PreparedText* b) { return a->rect.top() < b->rect.top(); });
    std::vector<PrintLine> lines;
    double lineTop = 0;
    for (const PreparedText* text : texts) {
        // A line is measured from its first text's top, not from the previous text's. Texts 1.5 mm
        // and 3 mm below a line's first text: the first joins that line, the second starts a new
        // one.
        if (lines.empty() || text->rect.top() - lineTop > Mm(2)) {
            lines.emplace_back();
            lineTop = text->rect.top();
        }
        lines.back().texts.push_back(text);
    }
    for (PrintLine& line : lines) {
        // The stable sort keeps page order for texts with the same left.
        std::stable_sort(line.texts.begin(), line.texts.end(),
            [](const PreparedText* a, const PreparedText* b) { return a->rect.left() < b->rect.left(); });
    }
    return lines;
}

} // namespace report
