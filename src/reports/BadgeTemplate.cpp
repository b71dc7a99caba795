/*
 * Moves a badge template between its table row, the registry and the designer's starting state,
 * and packs the back text's lines into one stored string. VisitValues names every value once, with
 * its table field and its registry name. Each of the four conversions passes it a visitor that
 * picks the read or write call by the member's type: QString, bool, or otherwise int. A value
 * added to that list is therefore carried both to the row and to the registry.
 */
#include "reports/BadgeTemplate.h"

#include "platform/ads/DataSet.h"
#include "platform/ads/Field.h"
#include "platform/vcl/Registry.h"

#include <variant>

namespace {

// Each value of a template with its table field and its registry value.
template <class Template, class Visit>
void VisitValues(Template& t, Visit&& visit)
{
    visit("TOP_ADJ", "BadgeTopAdj", t.topAdj);
    visit("LEFT_ADJ", "BadgeLeftAdj", t.leftAdj);
    visit("SHOW_CARD", "badgeShowCard", t.showCard);
    visit("SHOW_TITLE", "badgeShowTitle", t.showTitle);
    visit("SHOW_DEPT", "badgeShowDept", t.showDept);
    visit("SHOW_ENUM", "badgeShowEmpNum", t.showEnum);
    visit("SHOW_LOGO", "badgeShowLogo", t.showLogo);
    visit("LOGO_FILE", "badgeLogoFile", t.logoFile);
    visit("WALLP_FILE", "badgewallpaperFile", t.wallpaperFile);
    visit("SHOW_WALLP", "badgeUsewallpaperFile", t.showWallpaper);
    visit("STATIC_TEXT", "badgeStaticText", t.staticText);
    visit("BCK_COLOR", "BadgeBckColor", t.backgroundColour);
    visit("GRAD_TYPE", "BadgeGradType", t.gradientType);
    visit("BADGE_TYPE", "BadgeType", t.badgeType);
    visit("NAME_FMT", "badgeNameFormat", t.nameFormat);
    visit("TEXT_ALIGN", "badgeTextAlign", t.textAlign);
    visit("USE_PUNCH_HOLE", "badgePunchHole", t.punchHole);
    visit("CARD_PREFIX", "badgeCardPrefix", t.cardPrefix);
    visit("TITLE_PREFIX", "badgeTitlePrefix", t.titlePrefix);
    visit("DEPT_PREFIX", "badgeDeptPrefix", t.deptPrefix);
    visit("EMPLOY_PREFIX", "badgeEmplowPrefix", t.employPrefix);
    visit("LOGO_TRANSP_COLOR", "badgeTransparentColor", t.logoTransparentColour);
    visit("USE_TRANSPARENT", "badgeTransparent", t.useTransparent);
    visit("BACK_TEXT", "badgeBackText", t.backText);
    visit("USE_BACK_TEXT", "showBackText", t.useBackText);
    visit("BACK_TEXT_ALIGN", "badgeBackTextAlign", t.backTextAlign);
    visit("USE_BARCODE", "badgeShowBarCode", t.useBarcode);
    visit("BCODE_TYPE", "badgeBarCodeType", t.barcodeType);
    visit("BCODE_USE_FIELD", "BadgeBCBasedOn", t.barcodeField);
    visit("STATIC_BACK_TEXT", "badgeBCStaticText", t.staticBarcode);
    visit("USE_MAGSTRIPE", "badgeUseMagStripe", t.magStripeTop);
    visit("USE_MAGST_BTM", "badgeUseMagStripeBottom", t.magStripeBottom);
    struct Item {
        const char* field;
        const char* font;
        const char* size;
        const char* colour;
        const char* style;
    };
    // The rows must stay in BadgeText order, since row i is the style of item i; table names come
    // from the stem, row 4 giving EMPLOY_FONT to EMPLOY_STYLE, while the registry names are used
    // exactly as written.
    static constexpr Item items[BadgeTextCount] = {
        { "NAME", "badgeNameFont", "badgeNameSize", "badgeNameColor", "badgeNameStyle" },
        { "CARD", "badgeCardFont", "badgeCardSize", "badgeCardColor", "badgeCardStyle" },
        { "TITLE", "badgeTitleFont", "badgeTitleSize", "badgeTitleColor", "badgeTitleStyle" },
        { "DEPT", "badgeDeptFont", "badgeDeptSize", "badgeDeptColor", "badgeDeptStyle" },
        { "EMPLOY", "badgeEmployFont", "badgEmploySize", "badgeEmployColor", "badgeEmployStyle" },
        { "STATIC", "badgeStatisFont", "badgeStaticSize", "badgeStaticColor", "badgeStaticStyle" },
        { "BACK", "badgeBackFont", "badgeBackSize", "badgeBackColor", "badgeBackStyle" },
    };
    for (int i = 0; i < BadgeTextCount; ++i) {
        const QString stem = QString::fromLatin1(items[i].field);
        auto& style = t.styles[i];
        visit(stem + "_FONT", items[i].font, style.font);
        visit(stem + "_SIZE", items[i].size, style.size);
        visit(stem + "_COLOR", items[i].colour, style.colour);
        visit(stem + "_STYLE", items[i].style, style.style);
    }
}

} // namespace

