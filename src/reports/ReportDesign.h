#pragma once
// Small helpers for laying out the printed reports in millimetres.
#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"

#include <QStringList>
#include <algorithm>
#include <variant>
#include <vector>

namespace eventlog {

inline report::TextStyle ReportStyle(double points, bool bold = false, report::HAlign align = report::HAlign::Left)
{
    report::TextStyle style;
    style.font.pointSize = points;
    style.font.bold = bold;
    style.align = align;
    return style;
}

inline QRectF MmRect(double left, double top, double width, double height)
{
    return QRectF(report::Mm(left), report::Mm(top), report::Mm(width), report::Mm(height));
}

inline QLineF MmLine(double x1, double y1, double x2, double y2)
{
    return QLineF(report::Mm(x1), report::Mm(y1), report::Mm(x2), report::Mm(y2));
}

// The printable width of a page design, in millimetres.
inline double PrintableWidth(const report::PageDesign& page)
{
    return (page.landscape ? page.paperMm.height() : page.paperMm.width()) - page.leftMm - page.rightMm;
}

// The size of a list column's heading, in points.
constexpr double ListHeadingPoints = 10;

// A column of a list report (6 mm rows): its heading (10 pt bold) in the page header at headingTop, its
// value in the data band, a silver rule left of it unless it is the first.
inline void AddListColumn(report::Band& header, report::Band& data, const QString& headingName, const QString& valueName,
    double left, double width, double headingTop, report::HAlign align, report::TextObject value)
{
    header.AddText(report::LiteralText(
        headingName, MmRect(left, headingTop, width, 5), {}, ReportStyle(ListHeadingPoints, true, align)));
    if (left > 1)
        data.AddRule({ valueName + "Rule", MmLine(left - 0.4, 0, left - 0.4, 6), QColor(192, 192, 192) });
    value.name = valueName;
    value.bounds = MmRect(left, 0.5, width, 5.5);
    value.style.align = align;
    data.AddText(std::move(value));
}

// Fits the headings of a list report's columns (named as AddListColumn names them, in their order from the
// left) on one line: a heading wider than its column shrinks by half points down to smallestPoints, and a column
// whose heading is still wider takes the room it needs from the giver column, which keeps at least giverMinMm;
// the columns right of a changed one move with it.
inline void FitListHeadings(report::Report& rep, report::Band& data, const QStringList& headings,
    const QString& giver, double giverMinMm, double smallestPoints = 7)
{
    struct Column {
        report::TextObject* heading;
        report::TextObject* value;
        report::RuleObject* rule;
        double needed;
    };
    std::vector<Column> columns;
    const double gap = report::Mm(1);
    double wanted = 0;
    Column* giving = nullptr;
    for (const QString& name : headings) {
        Column column { rep.FindText(name), rep.FindText(name + "Value"), nullptr, 0 };
        if (!column.heading || !column.value)
            continue;
        for (report::Object& object : data.Objects())
            if (auto* rule = std::get_if<report::RuleObject>(&object); rule && rule->name == name + "ValueRule")
                column.rule = rule;
        report::TextObject& heading = *column.heading;
        heading.style.font.pointSize = ListHeadingPoints;
        while (heading.style.font.pointSize > smallestPoints
            && report::TextWidth(heading.style.font, heading.text) > heading.bounds.width())
            heading.style.font.pointSize -= 0.5;
        column.needed = report::TextWidth(heading.style.font, heading.text) + gap;
        if (name != giver)
            wanted += std::max(0.0, column.needed - heading.bounds.width());
        columns.push_back(column);
    }
    for (Column& column : columns)
        if (column.heading->name == giver)
            giving = &column;
    if (!giving)
        return;
    const double spare = std::max(0.0, giving->heading->bounds.width() - report::Mm(giverMinMm));
    const double share = wanted > 0 ? std::min(1.0, spare / wanted) : 0;
    double shift = 0;
    for (Column& column : columns) {
        const double oldWidth = column.heading->bounds.width();
        const double newWidth = &column == giving ? oldWidth - std::min(spare, wanted)
                                                  : oldWidth + share * std::max(0.0, column.needed - oldWidth);
        for (report::TextObject* text : { column.heading, column.value }) {
            text->bounds.moveLeft(text->bounds.left() + shift);
            text->bounds.setWidth(newWidth);
        }
        if (column.rule)
            column.rule->line.translate(shift, 0);
        shift += newWidth - oldWidth;
    }
}

// Date left, time right and "Page N of M" centred (8 pt), as the list reports' footers print them.
inline void AddDateTimePageFooter(report::Report& rep, double heightMm)
{
    using namespace report;
    const double width = PrintableWidth(rep.Page);
    Band& footer = rep.PageFooter(Mm(heightMm));
    footer.AddText(SpecialText("memoDate", MmRect(0, 0, 40, 5), Content::Date, ReportStyle(8)));
    footer.AddText(SpecialText("memoTime", MmRect(width - 40, 0, 40, 5), Content::Time, ReportStyle(8, false, HAlign::Right)));
    footer.AddText(SpecialText("memoPage", MmRect(width / 2 - 30, 0, 60, 5), Content::PageOfPages,
        ReportStyle(8, false, HAlign::Centre), QStringLiteral("Page %1 of %2")));
}

} // namespace eventlog
