#pragma once
// A table model over a cursor's view that holds only the rows on screen: one block of rows, read
// through the cursor's view blocks without moving the cursor, and no copy per row. The row count is
// the cursor's RecordCount; the model follows the cursor's filter, index, range, refresh and the
// writes made through its connection. Views keep selections as record numbers (RecordOfRow,
// RowOfRecord), which outlive a change of order or filter.
//
//     TDataSetGridModel model(table, { { "USERNUM", "Card #", 49 }, { "LASTNAME", "Last name" } });
//     model.SetRowStyle([](const TDataSetGridModel::Row& row, TDataSetGridModel::RowStyle& style) {
//         if (row.Text("USER_6") == "IN") style.Background = QColor(Qt::green); });
//     view.setModel(&model);
#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace ads {
class TAdsDataSet;
class TAdsField;
class TAdsViewBlock;
} // namespace ads

class TDataSetGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    class Row;
    struct Column {
        QString FieldName; // a field of the cursor, or the name of a computed column
        QString Caption;
        int Width = 0; // pixels; 0 leaves the view's default
        Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        // A column whose text is made from other fields of the row (a calculated field), with the
        // fields it reads.
        std::function<QString(const Row&)> Compute = {};
        QStringList Reads = {};
    };
    struct RowStyle {
        QVariant Background;
        QVariant Foreground;
        QVariant Font;
    };
    // The values of one row on screen, by field name (any field the columns or ReadAlso name).
    class Row {
    public:
        Row(const TDataSetGridModel& model, int row)
            : model_(model)
            , row_(row)
        {
        }
        qint64 RecNo() const;
        QVariant Value(const QString& fieldName) const;
        // Text without trailing blanks; dates in the short date format.
        QString Text(const QString& fieldName) const;
        int ViewRow() const { return row_; }

    private:
        bool IsRead(const ads::TAdsField* field) const;
        QVariant ValueOf(const ads::TAdsField* field) const;

        const TDataSetGridModel& model_;
        int row_;
    };
    using RowStyler = std::function<void(const Row&, RowStyle&)>;

    TDataSetGridModel(ads::TAdsDataSet& dataSet, const QList<Column>& columns, QObject* parent = nullptr);
    ~TDataSetGridModel() override;

    ads::TAdsDataSet& DataSet() const { return dataSet_; }
    const QList<Column>& Columns() const { return columns_; }
    void SetColumns(const QList<Column>& columns);
    int ColumnOf(const QString& fieldName) const;
    void SetCaption(int column, const QString& caption);
    // Colours and font of a row, from its values.
    void SetRowStyle(RowStyler styler);
    // Fields read for every row on screen besides the columns' (for the row style).
    void ReadAlso(const QStringList& fieldNames);

    // The record number shown in a view row (0 when there is none), and the view row of a record
    // (-1 when the view does not show it).
    qint64 RecordOfRow(int row) const;
    int RowOfRecord(qint64 recNo) const;
    // Reads the row count again and drops the rows held (the cursor's changes do this by themselves).
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Qt::UserRole of a column's header is its field name.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows the model reads at a time around the row asked for.
    static constexpr int kBlockRows = 96;

signals:
    // The cursor's current row changed (its record number; 0 when it has none).
    void CurrentRecordChanged(qint64 recNo);

private:
    void DataSetChanged();
    void ResolveFields();
    bool Fetch(int row) const; // makes the block hold row
    QVariant FieldValue(int row, int fieldIndex) const;
    QString FieldText(int row, int fieldIndex) const;
    QString CellText(int row, int column) const;

    ads::TAdsDataSet& dataSet_;
    QList<Column> columns_;
    QStringList readAlso_;
    RowStyler styler_;
    int listener_ = 0;
    std::vector<int> columnField_;   // field index per column, -1 when computed
    std::vector<int> readFields_;    // every field index read
    mutable std::unique_ptr<ads::TAdsViewBlock> block_;
    qint64 count_ = 0;
    bool active_ = false;
    quint64 viewGeneration_ = 0;
    quint64 writeGeneration_ = 0;
    qint64 currentRecNo_ = -1;
};
