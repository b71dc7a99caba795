// The system report (every location with its connection groups, reader groups and access groups) and
// the access-group report (one access group of one location). The move events of the locations,
// groups, members and access groups narrow the cursors below them with bound values.
#include "reports/ReportForm.h"

#include "data/DataModule.h"
#include "reports/ReportDesign.h"
#include "reports/ReportNames.h"
#include "texts/LangStrings.h"

namespace {

// Padr space-pads the bound value to 30 characters so it matches the fixed-width stored value, and
// UPPER on both sides makes the comparison case-blind. Each "?" takes one bound value, in order.
const QString kLocationFilter = QStringLiteral("(UPPER(LOCATION)=UPPER(Padr(?,30,' ')))");
const QString kGroupFilter
    = QStringLiteral("(UPPER(LOCATION)=UPPER(Padr(?,30,' '))) AND (UPPER(GROUP_ID)=UPPER(Padr(?,20,' ')))");
const QString kMemberReaderFilter
    = QStringLiteral("(UPPER(LOCATION)=UPPER(Padr(?,30,' '))) AND (UPPER(READER_ID)=UPPER(Padr(?,20,' ')))");

// The filter and its values are set first, then the filter is turned on, then the cursor moves to
// its first matching row. A band reading it afterwards therefore starts at the top of the new set.
void Narrow(ads::TAdsTable& cursor, const QString& filter, const QVariantList& values)
{
    cursor.SetFilter(filter, values);
    cursor.SetFiltered(true);
    cursor.First();
}

// Returns empty for a closed cursor or one past its last row, so callers may read a parent with no
// current row; stored pad spaces are trimmed.
QString Text(ads::TAdsDataSet& cursor, const char* field)
{
    if (!cursor.Active() || cursor.Eof())
        return {};
    return cursor.FieldByName(field).AsString().trimmed();
}

// The readers' calculated fields (type and firmware texts) as the data module computes them.
void AddReaderTexts(ads::TAdsTable& readers)
{
    // Three 20-character calculated fields; DesignExploreReport adds them to each reader cursor
    // before opening it.
    for (const char* name : { "LOGIN_YN", "TYPE_STR", "RDR_VER" })
        readers.AddCalculatedField(name, ads::TAdsFieldType::Char, 20);
    // Calculation is left to the global data module; with no DM the fields are not filled.
    readers.OnCalcFields = [](ads::TAdsDataSet& table) {
        if (DM)
            DM->ApllReadersCalcFields(table);
    };
}

// Reader columns shared by the three sections (millimetres).
constexpr double kReaderLeft = 20, kReaderWidth = 42;
// The access-group section reuses this column slot for each reader's time zone.
constexpr double kSerialLeft = 63, kSerialWidth = 25;
constexpr double kNodeLeft = 92, kNodeWidth = 16;
constexpr double kVersionLeft = 110, kVersionWidth = 16;
constexpr double kTypeLeft = 130, kTypeWidth = 42;

} // namespace

// Narrows the group and access-group cursors to the current location. Skipped under PresetFilters,
// because DesignAccGrpReport already opened those cursors on one location and group.
void TfrmReport::NarrowToLocation()
{
    if (PresetFilters)
        return;
    const QVariantList location { Text(frxDBLocDataset, "LOCATION") };
    Narrow(frxDBGroupsDataset, kLocationFilter, location);
    Narrow(frxDBAccGrpDataset, kLocationFilter, location);
}

// Both the member cursor and the reader cursor follow the current group's location and ID. The
// access-group report never opens these cursors.
void TfrmReport::NarrowToGroup()
{
    const QVariantList group { Text(frxDBGroupsDataset, "LOCATION"), Text(frxDBGroupsDataset, "GROUP_ID") };
    Narrow(frxDBGrpRdrDataset, kGroupFilter, group);
    Narrow(frxDBReaderDataset, kGroupFilter, group);
}

