#pragma once
// A printed report: pages of bands over data sets, prepared into pages that hold their own texts.
//
// Positions and sizes are in 1/96 inch from the band's top left corner (Mm() converts); fonts are in
// points. A data band walks its cursor from the first row to the last, printing once per row, and its
// detail bands print below each of its rows; a band whose details all print nothing is skipped unless
// it prints when its details are empty. Preparing reads the data sets; the prepared pages are then
// drawn and exported without reading any table.
#include "platform/report/PreparedReport.h"

#include <QColor>
#include <QDateTime>
#include <QLineF>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace ads {
class TAdsDataSet;
}

namespace report {

class Band;

// The text of a text object: a fixed text, the display text of a field of the band's data set, a
// computed text, or the page counters.
enum class Content { Literal, Field, Computed, PageNumber, PageOfPages, Date, Time };

struct TextObject {
    QString name;
    QRectF bounds;
    Content content = Content::Literal;
    QString text;       // Literal; for PageOfPages the pattern with %1 (page) and %2 (count)
    QString field;      // Field
    std::function<QString()> compute; // Computed
    TextStyle style;
    bool useBandFont = false; // takes the band's font (its style changes per row)
};

// Texts of each kind.
TextObject LiteralText(QString name, QRectF bounds, QString text, TextStyle style = {});
TextObject FieldText(QString name, QRectF bounds, QString field, TextStyle style = {});
TextObject ComputedText(QString name, QRectF bounds, std::function<QString()> compute, TextStyle style = {});
// PageNumber, PageOfPages (pattern "... %1 ... %2"), Date or Time.
TextObject SpecialText(QString name, QRectF bounds, Content content, TextStyle style = {}, QString pattern = {});

struct RuleObject {
    RuleObject(QString name, QLineF line, QColor colour = Qt::black, double width = 1)
        : name(std::move(name)), line(line), colour(colour), width(width)
    {
    }
    QString name;
    QLineF line;
    QColor colour;
    double width;
};

struct PictureObject {
    QString name;
    QRectF bounds;
    QImage image;
};

// A vertical gradient, light grey to silver unless told.
struct GradientObject {
    GradientObject(QString name, QRectF bounds, QColor from = QColor(211, 211, 211), QColor to = QColor(192, 192, 192))
        : name(std::move(name)), bounds(bounds), from(from), to(to)
    {
    }
    QString name;
    QRectF bounds;
    QColor from;
    QColor to;
};

using Object = std::variant<TextObject, RuleObject, PictureObject, GradientObject>;

enum class BandKind { PageHeader, PageFooter, Data };

class Band {
public:
    Band(BandKind kind, QString name, double height);

    BandKind Kind() const { return kind_; }
    const QString& Name() const { return name_; }
    double Height() const { return height_; }

    // The band's font: text objects that use it print in it (the before-print event may change it).
    Font BandFont;

    // Data bands: the cursor walked, and what runs when it moved to its first or next row.
    ads::TAdsDataSet* DataSet = nullptr;
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    bool PrintIfDetailEmpty = false;

    TextObject& AddText(TextObject text);
    void AddRule(RuleObject rule) { objects_.push_back(std::move(rule)); }
    void AddPicture(PictureObject picture) { objects_.push_back(std::move(picture)); }
    void AddGradient(GradientObject gradient) { objects_.push_back(std::move(gradient)); }
    // A detail band that prints below each row of this one.
    Band& AddDetail(QString name, double height);

    std::vector<Object>& Objects() { return objects_; }
    std::vector<std::unique_ptr<Band>>& Details() { return details_; }
    TextObject* FindText(const QString& name);

private:
    BandKind kind_;
    QString name_;
    double height_;
    std::vector<Object> objects_;
    std::vector<std::unique_ptr<Band>> details_;
};

struct PageDesign {
    QSizeF paperMm { 215.9, 279.4 }; // Letter, portrait
    bool landscape = false;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;
};

class Report {
public:
    explicit Report(QString name);
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& Name() const { return name_; }
    PageDesign Page;

    Band& PageHeader(double height);
    Band& PageFooter(double height);
    // A top-level data band (the master); several print one after the other.
    Band& AddMasterData(QString name, double height);

    // Runs before anything prints; handlers set captions and titles here.
    std::function<void()> OnBeginDoc;
    // Runs before each band prints, with the band (its font and texts may be changed).
    std::function<void(Band&)> OnBeforePrint;

    // A text object of any band, by name; null when there is none.
    TextObject* FindText(const QString& name);
    Band* FindBand(const QString& name);

    // Walks the data and lays out the pages; the previous prepared pages are discarded. The date and
    // time printed are those given.
    void Prepare(const QDateTime& now);
    const PreparedReport& Prepared() const { return prepared_; }
    PreparedReport TakePrepared() { return std::move(prepared_); }

private:
    friend class Layout;
    QString name_;
    std::unique_ptr<Band> header_;
    std::unique_ptr<Band> footer_;
    std::vector<std::unique_ptr<Band>> masters_;
    PreparedReport prepared_;
};

// Millimetres in report units (1/96 inch).
constexpr double Mm(double mm)
{
    return mm * 96.0 / 25.4;
}

} // namespace report
