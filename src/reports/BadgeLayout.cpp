/*
 * Turns a badge template and its values into a BadgeLayout, then turns that layout into one or two
 * report pages. LayOutBadge starts from the designed geometry of the badge type. It then places,
 * in order, the logo, the four text lines, the name, the static text, the background, the photo,
 * the bar code and the back text. A punch-hole allowance and the room left by hidden lines move
 * these pieces. BadgePages reads only the finished layout: the front page gets the background,
 * pictures and texts, and the back page gets the back text and the bar-code boxes.
 * WithTransparentColour keys one colour out of the logo.
 */
#include "reports/BadgeLayout.h"

#include "platform/report/Report.h"
#include "services/PreferenceColours.h"

namespace {

using report::Mm;

// Takes all four values in millimetres and converts each one with Mm.
QRectF MmRect(double left, double top, double width, double height)
{
    return QRectF(Mm(left), Mm(top), Mm(width), Mm(height));
}

// The name, photo and logo rects come in already converted, while the line and static-text values
// are still in millimetres. The page is 54 by 86 mm when portrait and 86 by 54 mm otherwise. Only
// landscape badges get the 19 mm stripe band.
BadgeGeometry Geometry(bool portrait, QRectF name, double lineLeft, double lineWidth, std::array<double, 4> tops,
    QRectF photo, QRectF logo, double staticLeft, double staticTop, double staticWidth)
{
    BadgeGeometry g {};
    g.portrait = portrait;
    g.page = portrait ? QSizeF(Mm(54), Mm(86)) : QSizeF(Mm(86), Mm(54));
    g.name = name;
    g.lineLeft = Mm(lineLeft);
    g.lineWidth = Mm(lineWidth);
    for (int i = 0; i < 4; ++i)
        g.lineTops[i] = Mm(tops[i]);
    g.photo = photo;
    g.logo = logo;
    g.staticText = MmRect(staticLeft, staticTop, staticWidth, 5.0);
    g.magStripe = portrait ? 0 : Mm(19.0);
    return g;
}

// Used both as each line's height and as the room that each hidden line frees.
constexpr double LineHeightMm = 5.0;

void Adjust(QRectF& rect, double left, double top) { rect.translate(left, top); }

// The template's offset text, trimmed and read as an integer. For example, " 3 " gives 3 and "abc"
// gives 0. The value is added to rects without Mm conversion.
int Offset(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// Precondition: badgeType must lie between 0 and BadgeTypeCount-1, because there is no check here;
// LayOutBadge checks it first. Entries 0 to 2 are portrait and entries 3 to 6 are landscape.
const BadgeGeometry& DesignedGeometry(int badgeType)
{
    static const BadgeGeometry geometries[BadgeTypeCount] = {
        Geometry(true, MmRect(0.5, 15.4, 53.0, 6.5), 0.5, 53.0, { 53.4, 58.4, 63.4, 68.4 }, MmRect(1.0, 23.8, 52.0, 29.0),
            MmRect(1.0, 1.3, 52.0, 14.0), 0.5, 79.5, 53.0),
        Geometry(true, MmRect(0.9, 45.0, 52.0, 9.0), 0.9, 52.0, { 54.0, 59.0, 64.0, 69.0 }, MmRect(1.4, 15.6, 51.0, 29.0),
            MmRect(1.4, 1.4, 51.0, 14.0), 0.9, 79.5, 52.0),
        Geometry(true, MmRect(0.7, 1.1, 53.0, 9.0), 0.4, 53.0, { 41.3, 46.3, 51.3, 56.3 }, MmRect(0.2, 11.7, 53.0, 29.0),
            MmRect(0.4, 67.0, 53.0, 14.0), 0.4, 79.5, 53.0),
        Geometry(false, MmRect(38.7, 15.2, 46.0, 9.0), 38.7, 46.0, { 24.2, 29.2, 34.2, 39.2 }, MmRect(1.0, 15.0, 37.0, 32.0),
            MmRect(1.4, 0.9, 83.0, 14.0), 2.0, 48.2, 82.0),
        Geometry(false, MmRect(1.2, 15.4, 46.0, 9.0), 1.2, 46.0, { 24.4, 29.4, 34.4, 39.4 }, MmRect(47.9, 15.4, 37.0, 32.0),
            MmRect(1.7, 1.2, 83.0, 14.0), 1.0, 48.2, 84.0),
        Geometry(false, MmRect(37.0, 15.4, 48.0, 9.0), 37.0, 48.0, { 24.4, 29.4, 34.4, 39.4 }, MmRect(1.3, 3.4, 35.0, 44.0),
            MmRect(38.7, 1.7, 46.0, 13.0), 1.5, 48.2, 84.0),
        Geometry(false, MmRect(0.9, 15.4, 47.0, 9.0), 0.9, 47.0, { 24.4, 29.4, 34.5, 39.5 }, MmRect(48.5, 1.2, 35.0, 42.0),
            MmRect(1.1, 1.5, 46.0, 14.0), 1.2, 47.9, 84.0),
    };
    return geometries[badgeType];
}

std::optional<BadgeLayout> LayOutBadge(const BadgeTemplate& t, const BadgeValues& values)
{
    if (t.badgeType < 0 || t.badgeType >= BadgeTypeCount)
        return std::nullopt;
    const BadgeGeometry& g = DesignedGeometry(t.badgeType);
    const int type = t.badgeType;
    const double left = Offset(t.leftAdj);
    const double top = Offset(t.topAdj);
    // Any alignment outside 0 to 2 falls back to 2, which ReportStyle draws centred.
    const int align = t.textAlign >= 0 && t.textAlign <= 2 ? t.textAlign : 2;
    BadgeLayout b;
    b.badgeType = type;
    b.portrait = g.portrait;
    b.page = g.page;
    double punch = t.punchHole ? PunchAllowance : 0;
    double freed = 0;

    // The logo.
    b.logo.rect = g.logo;
    if (t.showLogo) {
        b.logo.image = t.useTransparent ? WithTransparentColour(values.logo, PreferenceColour(t.logoTransparentColour))
                                        : values.logo;
        // Type 2's logo sits low on the card, at 67 mm, so the punch does not move it.
        if (type != 2)
            b.logo.rect.translate(0, punch);
    } else if (type == 0 || type == 1 || type == 3) {
        // With punch at 0, nothing placed later moves down for the hole.
        punch = 0; // the punch uses the empty logo band
    }
    b.logo.visible = t.showLogo;
    Adjust(b.logo.rect, left, top);

    // The four text lines.
    struct Line {
        LaidText* laid;
        int slot;
        bool shown;
        BadgeText style;
        QString text;
    };
    Line lines[4] = {
        { &b.title, 0, t.showTitle, BadgeText::Title, values.title },
        { &b.dept, 1, t.showDept, BadgeText::Dept, values.dept },
        { &b.employNum, 2, t.showEnum, BadgeText::Employ, values.employNum },
        { &b.cardNum, 3, t.showCard, BadgeText::Card, values.idNum },
    };
    const double lineHeight = Mm(LineHeightMm);
    // When top-anchored, lines are placed title first, and each moves up by the room of the hidden
    // lines above it. Otherwise they are walked from the card number upward, and each moves down
    // by the room of the hidden lines below it, so the shown lines stay packed at the bottom. For
    // example, on type 0 unpunched with dept hidden, the title goes from 53.4 to 58.4 mm.
    const bool topAnchored = !g.portrait || t.punchHole;
    for (int i = 0; i < 4; ++i) {
        Line& line = lines[topAnchored ? i : 3 - i];
        LaidText& laid = *line.laid;
        laid.style = t.Style(line.style);
        laid.text = line.text;
        double lineTop = g.lineTops[line.slot];
        // freed grows only after this line's own top is set, so a hidden line never shifts itself.
        lineTop = topAnchored ? lineTop - freed + punch : lineTop + freed;
        laid.rect = QRectF(g.lineLeft, lineTop, g.lineWidth, lineHeight);
        laid.visible = line.shown;
        if (!line.shown)
            freed += lineHeight;
        laid.align = align;
        Adjust(laid.rect, left, top);
    }

    // The name.
    b.name.style = t.Style(BadgeText::Name);
    b.name.text = values.name;
    b.name.rect = g.name;
    // On type 1 the name sits above the lines, so when there is no punch offset it follows them
    // down by the freed room.
    if (type == 1 && punch == 0)
        b.name.rect.translate(0, freed);
    b.name.rect.translate(0, punch);
    b.name.align = align;
    Adjust(b.name.rect, left, top);

    // The static text: always centred and shown.
    b.staticText.style = t.Style(BadgeText::Static);
    b.staticText.text = values.staticText;
    b.staticText.rect = g.staticText;
    Adjust(b.staticText.rect, left, top);
    // Taken after the offsets are applied, so the photo clip below uses the same coordinates as
    // the photo.
    const double staticTop = b.staticText.rect.top();

    // The background.
    const QColor colour = PreferenceColour(t.backgroundColour);
    // Gradient type 8 or wallpaper turns the gradient off. The wallpaper image is used only when a
    // file name is set; otherwise a plain page colour fills. Types 6 and 7 run from the colour to
    // white, and the rest run from white to the colour.
    if (t.gradientType == 8 || t.showWallpaper) {
        b.gradientVisible = false;
        if (t.showWallpaper && !t.wallpaperFile.isEmpty())
            b.wallpaper = values.wallpaper;
        else
            b.pageColour = colour;
    } else if (t.gradientType == 6 || t.gradientType == 7) {
        b.gradientFrom = colour;
        b.gradientTo = Qt::white;
    } else {
        b.gradientFrom = Qt::white;
        b.gradientTo = colour;
    }

    // The photo grows into the room of hidden lines and never runs into the static text.
    b.photo.rect = g.photo;
    // Only an unpunched portrait photo grows by the freed line room. Every photo is then cut so
    // that its bottom stops at the static text's top.
    if (g.portrait && punch == 0)
        b.photo.rect.setHeight(b.photo.rect.height() + freed);
    b.photo.rect.translate(left, top + punch);
    if (b.photo.rect.bottom() > staticTop)
        b.photo.rect.setHeight(staticTop - b.photo.rect.top());
    b.photo.image = values.photo;

    // The back: the band, the bar code and the back text.
    const double band = t.magStripeTop || t.magStripeBottom ? g.magStripe : 0;
    b.magStripe = band;
    double barcodeHeight = 0;
    if (t.useBarcode) {
        // An empty value is replaced by "Empty" so that a symbol still encodes.
        const QString text = values.barcodeText.isEmpty() ? QStringLiteral("Empty") : values.barcodeText;
        b.barcode = MakeBarcode(t.barcodeType, text, BarcodeHeight);
        if (b.barcode) {
            double width = b.barcode->width;
            // A symbol wider than the card is drawn narrower so that every bar prints.
            width = std::min(width, g.page.width());
            // Centred using integer halves. For example, a page of 325 with a symbol of 200 gives
            // 162 - 100 = 62. A symbol clamped to the page width starts at 0.
            const double barcodeLeft = g.page.width() > width ? int(g.page.width()) / 2 - int(width) / 2 : 0;
            double barcodeTop = g.portrait ? BarcodeTopPortrait : BarcodeTopLandscape;
            // A bottom stripe on landscape lifts the code by the band height.
            if (t.magStripeBottom && !g.portrait)
                barcodeTop -= band;
            b.barcodeRect = QRectF(barcodeLeft, barcodeTop, width, BarcodeHeight);
            b.barcodeVisible = true;
            barcodeHeight = BarcodeHeight;
        }
    }
    b.backText.rect = QRectF(QPointF(0, 0), g.page);
    b.backText.text = values.backText;
    b.backText.visible = t.useBackText;
    if (t.useBackText) {
        b.backText.style = t.Style(BadgeText::Back);
        QRectF& r = b.backText.rect;
        // With a top stripe the box then moves below the band and shrinks by the band and the
        // bar-code height. With a bottom stripe only the height shrinks.
        r.setTop(r.top() + punch); // moves the top, the height shrinks by the same
        if (t.magStripeTop) {
            r.translate(0, band + punch);
            r.setHeight(r.height() - (barcodeHeight + band));
        } else if (t.magStripeBottom) {
            r.setHeight(r.height() - (barcodeHeight + band));
        } else {
            r.setHeight(r.height() - barcodeHeight);
        }
        b.backText.align = t.backTextAlign >= 0 && t.backTextAlign <= 2 ? t.backTextAlign : 2;
    }
    return b;
}

QImage WithTransparentColour(const QImage& image, const QColor& colour)
{
    if (image.isNull())
        return image;
    // Converted first so that each scanline holds QRgb values. The comparison ignores alpha, and
    // matching pixels become fully transparent black (0). A null image is returned unchanged.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = colour.rgb() & 0xFFFFFF;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return result;
}

namespace {

report::TextStyle ReportStyle(const LaidText& text)
{
    report::TextStyle style;
    style.font.family = text.style.font;
    // Style bits are 1 bold, 2 italic, 4 underline and 8 strike-out. A size of 0 or less becomes 8
    // points. Alignment 0 is left, 1 is right and anything else is centre.
    style.font.pointSize = text.style.size > 0 ? text.style.size : 8;
    style.font.bold = text.style.style & 1;
    style.font.italic = text.style.style & 2;
    style.font.underline = text.style.style & 4;
    style.font.strikeOut = text.style.style & 8;
    style.colour = PreferenceColour(text.style.colour);
    style.align = text.align == 0 ? report::HAlign::Left : text.align == 1 ? report::HAlign::Right : report::HAlign::Centre;
    style.centreVertically = true;
    return style;
}

void AddText(report::PreparedReport& report, report::PreparedBand& band, const LaidText& text)
{
    // Hidden texts add nothing. Each shown text refers to its style through the report's
    // StyleIndex.
    if (!text.visible)
        return;
    band.texts.push_back(report::PreparedText { text.rect, text.text, report.StyleIndex(ReportStyle(text)) });
}

void AddPicture(report::PreparedBand& band, const LaidPicture& picture)
{
    // A picture is added only when it is visible and its image is not null.
    if (picture.visible && !picture.image.isNull())
        band.pictures.push_back(report::PreparedPicture { picture.rect, picture.image, true });
}

report::PreparedPage Page(const BadgeLayout& layout)
{
    report::PreparedPage page;
    // Converts layout units to millimetres at 96 units per inch. Landscape stays false because the
    // size already has the printed orientation.
    page.paperMm = QSizeF(layout.page.width() * 25.4 / 96.0, layout.page.height() * 25.4 / 96.0);
    // The paper is given in its printed orientation.
    page.landscape = false;
    page.size = layout.page;
    page.bands.push_back(report::PreparedBand {});
    // A single band covers the whole page, and every item is placed in it by page coordinates.
    page.bands.back().height = layout.page.height();
    return page;
}

} // namespace

// The front page is drawn in layer order: background colour or wallpaper, gradient, logo, name,
// photo, then the four lines and the static text. The back page is white and holds the back text
// and then the bar-code boxes.
report::PreparedReport BadgePages(const BadgeLayout& layout, bool front, bool back)
{
    report::PreparedReport report;
    report.name = QStringLiteral("Badge");
    if (front) {
        report::PreparedPage page = Page(layout);
        page.background = layout.pageColour;
        page.backgroundImage = layout.wallpaper;
        report::PreparedBand& band = page.bands.back();
        if (layout.gradientVisible)
            band.gradients.push_back(
                report::PreparedGradient { QRectF(QPointF(0, 0), layout.page), layout.gradientFrom, layout.gradientTo });
        AddPicture(band, layout.logo);
        AddText(report, band, layout.name);
        AddPicture(band, layout.photo);
        for (const LaidText* text : { &layout.title, &layout.dept, &layout.employNum, &layout.cardNum, &layout.staticText })
            AddText(report, band, *text);
        report.pages.push_back(std::move(page));
    }
    if (back) {
        report::PreparedPage page = Page(layout);
        page.background = Qt::white;
        report::PreparedBand& band = page.bands.back();
        AddText(report, band, layout.backText);
        if (layout.barcodeVisible && layout.barcode) {
            const BarcodeBars& bars = *layout.barcode;
            // Only the width is rescaled, because MakeBarcode already scaled the bar heights to
            // BarcodeHeight. For example, a 400-unit symbol clamped to a 325-unit rect gets a
            // scale of 0.8125.
            const double scale = bars.width > 0 ? layout.barcodeRect.width() / bars.width : 1;
            for (const QRectF& bar : bars.bars)
                band.boxes.push_back(report::PreparedBox { QRectF(layout.barcodeRect.left() + bar.left() * scale,
                    layout.barcodeRect.top() + bar.top(), bar.width() * scale, bar.height()) });
        }
        report.pages.push_back(std::move(page));
    }
    return report;
}