// Matching by location and reader ID, not by group, means a member finds its reader's row
// whichever group lists it.
void TfrmReport::FindMemberReader()
{
    // The member's reader in the member's own location, found case-blind.
    Narrow(frxDBMemberReader, kMemberReaderFilter,
        { Text(frxDBGrpRdrDataset, "LOCATION"), Text(frxDBGrpRdrDataset, "READER_ID") });
}

void TfrmReport::NarrowToAccessGroup()
{
    if (PresetFilters)
        return;
    // The access group's readers follow the current access group, unless DesignAccGrpReport preset
    // them.
    Narrow(frxDBAccGrpRdrDataset, kGroupFilter, { Text(frxDBAccGrpDataset, "LOCATION"), Text(frxDBAccGrpDataset, "GROUP_ID") });
}

void TfrmReport::DesignSiteWalk(report::Report& rep, bool systemReport)
{
    using namespace report;
    using namespace eventlog;
    // Every band's widths and right-hand positions are taken from this printable width.
    const double width = PrintableWidth(rep.Page);
    Band& header = rep.PageHeader(Mm(11));
    header.AddGradient({ "Gradient1", MmRect(0, 0, width, 10) });
    header.AddText(LiteralText("memoHeader", MmRect(0, 0.5, width, 10),
        systemReport ? "TALVEX System Report" : "TALVEX Access Group Report", ReportStyle(22, true, HAlign::Centre)));

    // One master row per location. Its detail sections print in the order they are added:
    // connection groups, then reader groups (system report only), then access groups.
    Band& locations = rep.AddMasterData("MasterData1", Mm(9));
    locations.DataSet = &frxDBLocDataset;
    locations.OnFirst = [this] { frxDBLocDatasetFirst(); };
    locations.OnNext = [this] { frxDBLocDatasetNext(); };
    locations.AddText(LiteralText("memoLocation", MmRect(0, 1, 40, 7), "Location: ", ReportStyle(14, true)));
    locations.AddText(FieldText("LOCATION", MmRect(40, 1, width - 40, 7), "LOCATION", ReportStyle(14)));

    // A block's caption and value on one of its lines.
    const auto captioned = [&](Band& band, const char* memo, const QString& caption, double top, TextObject value, double points = 10) {
        // Caption from 5 to 50 mm in bold; the value gets the rest of the width from 50 mm.
        band.AddText(LiteralText(memo, MmRect(5, top, 45, 5.5), caption, ReportStyle(points, true)));
        // Overwrites whatever bounds and style the value object came with, so callers pass empty
        // bounds.
        value.bounds = MmRect(50, top, width - 50, 5.5);
        value.style = ReportStyle(points);
        band.AddText(std::move(value));
    };
    struct Heading {
        const char* memo;
        double left, width;
        HAlign align;
    };
    // Headings are added with empty text and underlined. SetText fills them later: for the system
    // report when printing begins, for the access-group report right after layout.
    const auto headings = [&](Band& band, std::initializer_list<Heading> list, double top) {
        for (const Heading& h : list) {
            TextStyle style = ReportStyle(10, false, h.align);
            style.font.underline = true;
            band.AddText(LiteralText(h.memo, MmRect(h.left, top, h.width, 5), {}, style));
        }
    };
    // The lambda captures the cursor by reference, so each printed row reads whatever record the
    // cursor is on at render time. The cursors are members of the form and outlive the report.
    const auto row = [&](Band& band, ads::TAdsTable& cursor, const char* field, double left, double width, HAlign align = HAlign::Left) {
        band.AddText(ComputedText(field, MmRect(left, 0, width, 5), [&cursor, field] { return Text(cursor, field); },
            ReportStyle(9, false, align)));
    };

    if (systemReport) {
        // 1. Connection groups with the readers that name them.
        Band& connections = locations.AddDetail("DetailData2", Mm(25));
        connections.DataSet = &frxDBGroupsDataset;
        connections.OnFirst = [this] { frxDBGroupsDatasetFirst(); };
        connections.OnNext = [this] { frxDBGroupsDatasetNext(); };
        // The caption is empty here; frxExploreReportBeforePrint fills it from a language string.
        captioned(connections, "memoConnectionGrp", {}, 1, FieldText("GROUP_ID", {}, "GROUP_ID"), 12);
        ads::TAdsTable& groups = frxDBGroupsDataset;
        captioned(connections, "memoConnectUsing", {}, 7.5, ComputedText("memoConUsing", {}, [&groups] {
            // CON_TYPE 1 gives string 4066. CON_TYPE 0 gives a port name, e.g. COM_PORT 3 prints
            // "COM3". Any other value gives string 4077.
            const qint64 kind = groups.FieldByName("CON_TYPE").AsInteger();
            if (kind == 1)
                return LoadLangString(4066);
            if (kind == 0)
                return "COM" + QString::number(groups.FieldByName("COM_PORT").AsInteger());
            return LoadLangString(4077);
        }));
        captioned(connections, "memoDescription2", {}, 13, FieldText("MEMO", {}, "MEMO"));
        headings(connections, { { "memoReaderID1", kReaderLeft, kReaderWidth, HAlign::Left },
                                  { "memoSerialNum1", kSerialLeft, kSerialWidth, HAlign::Left },
                                  { "memoNodeID1", kNodeLeft, kNodeWidth, HAlign::Centre },
                                  { "memoFWVer1", kVersionLeft, kVersionWidth, HAlign::Centre },
                                  { "memoRdrType1", kTypeLeft, kTypeWidth, HAlign::Left } }, 19);
        // No OnFirst/OnNext here: no cursor below the readers needs narrowing.
        Band& readers = connections.AddDetail("SubdetailData2", Mm(5));
        readers.DataSet = &frxDBReaderDataset;
        row(readers, frxDBReaderDataset, "READER_ID", kReaderLeft, kReaderWidth);
        row(readers, frxDBReaderDataset, "SERIAL_NUM", kSerialLeft, kSerialWidth);
        row(readers, frxDBReaderDataset, "NODE_ID", kNodeLeft, kNodeWidth, HAlign::Centre);
        row(readers, frxDBReaderDataset, "RDR_VER", kVersionLeft, kVersionWidth, HAlign::Centre);
        row(readers, frxDBReaderDataset, "TYPE_STR", kTypeLeft, kTypeWidth);

        // 2. Reader groups with their members.
        Band& readerGroups = locations.AddDetail("DetailData1", Mm(25));
        // The same groups cursor as the connection section, so each location's groups are walked a
        // second time, now with their members.
        readerGroups.DataSet = &frxDBGroupsDataset;
        readerGroups.OnFirst = [this] { frxDBGroupsDatasetFirst(); };
        readerGroups.OnNext = [this] { frxDBGroupsDatasetNext(); };
        captioned(readerGroups, "memoReaderGrp", {}, 1, FieldText("GROUP_ID", {}, "GROUP_ID"), 12);
        captioned(readerGroups, "memoGrpNodeId", {}, 7.5, FieldText("GRP_NODE", {}, "GRP_NODE"));
        captioned(readerGroups, "memoDescription1", {}, 13, FieldText("MEMO", {}, "MEMO"));
        headings(readerGroups, { { "memoReaderID2", kReaderLeft, kReaderWidth, HAlign::Left },
                                   { "memoSerialNum2", kSerialLeft, kSerialWidth, HAlign::Left },
                                   { "memoNodeID2", kNodeLeft, kNodeWidth, HAlign::Centre },
                                   { "memoFWVer2", kVersionLeft, kVersionWidth, HAlign::Centre },
                                   { "memoRdrType2", kTypeLeft, kTypeWidth, HAlign::Left } }, 19);
        Band& members = readerGroups.AddDetail("SubdetailData1", Mm(5));
        members.DataSet = &frxDBGrpRdrDataset;
        members.OnFirst = [this] { frxDBGrpRdrDatasetFirst(); };
        members.OnNext = [this] { frxDBGrpRdrDatasetNext(); };
        row(members, frxDBGrpRdrDataset, "READER_ID", kReaderLeft, kReaderWidth);
        // Serial, firmware and type come from frxDBMemberReader, the reader row matched to this
        // member; reader ID and node come from the member row itself.
        row(members, frxDBMemberReader, "SERIAL_NUM", kSerialLeft, kSerialWidth);
        row(members, frxDBGrpRdrDataset, "NODE_ID", kNodeLeft, kNodeWidth, HAlign::Centre);
        row(members, frxDBMemberReader, "RDR_VER", kVersionLeft, kVersionWidth, HAlign::Centre);
        row(members, frxDBMemberReader, "TYPE_STR", kTypeLeft, kTypeWidth);
    }

    // 3. Access groups with their readers and time zones.
    Band& access = locations.AddDetail("DetailData3", Mm(25));
    // Present in both reports; in the access-group report it is the only section under the
    // location.
    access.DataSet = &frxDBAccGrpDataset;
    access.OnFirst = [this] { frxDBAccGrpDatasetFirst(); };
    access.OnNext = [this] { frxDBAccGrpDatasetNext(); };
    captioned(access, "memoAccessGrp", "Access Group:", 1, FieldText("GROUP_ID", {}, "GROUP_ID"), 12);
    captioned(access, "memoDefTimeZone", "Default Time Zone:", 7.5, FieldText("TIME_ZONE", {}, "TIME_ZONE"));
    captioned(access, "memoDescription", "Description:", 13, FieldText("MEMO", {}, "MEMO"));
    headings(access, { { "memoReaderID3", kReaderLeft, kReaderWidth, HAlign::Left },
                         { "memoTimeZone", kSerialLeft, kSerialWidth, HAlign::Left },
                         { "memoNodeID3", kNodeLeft, kNodeWidth, HAlign::Centre } }, 19);
    // The access-group report sets no heading texts when printing begins, so its headings get
    // fixed English texts here. The system report's headings come from language strings when
    // printing begins.
    if (!systemReport) {
        SetText(rep, "memoReaderID3", "Reader ID:");
        SetText(rep, "memoTimeZone", "Time Zone");
        SetText(rep, "memoNodeID3", "Node ID");
    }
    Band& accessReaders = access.AddDetail("SubdetailData3", Mm(5));
    // No move handlers: this detail is narrowed by NarrowToAccessGroup or preset when opened.
    accessReaders.DataSet = &frxDBAccGrpRdrDataset;
    row(accessReaders, frxDBAccGrpRdrDataset, "READER_ID", kReaderLeft, kReaderWidth);
    row(accessReaders, frxDBAccGrpRdrDataset, "TIME_ZONE", kSerialLeft, kSerialWidth);
    row(accessReaders, frxDBAccGrpRdrDataset, "NODE_ID", kNodeLeft, kNodeWidth, HAlign::Centre);

    Band& footer = rep.PageFooter(Mm(6));
    footer.AddText(SpecialText("memoPage", MmRect(0, 0, 40, 5), Content::PageNumber, ReportStyle(8)));
    // Page number on the left and date right-aligned on the right, each 40 mm wide.
    footer.AddText(SpecialText("memoDate", MmRect(width - 40, 0, 40, 5), Content::Date, ReportStyle(8, false, HAlign::Right)));
}