BadgeTemplate BadgeTemplate::DesignerStart()
{
    BadgeTemplate t;
    // By item order: name 10, card to employee number 8, static 5, back 10; each is Arial in
    // colour 0 and bold (style 1) except the static text, which has style 0.
    static constexpr int sizes[BadgeTextCount] = { 10, 8, 8, 8, 8, 5, 10 };
    for (int i = 0; i < BadgeTextCount; ++i)
        t.styles[i] = BadgeTextStyle { "Arial", sizes[i], 0, i == static_cast<int>(BadgeText::Static) ? 0 : 1 };
    // The designed controls: no selection in the lists the constructor refills.
    t.nameFormat = -1;
    t.gradientType = -1;
    t.textAlign = -1;
    t.backTextAlign = -1;
    t.barcodeField = -1;
    t.barcodeType = 0;
    t.useBarcode = false;
    return t;
}

BadgeTemplate BadgeTemplate::FromRow(ads::TAdsDataSet& row)
{
    BadgeTemplate t;
    // Integer fields are narrowed to int, and the row's current record is read as it stands.
    VisitValues(t, [&row](const QString& field, const char*, auto& value) {
        const ads::TAdsField& f = row.FieldByName(field);
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            value = f.AsString();
        else if constexpr (std::is_same_v<T, bool>)
            value = f.AsBool();
        else
            value = static_cast<int>(f.AsInteger());
    });
    return t;
}

void BadgeTemplate::ToRow(ads::TAdsDataSet& row) const
{
    // Only sets fields: the row must already be in edit, and posting is left to the caller.
    VisitValues(*this, [&row](const QString& field, const char*, const auto& value) {
        ads::TAdsField& f = row.FieldByName(field);
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            f.SetString(value);
        else if constexpr (std::is_same_v<T, bool>)
            f.SetBool(value);
        else
            f.SetInteger(value);
    });
}

void BadgeTemplate::ReadRegistry(const QString& section)
{
    // Each read falls back on the member's current value, so a key absent from the registry leaves
    // what the template already held.
    VisitValues(*this, [&section](const QString&, const char* name, auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            value = vcl::Registry::ReadString(section, name, value);
        else if constexpr (std::is_same_v<T, bool>)
            value = vcl::Registry::ReadBool(section, name, value);
        else
            value = vcl::Registry::ReadInteger(section, name, value);
    });
}

void BadgeTemplate::WriteRegistry(const QString& section) const
{
    // Writes every value, the seven text styles included, under the section.
    VisitValues(*this, [&section](const QString&, const char* name, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            vcl::Registry::WriteString(section, name, value);
        else if constexpr (std::is_same_v<T, bool>)
            vcl::Registry::WriteBool(section, name, value);
        else
            vcl::Registry::WriteInteger(section, name, value);
    });
}

QString EncodeBackText(const QStringList& lines)
{
    QString text;
    // Each line, the last one too, is trimmed and ends in "---": ["A ", " B"] gives "A---B---".
    for (const QString& line : lines)
        text += line.trimmed() + QStringLiteral("---");
    return text;
}

QStringList DecodeBackText(QString text)
{
    QStringList lines;
    while (text != QStringLiteral("0") && !text.isEmpty()) {
        const qsizetype at = text.indexOf(QStringLiteral("---"));
        if (at < 0) {
            // Never stored by the designer: the rest is one line.
            lines << text;
            break;
        }
        // Tracing "A---B---": A is taken and "B---" remains; then B is taken, and the empty rest
        // ends the loop.
        lines << text.left(at);
        text = text.mid(at + 3);
        // Stopping on a bare "---" drops a trailing empty line: ["A", ""] encodes as "A------" and
        // decodes to ["A"], whereas an empty line in the middle survives.
        if (text == QStringLiteral("---"))
            break;
    }
    return lines;
}
