// The contents list over a real site: each node kind's rows, column set and caption in report and icon
// styles, the nodes that only move the listed node, and the caption of a reader's group.
#include "explorer/SiteFixture.h"

#include "support/ChosenLanguage.h"
#include "texts/LangStrings.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>

namespace {

// Fills the explorer's list for one node at a time and reads back what the form shows, so each
// test compares plain text lines.
class ContentsListTest : public SiteFixture {
protected:
    // The caption line, the header when in report style, then "caption|image|state|data|sub-items..."
    QStringList Listing()
    {
        // The first line is always the caption label, in every style.
        QStringList lines { form->RzLabelListViewCap->text() };
        QTreeWidget* list = form->QVListView;
        // Only report style adds the bracketed header line, so listings taken in icon styles start
        // straight with the rows.
        if (form->DetailsView()) {
            QStringList header;
            for (int c = 0; c < list->columnCount(); ++c)
                header << list->headerItem()->text(c);
            lines << "[" + header.join('|') + "]";
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            // Each row begins with four fixed fields, its first text, node kind, state image and
            // data value, and then the texts of its remaining columns. A row with one column, as
            // in the icon styles, stops after the four fields.
            QStringList texts { row->text(0), QString::number(ExplorerNodeKind(row)), QString::number(NodeStateImage(row)),
                QString::number(NodeDataValue(row)) };
            for (int c = 1; c < row->columnCount(); ++c)
                texts << row->text(c);
            lines << texts.join('|');
        }
        return lines;
    }
    QStringList Fill(QTreeWidgetItem* node)
    {
        // Sets the selected location before the fill: none for the root, the node itself for a
        // location node, and the site's location for every other kind.
        SelectedLocationNode = ExplorerNodeKind(node) == RootNodeKind ? nullptr
            : ExplorerNodeKind(node) == LocationNodeKind                ? node
                                                                        : Location(Site);
        // Returns the listing taken straight after the fill, so the caption and rows are those
        // this fill produced.
        explorer->FillListView(node);
        return Listing();
    }
};

// Each block: the kind's name, the caption line, the column set, then the rows.
constexpr const char* ReportListing = R"(root
 Contents of : Site, 3 items - Sort by: Name
[Name|Operator|Auto Login]
North|1|3|0|someone|No
O'Brien|1|-1|0||Yes
Transactions (All)|11|-1|0
location
 Contents of : O'Brien, 13 items - Sort by: Name
[Name|Node ID|Time Zone]
Door Schedule|4|-1|0| | 
Door Status|14|-1|0| | 
Holidays|6|-1|0| | 
IN Readers|2|-1|224|224| 
Line|12|4|0|0| 
Lobby|2|-1|226|226| 
Master Users|3|-1|0| |01
Spare|12|-1|0|0| 
Staff|3|-1|0| |05
Time Zones|5|-1|0| | 
Time-Date|7|-1|0| | 
Transactions|11|-1|0| | 
Users|10|-1|0| | 
connection group
 Contents of : O'Brien/Line, 3 items - Sort by: Name
[Name|Node ID|Logged In|Serial Number|Version |Type|Panel SN]
Door A|22|1|1|001|Yes|S-1|2.30|QV-LPX|P1
Door B|20|-1|2|002| |S-2|2.30|QV-LPX|P2
Door C|25|0|3|003| |S-3|2.30|QV-LPX|P3
reader group
 Contents of : O'Brien/IN Readers, 2 items - Sort by: Name
[Name|Connection Group|Node ID|Logged In|Serial Number|Version |Type|Panel SN]
Door A|22|1|1|Line|001|Yes|S-1|2.30|QV-LPX|P1
Ghost|21|0|9
access group
 Contents of : O'Brien/Staff, 3 items - Sort by: Name
[Name|Connection Group|Node ID|Logged In|Serial Number|Version |Type|Panel SN|Zone]
Door A|22|1|1|Line|001|Yes|S-1|2.30|QV-LPX|P1|03
Transactions|11|-1|0||||||
Users|10|-1|0||||||
door schedule
 Contents of : O'Brien/Door Schedule, 1 items - Sort by: Name
[Name|Activation]
Door Schedule|4|-1|0|Card Activate
time zones
 Contents of : O'Brien/Time Zones, 16 items - Sort by: Name
[Name|Zone|Antipassback]
Master Zone|9|-1|1|01|None
Void Zone|9|-1|0|00|None
Zone 10|9|-1|10|10|Timed Hard
Zone 11|9|-1|11|11|Timed Hard
Zone 12|9|-1|12|12|Timed Hard
Zone 13|9|-1|13|13|Timed Hard
Zone 14|9|-1|14|14|Timed Hard
Zone 15|9|-1|15|15|Timed Hard
Zone 2|9|-1|2|02|Timed Hard
Zone 3|9|-1|3|03|Timed Hard
Zone 4|9|-1|4|04|Timed Hard
Zone 5|9|-1|5|05|Timed Hard
Zone 6|9|-1|6|06|Timed Hard
Zone 7|9|-1|7|07|Timed Hard
Zone 8|9|-1|8|08|Timed Hard
Zone 9|9|-1|9|09|Timed Hard
door status
 Contents of : O'Brien/Door Status, 3 items - Sort by: Name
[Name|Status]
Door A|22|1|1|Normal, Closed
Door B|20|-1|2|
Door C|25|0|3|)";