void TfrmReport::DesignExploreReport()
{
    // Cursors open unfiltered, and the narrowing methods filter them per location and group.
    PresetFilters = false;
    OpenOn(frxDBLocDataset, { "LOCATIONS.DBF", "Locations", {}, {}, false });
    OpenOn(frxDBGroupsDataset, { "GROUPS.DBF", "LOC_GRP", {}, {}, false });
    // Calculated fields are added before the cursor is opened.
    AddReaderTexts(frxDBReaderDataset);
    OpenOn(frxDBReaderDataset, { "READERS.DBF", "LOC_GR_RD", {}, {}, false });
    OpenOn(frxDBGrpRdrDataset, { "GRP_RDR.DBF", "GRPRDRGLOC", {}, {}, false });
    AddReaderTexts(frxDBMemberReader);
    // A second cursor on the same table, so looking up a member's reader leaves frxDBReaderDataset
    // on its own row.
    OpenOn(frxDBMemberReader, { "READERS.DBF", "LOC_GR_RD", {}, {}, false });
    OpenOn(frxDBAccGrpDataset, { "USRGROUPS.DBF", "LOC_GRP", {}, {}, false });
    OpenOn(frxDBAccGrpRdrDataset, { "USRGRPRDR.DBF", "USRGRPRDRL", {}, {}, false });
    DesignSiteWalk(frxExploreReport, true);
    // Heading and caption texts are set when printing begins, not at design time.
    frxExploreReport.OnBeginDoc = [this] { frxExploreReportBeforePrint(); };
}

