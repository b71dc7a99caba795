#pragma once
// Small helpers for laying out the printed reports in millimetres.
#include "platform/report/Report.h"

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

// A column of a list report (6 mm rows): its heading (10 pt bold) in the page header at headingTop, its
// value in the data band, a silver rule left of it unless it is the first.
inline void AddListColumn(report::Band& header, report::Band& data, const QString& headingName, const QString& valueName,
    double left, double width, double headingTop, report::HAlign align, report::TextObject value)
{
    header.AddText(report::LiteralText(headingName, MmRect(left, headingTop, width, 5), {}, ReportStyle(10, true, align)));
    if (left > 1)
        data.AddRule({ valueName + "Rule", MmLine(left - 0.4, 0, left - 0.4, 6), QColor(192, 192, 192) });
    value.name = valueName;
    value.bounds = MmRect(left, 0.5, width, 5.5);
    value.style.align = align;
    data.AddText(std::move(value));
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