// Each kind's caption count matches its rows: the root lists North, O'Brien and Transactions
// (All), so it reads 3 items.
TEST_F(ContentsListTest, EachKindListsItsRowsColumnsAndCaptionInReportStyle)
{
    // Report style first, so every listing includes its header line.
    form->ListButtonClick();
    // The nodes whose names are text ids are found by the loaded string, so the lookup follows the
    // current language.
    const std::pair<const char*, QTreeWidgetItem*> nodes[] = { { "root", Root() }, { "location", Location(Site) },
        { "connection group", Node("Line", ConnectionGroupNodeKind) },
        { "reader group", Node("IN Readers", ReaderGroupNodeKind) }, { "access group", Node("Staff", AccessGroupNodeKind) },
        { "door schedule", Node(LoadLangString(4118), DoorScheduleNodeKind) },
        { "time zones", Node(LoadLangString(1507), TimeZonesNodeKind) },
        { "door status", Node(LoadLangString(4765), DoorStatusNodeKind) } };
    QStringList got;
    for (const auto& [name, node] : nodes)
        got << name << Fill(node);
    // Each name line comes before its kind's block, so a mismatch shows which kind differs. Rows
    // with fewer fields than the header, as Ghost, have no column texts at all.
    EXPECT_EQ(got, QString(ReportListing).split('\n'));
    // The shared tables keep no filter from the fill.
    EXPECT_TRUE(dm->ApllReaders.Filter().isEmpty());
}

// Every column heading shows whole in each language: a column is at least as wide as its heading.
TEST_F(ContentsListTest, EveryHeadingShowsWholeInEachLanguage)
{
    form->ListButtonClick();
    QHeaderView* header = form->QVListView->header();
    // The header margin sits on both sides of a heading, so it is counted twice.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const CheckedLanguage& language : CheckedLanguages) {
        SCOPED_TRACE(language.name);
        // The chosen language is held for this pass of the loop only, so each pass fills and
        // measures in one language.
        ChosenLanguage chosen(language.number);
        // Each node with the text id of its list's second heading.
        const std::pair<QTreeWidgetItem*, int> nodes[] = { { Root(), 4133 }, { Location(Site), 156 },
            { Node("Line", ConnectionGroupNodeKind), 156 }, { Node("IN Readers", ReaderGroupNodeKind), 4492 },
            { Node("Staff", AccessGroupNodeKind), 4492 } };
        for (const auto& [node, second] : nodes) {
            SCOPED_TRACE(node->text(0).toStdString());
            Fill(node);
            // Checking the second heading first shows that the fill really loaded this language's
            // texts before their widths are measured.
            EXPECT_EQ(form->QVListView->headerItem()->text(1), LoadLangString(second));
            for (int c = 0; c < form->QVListView->columnCount(); ++c) {
                const QString heading = form->QVListView->headerItem()->text(c);
                // A heading fits when its text width plus both margins is no more than its section
                // size.
                EXPECT_LE(TextWidth(header->font(), heading) + margins, header->sectionSize(c)) << heading.toStdString();
            }
        }
    }
}