void TfrmReport::frxExploreReportBeforePrint()
{
    report::Report& rep = frxExploreReport;
    for (const char* memo : { "memoReaderID1", "memoReaderID2", "memoReaderID3" })
        SetText(rep, memo, LoadLangString(3271));
    for (const char* memo : { "memoNodeID1", "memoNodeID2", "memoNodeID3" })
        SetText(rep, memo, LoadLangString(156));
    for (const char* memo : { "memoSerialNum1", "memoSerialNum2" })
        SetText(rep, memo, LoadLangString(159));
    for (const char* memo : { "memoFWVer1", "memoFWVer2" })
        SetText(rep, memo, LoadLangString(12));
    for (const char* memo : { "memoRdrType1", "memoRdrType2" })
        SetText(rep, memo, LoadLangString(160));
    SetText(rep, "memoTimeZone", LoadLangString(157));
    // Captions of the three group blocks and the location get ": " appended.
    SetText(rep, "memoConnectionGrp", LoadLangString(4492) + ": ");
    SetText(rep, "memoReaderGrp", LoadLangString(4583) + ": ");
    SetText(rep, "memoAccessGrp", LoadLangString(390) + ": ");
    SetText(rep, "memoLocation", LoadLangString(373) + ": ");
    SetText(rep, "memoDefTimeZone", LoadLangString(3031));
    for (const char* memo : { "memoDescription", "memoDescription1", "memoDescription2" })
        SetText(rep, memo, LoadLangString(3032) + ": ");
    SetText(rep, "memoGrpNodeId", LoadLangString(1902) + ": ");
    SetText(rep, "memoConnectUsing", LoadLangString(4108) + ":");
    // The export name is "SystemReport_" followed by the mm-dd-yyyy date; being fixed text and a
    // date, it does not go through SafeFileName.
    SetExportNames("SystemReport_" + eventlog::ReportFileDate(Today()));
}

