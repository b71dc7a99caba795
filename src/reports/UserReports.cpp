// The user report (a line per card holder) and the user detail report (a block per card holder) over
// the Users page's view.
#include "reports/ReportForm.h"

#include "reports/ReportDesign.h"
#include "reports/ReportNames.h"
#include "texts/LangStrings.h"

namespace {

// The preferences' order of the card-holder field labels.
enum UserField { User1, User2, User3, Dept, Title, TelExt, EmployeeNum, Parking, Vehicle1, Vehicle2 };

// Builds "Last, First MI" from the current record, trimming each part and then the whole, so that
// a blank middle initial leaves no trailing space: "Doe ", "Ann", "" gives "Doe, Ann".
QString FullName(ads::TAdsDataSet& users)
{
    return (users.FieldByName("LASTNAME").AsString().trimmed() + ", " + users.FieldByName("FIRSTNAME").AsString().trimmed()
        + " " + users.FieldByName("MI").AsString().trimmed())
        .trimmed();
}

} // namespace

// Lays out the one-line-per-holder list over the Users view: a title and a rule in the page
// header, then a 6 mm master band with paired heading and value memos. The headings are left empty
// here and are filled by name in frxUsersReportBeginDoc, which is hooked as the report's
// OnBeginDoc at the end.
void TfrmReport::DesignUserReport(const TUserReportInput& input)
{
    using namespace report;
    using namespace eventlog;
    // Kept because the begin-doc handler reads ListedTitle and FieldLabel when the document
    // starts, after this method has returned.
    userInput_ = input;
    OpenOn(frxDBUserDataset1, input.View);
    Report& rep = frxUsersReport;
    const double width = PrintableWidth(rep.Page);
    Band& header = rep.PageHeader(Mm(16.2));
    header.AddText(LiteralText("memoUserRpt", MmRect(0, 0, width, 9), {}, ReportStyle(18, true, HAlign::Centre)));
    header.AddRule({ "Line1", MmLine(0, 16.2, width, 16.2) });
    Band& data = rep.AddMasterData("MasterData1", Mm(6));
    data.DataSet = &frxDBUserDataset1;
    ads::TAdsTable& users = frxDBUserDataset1;
    // Each column adds a heading memo named as given and a value memo named heading plus "Value"
    // (e.g. "memoDeptValue"), with the value in 8-point type. The begin-doc handler finds the
    // headings by these names, so a rename must be made in both places.
    const auto addColumn = [&](const char* heading, double left, double width, HAlign align, TextObject value) {
        value.style = ReportStyle(8);
        AddListColumn(header, data, heading, QString(heading) + "Value", left, width, 10.8, align, std::move(value));
    };
    // With the card column off, the other columns keep their fixed left positions, so the card's
    // 14-wide slot at the left stays blank.
    if (input.CardColumn)
        addColumn("memoCardNum", 0, 14, HAlign::Centre, FieldText({}, {}, "USERNUM"));
    // Evaluated per printed row, so it reads whatever record the dataset is on at that moment.
    addColumn("memoName", 14.9, 50, HAlign::Left, ComputedText({}, {}, [&users] { return FullName(users); }));
    addColumn("memoAccGrp", 66.7, 38, HAlign::Left, FieldText({}, {}, "USRGRP_ID"));
    addColumn("memoDept", 105.4, 36, HAlign::Left, FieldText({}, {}, "DEPT"));
    addColumn("memoEmployeeNum", 142.1, 18, HAlign::Left, FieldText({}, {}, "EMPLASCI"));
    addColumn("memoTelExt", 160.8, 11, HAlign::Left, FieldText({}, {}, "TEL_EXT"));
    // The In/Out column prints USER_6.
    addColumn("memoInOut", 174.4, 13, HAlign::Centre, FieldText({}, {}, "USER_6"));
    // A light grey rule at the band's 6 mm bottom separates the rows.
    data.AddRule({ "RowRule", MmLine(0, 6, width, 6), QColor(192, 192, 192) });
    AddDateTimePageFooter(rep, 8);
    rep.OnBeginDoc = [this] { frxUsersReportBeginDoc(); };
}

