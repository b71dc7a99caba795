// Preparing: bands walk their cursors, details below each master row, masters without detail rows
// skipped, page breaks with header and footer on every page and the page count filled in at the end.
#include "ReportFixture.h"

#include "support/QtPrinters.h"

using namespace report;

namespace {

// The texts of each band on a page, one string per band, for comparing layouts at a glance.
QStringList BandTexts(const PreparedPage& page)
{
    QStringList bands;
    for (const PreparedBand& band : page.bands) {
        QStringList texts;
        for (const PreparedText& text : band.texts)
            texts << text.text;
        bands << band.name + ": " + texts.join(" | ");
    }
    return bands;
}

} // namespace

TEST_F(ReportFixture, MastersPrintWithTheirDetailsAndBreakPagesWithHeaderAndFooter)
{
    auto rep = SiteReport();
    rep->Prepare(now);
    const PreparedReport& prepared = rep->Prepared();
    ASSERT_EQ(prepared.pages.size(), 2u);
    QStringList first { "PageHeader1: Site list", "MasterData1: North", "DetailData1: Gate | 1",
        "MasterData1: O'Brien's & <Sons>" };
    for (int node = 1; node <= 8; ++node)
        first << QString("DetailData1: Door %1 | %1").arg(node);
    first << "PageFooter1: Page 1 of 2";
    EXPECT_EQ(BandTexts(prepared.pages[0]), first);
    // The site without doors is left out; the doors go on below the next page's header.
    EXPECT_EQ(BandTexts(prepared.pages[1]),
        QStringList({ "PageHeader1: Site list", "DetailData1: Door 9 | 9", "DetailData1: Door 10 | 10",
            "DetailData1: Door 11 | 11", "DetailData1: Door 12 | 12", "PageFooter1: Page 2 of 2" }));
    const PreparedBand& footer = prepared.pages[1].bands.back();
    EXPECT_NEAR(footer.top + footer.height, Mm(110 - 5), 0.01);
    EXPECT_NEAR(prepared.pages[0].bands[1].texts[0].rect.left(), Mm(5), 0.01);
    EXPECT_NEAR(prepared.pages[0].bands[1].top, Mm(5 + 15), 0.01);
}

TEST_F(ReportFixture, BeforePrintRestylesOneRowAndBeginDocSetsCaptions)
{
    auto rep = SiteReport();
    rep->OnBeginDoc = [&rep] { rep->FindText("memoTitle")->text = "Doors by site"; };
    rep->OnBeforePrint = [this](Band& band) {
        if (band.Name() == "DetailData1")
            band.BandFont.bold = doorsCursor->FieldByName("NODE").AsInteger() == 3;
    };
    rep->Prepare(now);
    const PreparedReport& prepared = rep->Prepared();
    EXPECT_EQ(prepared.pages[0].bands[0].texts[0].text, "Doors by site");
    QStringList boldDoors;
    for (const PreparedPage& page : prepared.pages)
        for (const PreparedBand& band : page.bands)
            if (band.name == "DetailData1" && prepared.styles.at(band.texts[0].style).font.bold)
                boldDoors << band.texts[0].text;
    EXPECT_EQ(boldDoors, QStringList { "Door 3" });
}

TEST_F(ReportFixture, PreparingAgainStartsFromNothingAndEmptyDataPrintsHeaderAndFooterOnly)
{
    auto rep = SiteReport();
    rep->Prepare(now);
    rep->Prepare(now);
    EXPECT_EQ(rep->Prepared().pages.size(), 2u);
    doorsCursor->Close(); // no detail rows at all: every site is skipped
    rep->Prepare(now);
    ASSERT_EQ(rep->Prepared().pages.size(), 1u);
    EXPECT_EQ(BandTexts(rep->Prepared().pages[0]), QStringList({ "PageHeader1: Site list", "PageFooter1: Page 1 of 1" }));
}
