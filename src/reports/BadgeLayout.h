#pragma once
// The seven badge layouts as data (the designed geometry of each type) and the rendering that lays a
// badge out anew from a template and a card holder's values every time: hidden lines give their room
// to the photo or close up, the punch allowance moves the front down, the magnetic-stripe band and the
// bar code shrink the back text. Positions are report units of 1/96 inch.
#include "reports/BadgeBarcode.h"
#include "reports/BadgeTemplate.h"
#include "platform/report/PreparedReport.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

constexpr int BadgeTypeCount = 7;
constexpr double PunchAllowance = 30.236;
constexpr double BarcodeTopPortrait = 244;
constexpr double BarcodeTopLandscape = 122;
constexpr double BarcodeHeight = 75;

struct BadgeGeometry {
    QSizeF page;
    QRectF name;
    double lineLeft;
    double lineWidth;
    double lineTops[4]; // title, department, employee number, card number
    QRectF photo;
    QRectF logo;
    QRectF staticText;
    double magStripe; // the back's band height
    bool portrait;
};

// The designed geometry of a badge type (0 to 6), in report units.
const BadgeGeometry& DesignedGeometry(int badgeType);

// What a badge prints of its card holder, as the user data set gives it, and the pictures.
struct BadgeValues {
    QString name, idNum, title, dept, employNum, staticText, backText, barcodeText;
    QImage photo;
    QImage logo;
    QImage wallpaper;
};

struct LaidText {
    QRectF rect;
    QString text;
    BadgeTextStyle style;
    int align = 2; // 0 left, 1 right, 2 centre
    bool visible = true;
};

struct LaidPicture {
    QRectF rect;
    QImage image;
    bool visible = true;
};

struct BadgeLayout {
    int badgeType = 0;
    bool portrait = true;
    QSizeF page;
    // Front.
    bool gradientVisible = true;
    QColor gradientFrom, gradientTo;
    QColor pageColour = Qt::white;
    QImage wallpaper;
    LaidPicture logo, photo;
    LaidText name, title, dept, employNum, cardNum, staticText;
    // Back.
    LaidText backText;
    bool barcodeVisible = false;
    QRectF barcodeRect;
    std::optional<BarcodeBars> barcode;
    double magStripe = 0;
};

// The badge laid out; nothing for a badge type outside 0 to 6.
std::optional<BadgeLayout> LayOutBadge(const BadgeTemplate& t, const BadgeValues& values);

// The prepared pages of the sides asked for (front first).
report::PreparedReport BadgePages(const BadgeLayout& layout, bool front, bool back);

// A picture with every pixel of the colour made transparent.
QImage WithTransparentColour(const QImage& image, const QColor& colour);
