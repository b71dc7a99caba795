/*
 * Turns a prepared report into one HTML document and writes it to a file. Html walks pages, then
 * bands, then each band's gradients, rules and texts. It emits a relatively positioned div per
 * page and an absolutely positioned div per band. Inside each band div, every item is an
 * absolutely positioned div whose top is taken relative to the band. Export builds the whole
 * string in memory before writing it as UTF-8.
 */
#include "platform/report/Exports.h"

#include <QSaveFile>

namespace report {

namespace {

// Formats report units with one decimal as CSS pixels: 7 gives "7.0px". A report unit and a CSS
// pixel are both 1/96 inch, so no scaling is needed.
QString Px(double units)
{
    return QString::number(units, 'f', 1) + QStringLiteral("px");
}

// Only settings that differ from the browser's defaults are emitted: left alignment, wrapping, no
// clipping and black text add nothing.
QString Css(const TextStyle& style)
{
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;").arg(style.font.family, QString::number(style.font.pointSize));
    if (style.font.bold)
        css += QStringLiteral("font-weight:bold;");
    if (style.font.italic)
        css += QStringLiteral("font-style:italic;");
    if (style.font.underline)
        css += QStringLiteral("text-decoration:underline;");
    if (style.align == HAlign::Centre)
        css += QStringLiteral("text-align:center;");
    else if (style.align == HAlign::Right)
        css += QStringLiteral("text-align:right;");
    if (!style.wordWrap)
        css += QStringLiteral("white-space:nowrap;");
    if (style.clip)
        css += QStringLiteral("overflow:hidden;");
    if (style.colour != QColor(Qt::black))
        css += QStringLiteral("color:%1;").arg(style.colour.name());
    return css;
}

// Item rects are in page coordinates but sit inside the band's div, so the band's top is
// subtracted: a text at top 530 in a band at 500 gets top:30.0px.
QString Box(const QRectF& rect, double bandTop)
{
    return QStringLiteral("position:absolute;left:%1;top:%2;width:%3;height:%4;")
        .arg(Px(rect.left()), Px(rect.top() - bandTop), Px(rect.width()), Px(rect.height()));
}

} // namespace

QString HtmlExport::ChooserFilter() const
{
    return QStringLiteral("HTML file|*.htm;*.html");
}

QString HtmlExport::Html(const PreparedReport& report)
{
    // The report name is escaped before it goes into the title, so markup characters in it show as
    // text.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>.page{position:relative;margin:8px auto;border:1px solid #ccc;"
                                  "page-break-after:always}.band{position:absolute;left:0}</style></head><body>\n")
                       .arg(report.name.toHtmlEscaped());
    for (const PreparedPage& page : report.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                    .arg(Px(page.size.width()), Px(page.size.height()));
        for (const PreparedBand& band : page.bands) {
            // Band names are escaped too, since they land in an attribute value.
            html += QStringLiteral("<div class=\"band\" data-band=\"%1\" style=\"top:%2;width:%3;height:%4\">")
                        .arg(band.name.toHtmlEscaped(), Px(band.top), Px(page.size.width()), Px(band.height));
            // A CSS linear-gradient runs from top to bottom unless told otherwise, which matches
            // how PaintPage draws gradients.
            for (const PreparedGradient& gradient : band.gradients) {
                html += QStringLiteral("<div style=\"%1background:linear-gradient(%2,%3)\"></div>")
                            .arg(Box(gradient.rect, band.top), gradient.from.name(), gradient.to.name());
            }
            for (const PreparedRule& rule : band.rules) {
                // A rule is drawn as the top and left borders of its line's normalized bounding
                // box. A horizontal line has zero height, so only the top border shows; a vertical
                // one has zero width, so only the left border shows.
                const QRectF box = QRectF(rule.line.p1(), rule.line.p2()).normalized();
                html += QStringLiteral("<div style=\"%1border-top:%2 solid %3;border-left:%2 solid %3\"></div>")
                            .arg(Box(box.adjusted(0, 0, 0, 0), band.top), Px(rule.width), rule.colour.name());
            }
            for (const PreparedText& text : band.texts) {
                // Empty texts produce no div, as in PaintPage.
                if (text.text.isEmpty())
                    continue;
                // Escaping comes before newlines become <br>; otherwise the inserted tags would be
                // escaped as well.
                QString escaped = text.text.toHtmlEscaped();
                escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
                html += QStringLiteral("<div style=\"%1%2\">%3</div>")
                            .arg(Box(text.rect, band.top), Css(report.styles.at(text.style)), escaped);
            }
            html += QStringLiteral("</div>\n");
        }
        html += QStringLiteral("</div>\n");
    }
    return html + QStringLiteral("</body></html>\n");
}

bool HtmlExport::Export(const PreparedReport& report, const QString& path, QString* error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so on any
    // failure the file at path keeps its earlier contents. The || chain stops at the first step
    // that fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(Html(report).toUtf8()) < 0 || !file.commit()) {
        // error may be null when the caller wants no message.
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace report