void TfrmReport::DesignAccGrpReport(const QString& location, const QString& group)
{
    // The cursors open already filtered to the one location and access group, and the narrowing
    // methods then leave them alone.
    PresetFilters = true;
    // A trimmed copy is kept for the export name built when printing begins.
    accessGroup_ = group.trimmed();
    const QVariantList locationValue { location };
    // Location then group, matching the order of the filter's two placeholders.
    const QVariantList groupValues { location, group };
    OpenOn(frxDBLocDataset, { "LOCATIONS.DBF", "Locations", kLocationFilter, locationValue, true });
    OpenOn(frxDBAccGrpDataset, { "USRGROUPS.DBF", "LOC_GRP", kGroupFilter, groupValues, true });
    OpenOn(frxDBAccGrpRdrDataset, { "USRGRPRDR.DBF", "USRGRPRDRL", kGroupFilter, groupValues, true });
    DesignSiteWalk(frxAccGrpReport, false);
    frxAccGrpReport.OnBeginDoc = [this] { frxAccGrpReportBeforePrint(); };
}

void TfrmReport::frxAccGrpReportBeforePrint()
{
    // Group names are stored text and go through SafeFileName; e.g. group "A/B" gives "A_B_"
    // followed by the date and "_AG_Rpt".
    SetExportNames(eventlog::SafeFileName(accessGroup_ + "_" + eventlog::ReportFileDate(Today()) + "_AG_Rpt"));
}
