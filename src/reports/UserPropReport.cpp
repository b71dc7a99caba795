/*
 * Builds the User Properties sheet of the current card holder directly as a prepared report, with
 * no bands to lay out or prepare. The single Letter page (215.9 × 279.4 mm) holds a grey title
 * bar, a framed box of label and value rows, and the holder's photo when one is found. Values come
 * from the labels designer's data-set getter. The photo comes from the data module's card-holder
 * table. A separate function builds the export file name from the holder's name fields.
 */
#include "reports/UserPropReport.h"

#include "data/DataModule.h"
#include "reports/LabelsDlg.h"
#include "reports/ReportNames.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/Field.h"
#include "platform/ads/Table.h"
#include "platform/report/Report.h"
#include "texts/LangStrings.h"

namespace {

using report::Mm;

// The user-field numbers of the Users page's labels.
enum Label { User1, User2, User3, Dept, Title, TelExt, Employee, Parking, Vehicle1, Vehicle2 };

report::TextStyle Style(double points, bool bold, report::HAlign align = report::HAlign::Left)
{
    report::TextStyle style;
    style.font.pointSize = points;
    style.font.bold = bold;
    style.align = align;
    // Every text is centred vertically in its box, so the 6 mm rows line up with their labels.
    style.centreVertically = true;
    return style;
}

} // namespace

// An empty MI leaves two underscores in a row, as in "Smith_Ann__".
QString UserPropExportName(ads::TAdsDataSet& users, const QString& extension)
{
    const auto text = [&users](const char* field) { return users.FieldByName(field).AsString().trimmed(); };
    // The names are stored text (a mobile device may have sent them): no separator of them picks a folder.
    return eventlog::SafeFileName(
        LoadLangString(3805) + text("LASTNAME") + '_' + text("FIRSTNAME") + '_' + text("MI") + '_' + extension);
}

report::PreparedReport PrepareUserPropReport(TlabelsDlg& designer, const UserPropTexts& texts)
{
    report::PreparedReport sheet;
    sheet.name = LoadLangString(3805);
    report::PreparedPage page;
    page.paperMm = QSizeF(215.9, 279.4);
    // paperMm keeps the paper in millimetres; size is the same paper in the report's units,
    // converted by Mm.
    page.size = QSizeF(Mm(215.9), Mm(279.4));
    report::PreparedBand band;
    band.top = Mm(10);
    band.height = Mm(260);
    const double left = Mm(10);
    const double top = Mm(10);
    const double width = Mm(195.9);
    band.gradients.push_back(report::PreparedGradient { QRectF(left, top, width, Mm(13)), QColor(192, 192, 192), Qt::white });
    const auto add = [&](QRectF rect, const QString& text, const report::TextStyle& style) {
        // Rects are given relative to the content origin and shifted here by the 10 mm margins;
        // styles are stored on the sheet and texts refer to them by index.
        band.texts.push_back(report::PreparedText { rect.translated(left, top), text, sheet.StyleIndex(style) });
    };
    add(QRectF(0, 0, width, Mm(13)), LoadLangString(3805), Style(22, true, report::HAlign::Centre));
    // The frame starts 15 mm below the content top, 2 mm under the 13 mm title bar, and is 135 mm
    // tall.
    const QRectF frame(left, top + Mm(15), width, Mm(135));
    for (const QLineF& edge : { QLineF(frame.topLeft(), frame.topRight()), QLineF(frame.topRight(), frame.bottomRight()),
             QLineF(frame.bottomRight(), frame.bottomLeft()), QLineF(frame.bottomLeft(), frame.topLeft()) })
        band.rules.push_back(report::PreparedRule { edge, Qt::black, 1 });
    // Without a label hook the caption is just ":".
    const auto label = [&texts](int field) { return (texts.UserFieldLabel ? texts.UserFieldLabel(field) : QString()) + ':'; };
    struct Row {
        double labelLeft, valueLeft, valueWidth;
        int line;
        QString caption;
        const char* value;
    };
    // Rows sharing a line number sit side by side: User2 and Vehicle2 take the right half at 105.5
    // mm, and User3 gets a 160 mm value across both halves.
    const Row rows[] = {
        { 4, 31, 70, 0, LoadLangString(3202) + ':', "LAST_NAME" },
        { 4, 31, 70, 1, LoadLangString(3201) + ':', "FIRST_NAME" },
        { 4, 31, 70, 2, LoadLangString(2702) + ':', "MI" },
        { 4, 31, 70, 3, LoadLangString(388) + ':', "ID_NUM" },
        { 4, 31, 70, 4, LoadLangString(2704) + ':', "ACC_GRP" },
        { 4, 31, 70, 5, label(Title), "TITLE" },
        { 4, 31, 70, 6, label(TelExt), "TEL_EXT" },
        { 4, 31, 70, 7, label(Dept), "DEPT" },
        { 4, 31, 70, 8, label(Employee), "EMPL_NUM" },
        { 4, 31, 70, 9, label(User1), "USER1" },
        { 105.5, 134, 55, 9, label(User2), "USER2" },
        { 4, 31, 160, 10, label(User3), "USER3" },
        { 4, 31, 70, 11, label(Parking), "PARKING" },
        { 4, 31, 70, 12, label(Vehicle1), "VEHICLE1" },
        { 105.5, 134, 55, 12, label(Vehicle2), "VEHICLE2" },
    };
    for (const Row& row : rows) {
        const double y = Mm(17.8 + 10 * row.line);
        add(QRectF(Mm(row.labelLeft), y, Mm(row.valueLeft - row.labelLeft), Mm(6)), row.caption, Style(10, true));
        add(QRectF(Mm(row.valueLeft), y, Mm(row.valueWidth), Mm(6)), designer.frxUserDataSet1GetValue(row.value),
            Style(10, false));
    }
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (designer.UserPhoto) {
        const QImage photo = designer.UserPhoto(
            users.FieldByName("PHOTFNAME").AsString().trimmed(), users.FieldByName("U_PHOTO").AsBlob());
        if (!photo.isNull())
            band.pictures.push_back(
                report::PreparedPicture { QRectF(left + Mm(105.5), top + Mm(17.5), Mm(85), Mm(85)), photo, true });
    }
    page.bands.push_back(std::move(band));
    sheet.pages.push_back(std::move(page));
    return sheet;
}
