#pragma once
// A badge template: the layout choices a card holder's badge prints with, as one row of BadgeLayouts
// keeps them and as the designer's registry copy keeps its last state. Colours are 0x00BBGGRR values;
// a style is the bit set bold 1, italic 2, underline 4, strike-out 8.
#include <QString>
#include <QStringList>
#include <array>

namespace ads {
class TAdsDataSet;
}

struct BadgeTextStyle {
    QString font = QStringLiteral("Arial");
    int size = 12;
    int colour = 0;
    int style = 1;
    bool operator==(const BadgeTextStyle&) const = default;
};

// The seven text items, in the order of their styles.
enum class BadgeText { Name, Card, Title, Dept, Employ, Static, Back };
constexpr int BadgeTextCount = 7;

struct BadgeTemplate {
    QString topAdj = QStringLiteral("0");
    QString leftAdj = QStringLiteral("0");
    bool showCard = true;
    bool showTitle = true;
    bool showDept = true;
    bool showEnum = true;
    bool showLogo = true;
    QString logoFile;
    QString wallpaperFile;
    bool showWallpaper = false;
    QString staticText;
    int backgroundColour = 0xFFFFFF;
    int gradientType = 0;
    int badgeType = 0;
    int nameFormat = 0;
    int textAlign = 2;
    bool punchHole = false;
    QString cardPrefix;
    QString titlePrefix;
    QString deptPrefix;
    QString employPrefix;
    int logoTransparentColour = 0xFFFFFF;
    bool useTransparent = true;
    QString backText; // the stored back-text form
    bool useBackText = true;
    int backTextAlign = 2;
    bool useBarcode = true;
    int barcodeType = 4;
    int barcodeField = 5;
    QString staticBarcode;
    bool magStripeTop = false;
    bool magStripeBottom = false;
    std::array<BadgeTextStyle, BadgeTextCount> styles {
        BadgeTextStyle { "Arial", 14, 0, 1 }, BadgeTextStyle {}, BadgeTextStyle {}, BadgeTextStyle {}, BadgeTextStyle {},
        BadgeTextStyle {}, BadgeTextStyle { "Arial", 10, 0, 1 } };

    BadgeTextStyle& Style(BadgeText item) { return styles[static_cast<int>(item)]; }
    const BadgeTextStyle& Style(BadgeText item) const { return styles[static_cast<int>(item)]; }
    bool operator==(const BadgeTemplate&) const = default;

    // The template of a new database (the default row).
    static BadgeTemplate Default() { return {}; }
    // What the designer holds when it is shown, before the registry copy and a template replace it.
    static BadgeTemplate DesignerStart();

    // The row's values; the cursor stands on the row.
    static BadgeTemplate FromRow(ads::TAdsDataSet& row);
    // Writes every field but LAYOUT_NAME and BCODE_VALUE into the row in edit.
    void ToRow(ads::TAdsDataSet& row) const;

    // The registry copy at the key's root: every value read with this template's value as default.
    void ReadRegistry(const QString& section);
    void WriteRegistry(const QString& section) const;
};

// The stored back-text form: each line trimmed and followed by "---"; no lines give the empty text.
QString EncodeBackText(const QStringList& lines);
// The lines of a stored back text ("0" and the empty text have none); a trailing empty line is lost.
QStringList DecodeBackText(QString text);
