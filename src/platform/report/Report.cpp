/*
 * Builds report designs from bands and objects and lays them out into a PreparedReport. A Report
 * holds an optional page header and footer and a list of master data bands, each of which may hold
 * detail bands. Prepare runs Layout, which walks each master's data set row by row and places
 * bands down the page. Layout starts a new page when a data band does not fit, and fills in page
 * counts at the end. Rows whose details all print nothing are taken back through Mark and Rewind.
 */
#include "platform/report/Report.h"

#include "platform/ads/DataSet.h"

#include <QLocale>
#include <algorithm>

namespace report {

int PreparedReport::StyleIndex(const TextStyle& style)
{
    // Equal styles share one index, so the list grows only with distinct styles; the search is
    // linear.
    const auto found = std::find(styles.begin(), styles.end(), style);
    if (found != styles.end())
        return static_cast<int>(found - styles.begin());
    styles.push_back(style);
    return static_cast<int>(styles.size()) - 1;
}

TextObject LiteralText(QString name, QRectF bounds, QString text, TextStyle style)
{
    TextObject object;
    object.name = std::move(name);
    object.bounds = bounds;
    object.text = std::move(text);
    object.style = std::move(style);
    return object;
}

TextObject FieldText(QString name, QRectF bounds, QString field, TextStyle style)
{
    // The text stays empty; the field name is resolved against the band's data set at layout time.
    TextObject object = LiteralText(std::move(name), bounds, {}, std::move(style));
    object.content = Content::Field;
    object.field = std::move(field);
    return object;
}

TextObject ComputedText(QString name, QRectF bounds, std::function<QString()> compute, TextStyle style)
{
    TextObject object = LiteralText(std::move(name), bounds, {}, std::move(style));
    object.content = Content::Computed;
    object.compute = std::move(compute);
    return object;
}

TextObject SpecialText(QString name, QRectF bounds, Content content, TextStyle style, QString pattern)
{
    // The pattern becomes the text. For PageOfPages it receives the page number and later the page
    // count through QString::arg.
    TextObject object = LiteralText(std::move(name), bounds, std::move(pattern), std::move(style));
    object.content = content;
    return object;
}

Band::Band(BandKind kind, QString name, double height)
    : kind_(kind)
    , name_(std::move(name))
    , height_(height)
{
}

TextObject& Band::AddText(TextObject text)
{
    objects_.push_back(std::move(text));
    // The object just added holds a TextObject, so std::get cannot throw here. The returned
    // reference lasts only until the next object is added to this band.
    return std::get<TextObject>(objects_.back());
}

Band& Band::AddDetail(QString name, double height)
{
    details_.push_back(std::make_unique<Band>(BandKind::Data, std::move(name), height));
    return *details_.back();
}

// This band's own objects are searched before its details, depth first; the first match wins.
TextObject* Band::FindText(const QString& name)
{
    for (Object& object : objects_) {
        if (auto* text = std::get_if<TextObject>(&object); text && text->name == name)
            return text;
    }
    for (auto& detail : details_) {
        if (TextObject* text = detail->FindText(name))
            return text;
    }
    return nullptr;
}

Report::Report(QString name)
    : name_(std::move(name))
{
}

Band& Report::PageHeader(double height)
{
    // Calling again replaces the earlier header and any objects added to it.
    header_ = std::make_unique<Band>(BandKind::PageHeader, QStringLiteral("PageHeader1"), height);
    return *header_;
}

Band& Report::PageFooter(double height)
{
    footer_ = std::make_unique<Band>(BandKind::PageFooter, QStringLiteral("PageFooter1"), height);
    return *footer_;
}

Band& Report::AddMasterData(QString name, double height)
{
    masters_.push_back(std::make_unique<Band>(BandKind::Data, std::move(name), height));
    return *masters_.back();
}

TextObject* Report::FindText(const QString& name)
{
    // The search order is header, then footer, then the masters in order; absent bands are
    // skipped.
    for (Band* band : { header_.get(), footer_.get() }) {
        if (band)
            if (TextObject* text = band->FindText(name))
                return text;
    }
    for (auto& master : masters_) {
        if (TextObject* text = master->FindText(name))
            return text;
    }
    return nullptr;
}

namespace {

// The band itself is checked before its details, depth first.
Band* FindIn(Band* band, const QString& name)
{
    if (!band)
        return nullptr;
    if (band->Name() == name)
        return band;
    for (auto& detail : band->Details()) {
        if (Band* found = FindIn(detail.get(), name))
            return found;
    }
    return nullptr;
}

} // namespace

Band* Report::FindBand(const QString& name)
{
    for (Band* band : { header_.get(), footer_.get() }) {
        if (Band* found = FindIn(band, name))
            return found;
    }
    for (auto& master : masters_) {
        if (Band* found = FindIn(master.get(), name))
            return found;
    }
    return nullptr;
}

// Lays the bands out on pages while the data sets are walked.
class Layout {
public:
    Layout(Report& report, const QDateTime& now)
        : report_(report)
        , now_(now)
    {
        const PageDesign& design = report.Page;
        paperMm_ = design.paperMm;
        // Landscape swaps the paper's sides: 210×297 mm paper gives a page Mm(297) wide and
        // Mm(210) high.
        size_ = design.landscape ? QSizeF(Mm(paperMm_.height()), Mm(paperMm_.width()))
                                 : QSizeF(Mm(paperMm_.width()), Mm(paperMm_.height()));
        left_ = Mm(design.leftMm);
        top_ = Mm(design.topMm);
        // bottom_ is the lowest y any band may reach; the footer ends exactly there.
        bottom_ = size_.height() - Mm(design.bottomMm);
    }