// Sets the title to "<2700>: scope" and the fixed headings from language strings, and takes the
// custom field headings from FieldLabel. It then lets the name column give up width to longer
// headings, and names the export files.
void TfrmReport::frxUsersReportBeginDoc()
{
    report::Report& rep = frxUsersReport;
    const QString scope = eventlog::UserReportScope(userInput_.ListedTitle);
    SetText(rep, "memoUserRpt", LoadLangString(2700) + ": " + scope);
    SetText(rep, "memoCardNum", LoadLangString(388));
    SetText(rep, "memoName", LoadLangString(149));
    SetText(rep, "memoAccGrp", LoadLangString(2704));
    SetText(rep, "memoInOut", LoadLangString(2705));
    // FieldLabel is optional; without it, the custom headings stay empty. The indices come from
    // UserField in the preferences' order, e.g. Dept is 3, TelExt 5 and EmployeeNum 6.
    const auto label = [this](int field) { return userInput_.FieldLabel ? userInput_.FieldLabel(field) : QString(); };
    SetText(rep, "memoDept", label(Dept));
    SetText(rep, "memoEmployeeNum", label(EmployeeNum));
    SetText(rep, "memoTelExt", label(TelExt));
    // The name column gives the room a longer heading needs.
    if (report::Band* data = rep.FindBand("MasterData1"))
        eventlog::FitListHeadings(rep, *data,
            { "memoCardNum", "memoName", "memoAccGrp", "memoDept", "memoEmployeeNum", "memoTelExt", "memoInOut" },
            "memoName", 30);
    // Export name: title, scope and today's report date joined by underscores, then passed through
    // SafeFileName.
    SetExportNames(eventlog::SafeFileName(LoadLangString(2700) + "_" + scope + "_" + eventlog::ReportFileDate(Today())));
}

// Lays out the landscape detail report: a gradient title header, then a 24 mm band per holder with
// up to four lines of four label/value pairs and a closing rule, plus a footer with the page count
// and the date. The labels are filled at document start by frxUserDetailReportBeforePrint.
void TfrmReport::DesignUserDetailReport(const TUserReportInput& input)
{
    using namespace report;
    using namespace eventlog;
    userInput_ = input;
    OpenOn(frxDBUserDataset1, input.View);
    Report& rep = frxUserDetailReport;
    rep.Page.landscape = true;
    const double width = PrintableWidth(rep.Page);
    Band& header = rep.PageHeader(Mm(12));
    header.AddGradient({ "Gradient1", MmRect(0, 0, width, 11) });
    header.AddText(LiteralText("memoUserRpt", MmRect(0, 1, width, 10), {}, ReportStyle(20, true, HAlign::Centre)));

    Band& data = rep.AddMasterData("MasterData1", Mm(24));
    data.DataSet = &frxDBUserDataset1;
    ads::TAdsTable& users = frxDBUserDataset1;
    // The tops of the four 5 mm text lines. The last one ends at 22.5 mm, above the block rule at
    // 23.5 mm.
    const double lines[] = { 1.0, 6.7, 12.0, 17.5 };
    const double labelLeft[] = { 0.7, 75.0, 139.2, 210.7 };
    const double valueLeft[] = { 22.0, 99.0, 168.0, 232.0 };
    // A pair's label runs from its labelLeft to 1 mm before its value. Its value runs to 1 mm
    // before the next pair's label; the last pair's value runs to the printable width. Pair 1
    // gives a label 75 to 99 (width 23) and a value 99 to 139.2 (width 39.2). The first pair's
    // labels are left-aligned; the others are right-aligned against their values.
    const auto add = [&](int line, int pair, const char* memo, TextObject value) {
        const double labelWidth = valueLeft[pair] - labelLeft[pair] - 1;
        data.AddText(LiteralText(memo, MmRect(labelLeft[pair], lines[line], labelWidth, 5), {},
            ReportStyle(10, true, pair == 0 ? HAlign::Left : HAlign::Right)));
        const double valueWidth = pair == 3 ? width - valueLeft[pair] : labelLeft[pair + 1] - valueLeft[pair] - 1;
        // The label memo keeps the plain name so that the begin-doc SetText finds it; the value
        // gets the "Value" suffix.
        value.name = QString(memo) + "Value";
        value.bounds = MmRect(valueLeft[pair], lines[line], valueWidth, 5);
        value.style = ReportStyle(10);
        data.AddText(std::move(value));
    };
    const auto field = [](const char* name) { return FieldText({}, {}, name); };
    // The card column goes where the Users grid hides card numbers.
    add(0, 0, "memoName", ComputedText({}, {}, [&users] { return FullName(users); }));
    if (input.CardColumn)
        add(0, 1, "memoCardNum", field("USERNUM"));
    add(0, 2, "memoAccGrp", field("USRGRP_ID"));
    add(0, 3, "memoParking", field("PARKING_ID"));
    add(1, 0, "memoTitle", field("TITLE"));
    add(1, 1, "memoDept", field("DEPT"));
    // The capital M is matched by the SetText in frxUserDetailReportBeforePrint; change both names
    // together.
    add(1, 2, "MemoEmployeeNum", field("EMPLASCI"));
    add(1, 3, "memoVehicle1", field("VEHICLE_1"));
    add(2, 0, "memoInOut", field("USER_6"));
    // USER_5 and USER_4 are joined by two spaces and then trimmed, so an empty part leaves no
    // stray spaces and two empty parts give an empty value.
    add(2, 1, "memoInOutTime", ComputedText({}, {}, [&users] {
        return (users.FieldByName("USER_5").AsString() + "  " + users.FieldByName("USER_4").AsString()).trimmed();
    }));
    add(2, 2, "memoTelExt", field("TEL_EXT"));
    add(2, 3, "memoVehicle2", field("VEHICLE_2"));
    add(3, 0, "memoUser1", field("USER_1"));
    add(3, 1, "memoUser2", field("USER_2"));
    // The third user field prints USER_7 under the User3 label.
    add(3, 2, "memoUser3", field("USER_7"));
    data.AddRule({ "BlockRule", MmLine(0, 23.5, width, 23.5) });

    Band& footer = rep.PageFooter(Mm(6));
    // "Page %1 of %2" is the page-of-pages format for the left footer memo; the date is
    // right-aligned in the last 40 mm.
    footer.AddText(SpecialText("memoPage", MmRect(0, 0, 60, 5), Content::PageOfPages, ReportStyle(8), QStringLiteral("Page %1 of %2")));
    footer.AddText(SpecialText("memoDate", MmRect(width - 40, 0, 40, 5), Content::Date, ReportStyle(8, false, HAlign::Right)));
    // Despite its name, the handler is hooked to document start, as in the list report.
    rep.OnBeginDoc = [this] { frxUserDetailReportBeforePrint(); };
}