TEST_F(ContentsListTest, IconStylesShowCaptionsOnlyAndTableRowsKeepTheirTexts)
{
    form->ListButtonClick();
    // A fill in report style sorted by column 1 comes first, so the icon-style fill shows what is
    // kept across the switch.
    Fill(Node("Line", ConnectionGroupNodeKind));
    form->QVListViewColumnClick(1);
    form->SmallIconButtonClick();
    // The caption still reads Sort by: Name after column 1 was clicked in report style, and the
    // connection group's rows keep only their four fixed fields.
    EXPECT_EQ(Fill(Node("Line", ConnectionGroupNodeKind)),
        (QStringList { " Contents of : O'Brien/Line, 3 items - Sort by: Name", "Door A|22|1|1", "Door B|20|-1|2",
            "Door C|25|0|3" }));
    // Door status rows keep their status column even in icon style, empty for Door B and Door C.
    EXPECT_EQ(Fill(Node(LoadLangString(4765), DoorStatusNodeKind)),
        (QStringList { " Contents of : O'Brien/Door Status, 3 items - Sort by: Name", "Door A|22|1|1|Normal, Closed",
            "Door B|20|-1|2|", "Door C|25|0|3|" }));
}

TEST_F(ContentsListTest, SortColumnIsKeptForTheSameKindAndResetForAnother)
{
    form->ListButtonClick();
    Fill(Node("Line", ConnectionGroupNodeKind));
    // Clicking column 1 renames the sort in the caption from Name to Node ID.
    form->QVListViewColumnClick(1);
    EXPECT_EQ(form->RzLabelListViewCap->text(), " Contents of : O'Brien/Line, 3 items - Sort by: Node ID");
    // Spare is another connection group, so the sort column stays 1.
    Fill(Node("Spare", ConnectionGroupNodeKind));
    EXPECT_EQ(explorer->SortColumn, 1);
    // A location is a different kind, so the sort column goes back to 0.
    Fill(Location(Site));
    EXPECT_EQ(explorer->SortColumn, 0);
}

TEST_F(ContentsListTest, FunctionNodesAndReadersMoveOnlyTheListedNodeOrTheCaption)
{
    form->ListButtonClick();
    // The staff listing is the reference: later fills must leave its rows untouched.
    const QStringList staff = Fill(Node("Staff", AccessGroupNodeKind));
    QTreeWidgetItem* users = Node(LoadLangString(822), UsersNodeKind);
    // A function node moves only the tree selection and the listed parent; the rows, compared
    // without the caption, stay those of Staff.
    explorer->FillListView(users);
    EXPECT_EQ(SelectedTreeNode, users);
    EXPECT_EQ(explorer->ListedParentNode, Location(Site));
    EXPECT_EQ(Listing().mid(1), staff.mid(1));
    // Time-Date changes only the caption, to a path with no count and no sort, and leaves the
    // selection on Users.
    explorer->FillListView(Node(LoadLangString(1509), TimeDateNodeKind));
    EXPECT_EQ(form->RzLabelListViewCap->text(), " Contents of : O'Brien/Time-Date");
    EXPECT_EQ(SelectedTreeNode, users);
    // A reader: the caption of its group with the group's child count; the rows stay.
    QTreeWidgetItem* line = Node("Line", ConnectionGroupNodeKind);
    // The reader is the second child of Line; its fill selects the group and shows the group's
    // caption with its child count, without the sort suffix.
    explorer->FillListView(line->child(1));
    EXPECT_EQ(SelectedTreeNode, line);
    EXPECT_EQ(form->RzLabelListViewCap->text(), " Contents of : O'Brien/Line, 3 items");
    EXPECT_EQ(Listing().mid(1), staff.mid(1));
    // Another page shown: a group's fill changes nothing.
    form->SelectedLocation = "Users";
    explorer->FillListView(Location(Site));
    EXPECT_EQ(SelectedTreeNode, line);
}

} // namespace