    void Run()
    {
        PreparedReport& out = report_.prepared_;
        // Earlier output is discarded, so Prepare can run more than once.
        out = PreparedReport();
        out.name = report_.Name();
        if (report_.OnBeginDoc)
            report_.OnBeginDoc();
        // The first page is opened before any data is walked, so a report without masters still
        // gets one page with its header and footer.
        StartPage();
        for (auto& master : report_.masters_)
            WalkData(*master);
        FinishPage();
        FillPageCounts();
    }

private:
    double FooterHeight() const { return report_.footer_ ? report_.footer_->Height() : 0; }

    void StartPage()
    {
        PreparedPage page;
        page.paperMm = paperMm_;
        page.landscape = report_.Page.landscape;
        page.size = size_;
        report_.prepared_.pages.push_back(std::move(page));
        // Each page starts at the top margin, with the header placed first when there is one.
        y_ = top_;
        if (report_.header_)
            Place(*report_.header_);
    }

    void FinishPage()
    {
        if (!report_.footer_)
            return;
        // The footer is placed so that its bottom meets bottom_, wherever y_ has reached.
        y_ = bottom_ - report_.footer_->Height();
        Place(*report_.footer_);
    }

    // Prints one row of a band at the current position, starting a page when it does not fit.
    void Place(Band& band)
    {
        // Only data bands break pages. A band breaks when its bottom would pass the footer's top
        // by more than 0.01, unless y_ is already at the body top. A band taller than the body
        // then prints in place instead of starting empty pages forever. With bottom_ 1000, a
        // footer 50 high and y_ 920, a band 40 high would end at 960, past 950.01, so it moves to
        // a new page.
        if (band.Kind() == BandKind::Data && y_ + band.Height() > bottom_ - FooterHeight() + 0.01
            && y_ > PageBodyTop() + 0.01) {
            FinishPage();
            StartPage();
        }
        // The hook runs each time a band is placed, including the header and footer on every page
        // and rows later taken back.
        if (report_.OnBeforePrint)
            report_.OnBeforePrint(band);
        PreparedReport& out = report_.prepared_;
        PreparedPage& page = out.pages.back();
        // The 1-based number of the page being filled.
        const int pageNumber = static_cast<int>(out.pages.size());
        PreparedBand placed;
        placed.name = band.Name();
        placed.kind = band.Kind() == BandKind::PageHeader ? PreparedBand::Kind::PageHeader
            : band.Kind() == BandKind::PageFooter         ? PreparedBand::Kind::PageFooter
                                                          : PreparedBand::Kind::Data;
        placed.top = y_;
        placed.height = band.Height();
        const QPointF origin(left_, y_);
        for (Object& object : band.Objects()) {
            if (auto* text = std::get_if<TextObject>(&object)) {
                TextStyle style = text->style;
                // useBandFont replaces only the font; alignment, colour and the other settings
                // stay the text's own.
                if (text->useBandFont)
                    style.font = band.BandFont;
                placed.texts.push_back(
                    { text->bounds.translated(origin), TextOf(*text, band, pageNumber), out.StyleIndex(style) });
                // The text's position is recorded so FillPageCounts can find it later: the page
                // index, the index the band will take once pushed, and the text's own index.
                if (text->content == Content::PageOfPages)
                    pendingCounts_.push_back({ out.pages.size() - 1, page.bands.size(), placed.texts.size() - 1 });
            } else if (auto* rule = std::get_if<RuleObject>(&object)) {
                placed.rules.push_back({ rule->line.translated(origin), rule->colour, rule->width });
            } else if (auto* picture = std::get_if<PictureObject>(&object)) {
                placed.pictures.push_back({ picture->bounds.translated(origin), picture->image });
            } else if (auto* gradient = std::get_if<GradientObject>(&object)) {
                placed.gradients.push_back({ gradient->bounds.translated(origin), gradient->from, gradient->to });
            }
        }
        page.bands.push_back(std::move(placed));
        y_ += band.Height();
    }

    double PageBodyTop() const { return top_ + (report_.header_ ? report_.header_->Height() : 0); }