// Like the list report's handler, but every label ends in ":". A missing FieldLabel therefore
// leaves just ":". The in/out label takes no colon.
void TfrmReport::frxUserDetailReportBeforePrint()
{
    report::Report& rep = frxUserDetailReport;
    const QString scope = eventlog::UserReportScope(userInput_.ListedTitle);
    SetText(rep, "memoUserRpt", LoadLangString(4083) + ": " + scope);
    SetText(rep, "memoCardNum", LoadLangString(388) + ":");
    SetText(rep, "memoName", LoadLangString(149) + ":");
    SetText(rep, "memoAccGrp", LoadLangString(2704) + ":");
    const auto label = [this](int field) {
        return (userInput_.FieldLabel ? userInput_.FieldLabel(field) : QString()) + ":";
    };
    SetText(rep, "memoDept", label(Dept));
    SetText(rep, "MemoEmployeeNum", label(EmployeeNum));
    SetText(rep, "memoTelExt", label(TelExt));
    SetText(rep, "memoTitle", label(Title));
    SetText(rep, "memoUser1", label(User1));
    SetText(rep, "memoUser2", label(User2));
    SetText(rep, "memoUser3", label(User3));
    SetText(rep, "memoVehicle1", label(Vehicle1));
    SetText(rep, "memoVehicle2", label(Vehicle2));
    SetText(rep, "memoParking", label(Parking));
    SetText(rep, "memoInOut", LoadLangString(2705));
    // The in/out time label is two language strings joined by a space, with a colon added.
    SetText(rep, "memoInOutTime", LoadLangString(2570) + " " + LoadLangString(1752) + ":");
    SetExportNames(eventlog::SafeFileName(LoadLangString(4083) + "_" + scope + "_" + eventlog::ReportFileDate(Today())));
}
