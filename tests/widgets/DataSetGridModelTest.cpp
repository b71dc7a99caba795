#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/TempFolder.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

using namespace ads;

namespace {

// A card table of rows numbered 0..rows-1: card i is named "Name<i>", lives in "East" for every
// tenth card and in "West" otherwise, and joined on day i of 2020.
class GridModelTest : public ::testing::Test {
protected:
    void Fill(int rows)
    {
        connection.SetConnectPath(folder.path());
        connection.Connect();
        CreateTable(connection, "CARDS", ParseFieldList("CARD,Integer;NAME,Char,20;LOCATION,Char,10;JOINED,Date;IO,Char,3"),
            { { "BYNAME", "NAME" }, { "BYLOC", "LOCATION;CARD" } });
        TAdsTransaction transaction(connection);
        Statement insert(connection, "INSERT INTO CARDS(CARD, NAME, LOCATION, JOINED, IO) VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            insert.BindInt(1, i);
            insert.BindText(2, QString("Name%1").arg(i));
            insert.BindText(3, i % 10 == 0 ? "East" : "West");
            insert.BindText(4, QDate(2020, 1, 1).addDays(i % 3000).toString("yyyy-MM-dd"));
            insert.BindText(5, i % 2 ? "IN" : "OUT");
            insert.Execute(false);
        }
        transaction.Commit();
        connection.NoteWrite();
        table.SetTableName("CARDS");
        table.Open();
    }

    static QList<TDataSetGridModel::Column> Columns()
    {
        TDataSetGridModel::Column both { "CARD_NAME", "Card and name" };
        both.Compute = [](const TDataSetGridModel::Row& row) { return row.Text("CARD") + "/" + row.Text("NAME"); };
        both.Reads = { "CARD", "NAME" };
        return { { "CARD", "Card", 49, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter },
            { "NAME", "Name" }, { "JOINED", "Joined" }, both };
    }

    static QString Cell(const TDataSetGridModel& model, int row, int column)
    {
        return model.data(model.index(row, column)).toString();
    }

    TempFolder folder;
    TAdsConnection connection;
    TAdsTable table { connection };
};

TEST_F(GridModelTest, RowsFollowTheCursorsFilterIndexRangeWritesAndClose)
{
    Fill(300);
    TDataSetGridModel model(table, Columns());
    ASSERT_EQ(model.rowCount(), 300);
    EXPECT_EQ(Cell(model, 7, 0), "7");
    EXPECT_EQ(Cell(model, 7, 1), "Name7") << "trailing blanks of the field are not shown";
    EXPECT_EQ(Cell(model, 7, 2), QLocale().toString(QDate(2020, 1, 8), QLocale::ShortFormat));
    EXPECT_EQ(Cell(model, 7, 3), "7/Name7");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Card");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    table.SetIndexName("BYNAME"); // Name0, Name1, Name10, Name100, ...
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Cell(model, 3, 1), "Name100");
    EXPECT_EQ(Cell(model, 299, 1), "Name99");

    table.SetFilter("LOCATION='East'");
    table.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 30);
    EXPECT_EQ(Cell(model, 29, 1), "Name90");

    table.SetFiltered(false);
    table.SetIndexName("BYLOC");
    table.SetRange({ "East" }, { "East" });
    EXPECT_EQ(model.rowCount(), 30);
    EXPECT_EQ(Cell(model, 1, 0), "10");
    table.CancelRange();

    // Writes through the connection: a new row, a changed row, a deleted row.
    table.Append();
    table.FieldByName("CARD").SetInteger(5000);
    table.FieldByName("NAME").SetString("Added");
    table.FieldByName("LOCATION").SetString("East");
    table.Post();
    EXPECT_EQ(model.rowCount(), 301);
    EXPECT_EQ(Cell(model, 30, 1), "Added");
    table.Locate("CARD", { 20 });
    table.Edit();
    table.FieldByName("NAME").SetString("Renamed");
    table.Post();
    EXPECT_EQ(Cell(model, 2, 1), "Renamed");
    table.Delete();
    EXPECT_EQ(model.rowCount(), 300);
    EXPECT_EQ(Cell(model, 2, 0), "30");

    // Another connection's row shows after a refresh, as in the cursor.
    {
        TAdsConnection other;
        other.SetConnectPath(folder.path());
        other.Connect();
        other.Execute("INSERT INTO CARDS(CARD, NAME, LOCATION) VALUES (1, 'Other', 'East')");
    }
    table.Refresh();
    EXPECT_EQ(model.rowCount(), 301);
    EXPECT_EQ(Cell(model, 1, 1), "Other");

    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(Cell(model, 0, 0), "");
    table.Open();
    EXPECT_EQ(model.rowCount(), 301);
}