    QString TextOf(const TextObject& text, const Band& band, int pageNumber) const
    {
        switch (text.content) {
        case Content::Literal:
            return text.text;
        case Content::Field:
            return FieldText(band, text.field);
        case Content::Computed:
            return text.compute ? text.compute() : QString();
        case Content::PageNumber:
            return QString::number(pageNumber);
        case Content::PageOfPages:
            return text.text.arg(pageNumber); // the count is filled in when every page is laid out
        case Content::Date:
            // Date and time both come from now_, so every page shows the same moment.
            return QLocale().toString(now_.date(), QLocale::ShortFormat);
        case Content::Time:
            return QLocale().toString(now_.time(), QLocale::ShortFormat);
        }
        return QString();
    }

    static QString FieldText(const Band& band, const QString& name)
    {
        // A missing, closed or exhausted cursor yields empty text.
        if (!band.DataSet || !band.DataSet->Active() || band.DataSet->Eof())
            return QString();
        ads::TAdsField* field = band.DataSet->FindField(name);
        if (!field)
            return QString();
        // Date fields use the locale's short format, and null dates give empty text; other types
        // become trimmed strings.
        if (field->DataType() == ads::TAdsFieldType::Date)
            return field->IsNull() ? QString() : QLocale().toString(field->AsDate(), QLocale::ShortFormat);
        return field->AsString().trimmed();
    }

    // Prints a data band once per row of its cursor, each row followed by its details. Returns whether
    // anything printed.
    bool WalkData(Band& band)
    {
        ads::TAdsDataSet* data = band.DataSet;
        if (!data) {
            // A band without data prints once.
            return PrintRow(band);
        }
        // An inactive data set prints nothing and reports false, which lets a master whose details
        // are all like this be taken back.
        if (!data->Active())
            return false;
        bool printed = false;
        // The cursor goes back to its first row on every call, so a detail is walked afresh for
        // each row of its master.
        data->First();
        if (band.OnFirst)
            band.OnFirst();
        while (!data->Eof()) {
            // PrintRow comes before the ||, so it still runs after something has printed.
            printed = PrintRow(band) || printed;
            data->Next();
            // OnNext runs only when another row follows, so it fires between rows and never after
            // the last.
            if (data->Eof())
                break;
            if (band.OnNext)
                band.OnNext();
        }
        return printed;
    }

    // One row: the band, then its details; a row whose details all print nothing is taken back.
    bool PrintRow(Band& band)
    {
        // Without details, or with PrintIfDetailEmpty set, the row stays even if its details print
        // nothing, and it counts as printed.
        if (band.Details().empty() || band.PrintIfDetailEmpty) {
            Place(band);
            for (auto& detail : band.Details())
                WalkData(*detail);
            return true;
        }
        // The mark is taken before the band is placed, so a page break made by Place is undone as
        // well.
        const Mark mark = Here();
        Place(band);
        bool any = false;
        for (auto& detail : band.Details())
            any = WalkData(*detail) || any;
        if (!any)
            Rewind(mark);
        return any;
    }

    // How far layout had got: the page count, the bands on the last page, the pending page counts
    // and y.
    struct Mark {
        size_t pages;
        size_t bands;
        size_t pendingCounts;
        double y;
    };

    Mark Here() const
    {
        const auto& pages = report_.prepared_.pages;
        return { pages.size(), pages.back().bands.size(), pendingCounts_.size(), y_ };
    }

    // Takes back what was laid out since the mark (a band that printed without details).
    void Rewind(const Mark& mark)
    {
        auto& pages = report_.prepared_.pages;
        // Pages started after the mark are dropped, and the last remaining page is cut back to its
        // bands at the mark.
        pages.resize(mark.pages);
        pages.back().bands.resize(mark.bands);
        pendingCounts_.resize(mark.pendingCounts);
        y_ = mark.y;
        // The footer of the page it had closed is laid again when the page closes.
        std::erase_if(pages.back().bands,
            [](const PreparedBand& placed) { return placed.kind == PreparedBand::Kind::PageFooter; });
    }

    void FillPageCounts()
    {
        auto& pages = report_.prepared_.pages;
        // The count is known only after the last page is finished.
        const QString count = QString::number(pages.size());
        for (const PendingCount& pending : pendingCounts_) {
            QString& text = pages[pending.page].bands[pending.band].texts[pending.text].text;
            // arg replaces the lowest remaining marker. With the pattern "Page %1 of %2" on page
            // 3, Place made "Page 3 of %2"; here, with 7 pages, it becomes "Page 3 of 7".
            text = text.arg(count);
        }
    }

    // Indexes are kept instead of pointers because the page and band vectors grow and may
    // reallocate during layout.
    struct PendingCount {
        size_t page;
        size_t band;
        size_t text;
    };

    Report& report_;
    QDateTime now_;
    QSizeF paperMm_;
    QSizeF size_;
    double left_ = 0;
    double top_ = 0;
    double bottom_ = 0;
    // The current y on the page, in report units from the paper's top.
    double y_ = 0;
    std::vector<PendingCount> pendingCounts_;
};

void Report::Prepare(const QDateTime& now)
{
    // A fresh Layout is made for each call, so its state lasts only for this run.
    Layout(*this, now).Run();
}

} // namespace report
