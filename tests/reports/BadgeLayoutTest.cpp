// The badge layouts against the designed geometry, and the user data set's values.
#include "reports/BadgeFixture.h"
#include "reports/BadgeLayout.h"
#include "reports/BadgeUserData.h"
#include "platform/report/Report.h"

#include <QFile>

using report::Mm;

namespace {

// The offsets in millimetres from the designed geometry that one case expects for each object;
// photoGrowth is the photo's extra height, not a move.
struct Shift {
    double logo = 0, name = 0, title = 0, dept = 0, employ = 0, card = 0, photoTop = 0, photoGrowth = 0;
};

struct LayoutCase {
    const char* what;
    int type;
    bool punch;
    bool logo;
    std::vector<const char*> hidden;
    Shift shift; // in mm
};

} // namespace

TEST(BadgeLayouts, LinesPhotoLogoAndNameFollowTheTemplate)
{
    // PunchAllowance is in 96-per-inch units; multiplying by 25.4/96 turns it into millimetres
    // like the other shifts.
    const double line = 5.0, punch = PunchAllowance * 25.4 / 96;
    // Positional Shift lists follow the member order logo, name, title, dept, employ, card,
    // photoTop, photoGrowth. In portrait, each hidden 5 mm line lends its height to the photo, so
    // two hidden lines grow it by 10 mm. In landscape, the lines below a hidden title move up
    // instead. The punch moves everything except, in portrait 3, the logo, and it has no effect on
    // landscape 1 without a logo.
    const LayoutCase cases[] = {
        { "portrait 1, title and department hidden", 0, false, true, { "title", "dept" }, { .photoGrowth = 2 * line } },
        { "portrait 1, title hidden", 0, false, true, { "title" }, { .photoGrowth = line } },
        { "landscape 1, title hidden", 3, false, true, { "title" }, { .dept = -line, .employ = -line, .card = -line } },
        { "landscape 2 with punch and logo (the photo stops at the static text)", 4, true, true, {},
            { punch, punch, punch, punch, punch, punch, punch, 48.2 - 15.4 - 32.0 - punch } },
        { "landscape 1 with punch, no logo", 3, true, false, {}, {} },
        { "portrait 3 with punch", 2, true, true, {}, { 0, punch, punch, punch, punch, punch, punch, 0 } },
        { "portrait 2, card number hidden", 1, false, true, { "card" },
            { .name = line, .title = line, .dept = line, .employ = line, .photoGrowth = line } },
        { "portrait 1 with punch, employee hidden", 0, true, true, { "employ" },
            { punch, punch, punch, punch, punch, punch - line, punch, 0 } },
    };
    for (const LayoutCase& c : cases) {
        BadgeTemplate t;
        t.badgeType = c.type;
        t.punchHole = c.punch;
        t.showLogo = c.logo;
        for (const char* hidden : c.hidden) {
            const std::string h = hidden;
            (h == "title" ? t.showTitle : h == "dept" ? t.showDept : h == "employ" ? t.showEnum : t.showCard) = false;
        }
        // The values are empty, so only the template decides the geometry here.
        const std::optional<BadgeLayout> b = LayOutBadge(t, {});
        ASSERT_TRUE(b) << c.what;
        const BadgeGeometry& g = DesignedGeometry(c.type);
        const auto near = [&c](double actual, double expected, const char* object) {
            EXPECT_NEAR(actual, expected, 0.01) << c.what << ": " << object;
        };
        near(b->logo.rect.top(), g.logo.top() + Mm(c.shift.logo), "logo");
        near(b->name.rect.top(), g.name.top() + Mm(c.shift.name), "name");
        // Where a hidden line stands does not matter.
        const std::tuple<const LaidText&, int, double, const char*> lines[] = { { b->title, 0, c.shift.title, "title" },
            { b->dept, 1, c.shift.dept, "dept" }, { b->employNum, 2, c.shift.employ, "employee" },
            { b->cardNum, 3, c.shift.card, "card" } };
        // A hidden line is skipped, so where it stands is never compared.
        for (const auto& [laid, slot, shift, object] : lines)
            if (laid.visible)
                near(laid.rect.top(), g.lineTops[slot] + Mm(shift), object);
        near(b->photo.rect.top(), g.photo.top() + Mm(c.shift.photoTop), "photo top");
        near(b->photo.rect.height(), g.photo.height() + Mm(c.shift.photoGrowth), "photo height");
        // Whatever the growth, the photo must not run past the static text's top; the landscape 2
        // case sizes its growth so that the photo bottom meets that top after the punch shift.
        EXPECT_LE(b->photo.rect.bottom(), b->staticText.rect.top() + 0.01) << c.what;
        EXPECT_EQ(b->logo.visible, c.logo) << c.what;
        EXPECT_EQ(b->title.visible, t.showTitle) << c.what;
        EXPECT_EQ(b->cardNum.visible, t.showCard) << c.what;
        // Lines keep the designed left edge exactly, and the card line is one 5 mm line high in
        // every case.
        EXPECT_EQ(b->title.rect.left(), g.lineLeft) << c.what;
        EXPECT_NEAR(b->cardNum.rect.height(), Mm(line), 0.01) << c.what;
    }
    // A badge type outside the designed ones gives no layout at all.
    BadgeTemplate outside;
    outside.badgeType = 7;
    EXPECT_FALSE(LayOutBadge(outside, {}));
}