TEST_F(GridModelTest, RowsAndRecordNumbersMapBothWaysAndTheRowStyleSeesTheRow)
{
    Fill(2000);
    table.SetIndexName("BYNAME");
    TDataSetGridModel model(table, Columns());
    model.ReadAlso({ "IO" });
    model.SetRowStyle([](const TDataSetGridModel::Row& row, TDataSetGridModel::RowStyle& style) {
        if (row.Text("IO") == "IN")
            style.Background = QColor(Qt::green);
    });
    for (int row : { 0, 1, 95, 96, 500, 1999, 1000, 3 }) {
        const qint64 recNo = model.RecordOfRow(row);
        ASSERT_GT(recNo, 0);
        ASSERT_EQ(model.RowOfRecord(recNo), row);
        const bool in = Cell(model, row, 0).toInt() % 2 == 1;
        EXPECT_EQ(model.data(model.index(row, 1), Qt::BackgroundRole).value<QColor>(), in ? QColor(Qt::green) : QColor())
            << row;
    }
    EXPECT_EQ(model.RecordOfRow(2000), 0);
    table.SetFilter("LOCATION='East'");
    table.SetFiltered(true);
    table.Locate("CARD", { 11 }); // filtered out: the cursor stays on an East row
    TAdsTable other(connection, "CARDS");
    other.Open();
    other.Locate("CARD", { 11 });
    EXPECT_EQ(model.RowOfRecord(other.RecNo()), -1);
}

// A hundred thousand rows: the grid opens on its first screen, jumps to the end and is scrolled
// screen by screen through every row, each row read once in blocks, none copied for the whole view.
TEST_F(GridModelTest, AHundredThousandRowsAreShownAndScrolledInBlocks)
{
    Fill(100000);
    QElapsedTimer timer;
    timer.start();
    TDataSetGridModel model(table, Columns());
    TDataSetGrid grid("grid");
    grid.resize(600, 400);
    grid.SetGridModel(&model);
    grid.show();
    grid.grab();
    grid.scrollToBottom();
    grid.grab();
    const qint64 openAndJump = timer.elapsed();
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(Cell(model, 99999, 3), "99999/Name99999");
    // A grid that copies every row needs seconds here; the windowed one a few milliseconds.
    EXPECT_LT(openAndJump, 3000);

    timer.restart();
    for (int row = 0; row < 100000; ++row) {
        if (Cell(model, row, 0).toInt() != row)
            FAIL() << "row " << row << " shows " << Cell(model, row, 0).toStdString();
    }
    for (int row = 99999; row >= 0; row -= 7) {
        if (Cell(model, row, 0).toInt() != row)
            FAIL() << "row " << row << " backward shows " << Cell(model, row, 0).toStdString();
    }
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(GridModelTest, TheGridKeepsTheCursorAndTheSelectedRecordsInStep)
{
    Fill(500);
    TDataSetGridModel model(table, Columns());
    TDataSetGrid grid("grid");
    grid.SetGridModel(&model);
    grid.show();

    ASSERT_TRUE(grid.GoToRow(40));
    EXPECT_EQ(table.FieldByName("CARD").AsInteger(), 40) << "a click makes the row current";
    table.Locate("CARD", { 321 });
    EXPECT_EQ(grid.currentIndex().row(), 321) << "a move of the cursor selects its row";
    EXPECT_EQ(grid.SelectedRecords(), QList<qint64> { table.RecNo() });

    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    grid.ClearSelectedRecords();
    QList<qint64> picked;
    for (int row : { 5, 250, 12 }) {
        grid.AddRowToSelection(row);
        picked << model.RecordOfRow(row);
    }
    EXPECT_EQ(grid.SelectedRecords(), picked);
    table.Locate("CARD", { 100 });
    EXPECT_EQ(grid.SelectedRecords(), picked) << "a move of the cursor keeps a multi-row selection";

    // A new order and a deleted row: the selection is kept by record, less the deleted one.
    table.SetIndexName("BYNAME");
    EXPECT_EQ(grid.SelectedRecords(), picked);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(model.RowOfRecord(picked[1]), {}));
    table.GotoRecord(picked[1]);
    table.Delete();
    EXPECT_EQ(grid.SelectedRecords(), (QList<qint64> { picked[0], picked[2] }));
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 2);
}

// Measures the rows each time the grid sizes a column to its contents.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// Live events come in bursts, each a write that reads the rows anew: the columns that follow their
// contents are measured once for the burst, not once per write, and still fit the burst's longest text.
TEST_F(GridModelTest, ABurstOfWritesSizesTheColumnsOnce)
{
    Fill(300);
    table.SetIndexName("BYNAME"); // the burst's longest name comes first, on screen
    TDataSetGridModel model(table, Columns());
    TDataSetGrid grid("grid");
    CountingDelegate delegate;
    grid.setItemDelegate(&delegate);
    grid.resize(600, 400);
    grid.SetGridModel(&model);
    grid.SetColumnsFollowContents(true);
    grid.show();
    QCoreApplication::processEvents();
    const int nameColumn = 1;
    const int before = grid.columnWidth(nameColumn);

    delegate.measured = 0;
    grid.SetColumnsFollowContents(true);
    const int onePass = delegate.measured;
    ASSERT_GT(onePass, 0);

    delegate.measured = 0;
    for (int i = 0; i < 20; ++i) {
        table.Append();
        table.FieldByName("CARD").SetInteger(-1 - i);
        table.FieldByName("NAME").SetString(i == 19 ? "A much longer name" : "N");
        table.Post();
    }
    EXPECT_EQ(model.rowCount(), 320);
    QCoreApplication::processEvents();
    EXPECT_LE(delegate.measured, onePass * 3 / 2) << "one pass " << onePass;
    EXPECT_GT(grid.columnWidth(nameColumn), before);
}

} // namespace
