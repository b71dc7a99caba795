#pragma once
// Prepared pages: every object placed on its page with its final text. Drawing and exporting read
// only these.
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace report {

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const Font&) const = default;
};

enum class HAlign { Left, Centre, Right };

struct TextStyle {
    Font font;
    HAlign align = HAlign::Left;
    bool wordWrap = true;
    bool clip = true;
    QColor colour = Qt::black;
    bool centreVertically = false;
    bool operator==(const TextStyle&) const = default;
};

struct PreparedText {
    QRectF rect; // on the page
    QString text;
    int style = 0; // into PreparedReport::styles
};

struct PreparedRule {
    QLineF line;
    QColor colour;
    double width = 1;
};

struct PreparedPicture {
    QRectF rect;
    QImage image;
    bool keepAspect = false; // drawn as large as fits, centred in rect
};

// A filled rectangle (the bars of a bar code).
struct PreparedBox {
    QRectF rect;
    QColor colour = Qt::black;
};

struct PreparedGradient {
    QRectF rect;
    QColor from;
    QColor to;
};

// One printed band: its place on the page and what it holds.
struct PreparedBand {
    enum class Kind { PageHeader, PageFooter, Data };
    QString name;
    Kind kind = Kind::Data;
    double top = 0;
    double height = 0;
    std::vector<PreparedText> texts;
    std::vector<PreparedRule> rules;
    std::vector<PreparedPicture> pictures;
    std::vector<PreparedGradient> gradients;
    std::vector<PreparedBox> boxes;
};

struct PreparedPage {
    QSizeF paperMm;
    bool landscape = false;
    // The page's size in report units, oriented.
    QSizeF size;
    // What the page shows under its bands: a colour (none when invalid) or a picture filling it.
    QColor background;
    QImage backgroundImage;
    std::vector<PreparedBand> bands;
};

struct PreparedReport {
    QString name;
    std::vector<PreparedPage> pages;
    std::vector<TextStyle> styles;

    int StyleIndex(const TextStyle& style);
    bool Empty() const { return pages.empty(); }
};

} // namespace report