TEST(BadgeLayouts, OffsetsMoveTheFrontButNotTheBack)
{
    BadgeTemplate t;
    // The adjustments are strings. Values of 4 and -3 move each front object by exactly (4, -3)
    // report units, while the back text stays at the page origin.
    t.leftAdj = "4";
    t.topAdj = "-3";
    // A static code of 42, with the same barcodeText, puts a bar code on the back so its position
    // can be checked.
    t.staticBarcode = "42";
    BadgeValues values;
    values.barcodeText = "42";
    const std::optional<BadgeLayout> b = LayOutBadge(t, values);
    const BadgeGeometry& g = DesignedGeometry(0);
    for (const auto& [laid, designed] : { std::pair { b->name.rect, g.name }, std::pair { b->photo.rect, g.photo },
             std::pair { b->logo.rect, g.logo }, std::pair { b->staticText.rect, g.staticText } })
        EXPECT_EQ(laid.topLeft(), designed.topLeft() + QPointF(4, -3));
    EXPECT_EQ(b->backText.rect.topLeft(), QPointF(0, 0));
    ASSERT_TRUE(b->barcodeVisible);
    // The portrait bar code starts at BarcodeTopPortrait, is centred across the page to within one
    // unit, and leaves the back text the page height less BarcodeHeight.
    EXPECT_EQ(b->barcodeRect.top(), BarcodeTopPortrait);
    EXPECT_NEAR(b->barcodeRect.center().x(), g.page.width() / 2, 1.0);
    EXPECT_NEAR(b->backText.rect.height(), g.page.height() - BarcodeHeight, 0.01);
}

TEST(BadgeLayouts, BackgroundsAndTheMagneticStripe)
{
    struct Case {
        int gradient;
        bool wallpaper;
        bool gradientShown;
        QColor from, to, page;
    };
    const QColor blue(0, 0, 255);
    // Gradient 6 runs from the background colour to white, and 0 runs the other way. Gradient 8,
    // or any gradient with the wallpaper on, hides the gradient and paints the page in the
    // background colour.
    for (const Case& c : { Case { 6, false, true, blue, Qt::white, Qt::white }, Case { 0, false, true, Qt::white, blue, Qt::white },
             Case { 8, false, false, {}, {}, blue }, Case { 2, true, false, {}, {}, blue } }) {
        BadgeTemplate t;
        t.backgroundColour = 0xFF0000; // blue, 0x00BBGGRR
        t.gradientType = c.gradient;
        t.showWallpaper = c.wallpaper;
        const std::optional<BadgeLayout> b = LayOutBadge(t, {});
        EXPECT_EQ(b->gradientVisible, c.gradientShown) << c.gradient;
        if (c.gradientShown) {
            EXPECT_EQ(b->gradientFrom, c.from) << c.gradient;
            EXPECT_EQ(b->gradientTo, c.to) << c.gradient;
        }
        EXPECT_EQ(b->pageColour, c.page) << c.gradient;
    }
    // Landscape back: the band at the bottom lifts the bar code and shortens the text; at the top it
    // moves the text down.
    BadgeTemplate t;
    t.badgeType = 3;
    t.magStripeBottom = true;
    std::optional<BadgeLayout> b = LayOutBadge(t, {});
    // The stripe band is 19 mm, converted by Mm like every other length.
    const double band = Mm(19.0);
    // With the band at the bottom, the bar code rises by the band's height, and the back text
    // loses both the bar code's height and the band from the 54 mm page height.
    EXPECT_NEAR(b->barcodeRect.top(), BarcodeTopLandscape - band, 0.01);
    EXPECT_NEAR(b->backText.rect.height(), Mm(54) - BarcodeHeight - band, 0.01);
    t.magStripeBottom = false;
    t.magStripeTop = true;
    t.useBarcode = false;
    b = LayOutBadge(t, {});
    EXPECT_FALSE(b->barcodeVisible);
    // With the band at the top and no bar code, the text starts below the band and keeps the rest
    // of the height.
    EXPECT_NEAR(b->backText.rect.top(), band, 0.01);
    EXPECT_NEAR(b->backText.rect.height(), Mm(54) - band, 0.01);
}

TEST_F(BadgeFixture, TheUserDataSetGivesEachFieldWithTheTemplatesPrefixes)
{
    ASSERT_TRUE(GoToHolder(101));
    QDir(folder.path()).mkpath("User_photos");
    // The file is left empty: only its presence inside the photo folder matters to PICTURE_FILE.
    QFile(QDir(folder.path()).filePath("User_photos/ann.png")).open(QIODevice::WriteOnly);
    BadgeTemplate t;
    // A blank card prefix adds nothing, so ID_NUM is plain 101. A padded title prefix is trimmed
    // and joined with one space, while the static text comes back untrimmed.
    t.cardPrefix = "   ";
    t.titlePrefix = " Rank ";
    t.staticText = " Guest ";
    // Each --- ends a line, so the trailing one leaves no empty last line.
    t.backText = "Line 1---Line 2---";
    const auto value = [&](const QString& field, const BadgeTemplate& layout) {
        // A fresh BadgeUserData for each call reads whichever row AplCrdUsr is on at that moment.
        return BadgeUserData { dm->AplCrdUsr, layout, labels->PhotoPath }.Value(field);
    };
    struct Case {
        const char* field;
        QString expected;
    };
    // USER3 gives USER_7's 77101. An unknown field, LOGO_FILE with no logo set, and BARCODE all
    // give an empty string.
    for (const Case& c : { Case { "ID_NUM", "101" }, Case { "TITLE", "Rank Guard" }, Case { "DEPT", "Stores" },
             Case { "EMPL_NUM", "E101" }, Case { "STATIC_TEXT", " Guest " }, Case { "BACK_TEXT", "Line 1\nLine 2" },
             Case { "USER3", "77101" }, Case { "USER1", "U1" }, Case { "LOCATION", "Main" }, Case { "MI", "B" },
             Case { "LOGO_FILE", "" }, Case { "BARCODE", "" }, Case { "NOSUCH", "" } })
        EXPECT_EQ(value(c.field, t), c.expected) << c.field;
    // Formats 0 to 4 build the name from Lee, Ann and B in different orders and subsets; format 5
    // gives an empty name.
    for (const auto& [format, name] : { std::pair { 0, "Lee, Ann B" }, std::pair { 1, "Lee, Ann" },
             std::pair { 2, "Ann B Lee" }, std::pair { 3, "Ann Lee" }, std::pair { 4, "Ann" }, std::pair { 5, "" } }) {
        t.nameFormat = format;
        EXPECT_EQ(value("NAME", t), name) << format;
    }
    // PICTURE_FILE: only a file of the photo folder, by its base name.
    for (const auto& [stored, expected] : { std::pair { QString("ann.png"), QDir(folder.path()).filePath("User_photos/ann.png") },
             std::pair { QString("../User_photos/ann.png"), QString() }, std::pair { QString("missing.png"), QString() } }) {
        dm->AplCrdUsr.Edit();
        dm->AplCrdUsr.FieldByName("PHOTFNAME").SetString(stored);
        dm->AplCrdUsr.Post();
        EXPECT_EQ(value("PICTURE_FILE", t), expected) << stored.toStdString();
    }
    // The bar code's value by BCODE_USE_FIELD.
    for (const auto& [field, expected] : { std::pair { 0, "101" }, std::pair { 1, "E101" }, std::pair { 2, "U1" },
             std::pair { 3, "U2" }, std::pair { 4, "77101" }, std::pair { 5, "S" }, std::pair { 6, "" } }) {
        t.barcodeField = field;
        t.staticBarcode = "S";
        EXPECT_EQ((BadgeUserData { dm->AplCrdUsr, t, {} }.BarcodeText()), expected) << field;
    }
}
