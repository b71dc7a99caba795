/*
 * Serves a TAdsDataSet's view to Qt as a table without holding every row: count_ is the row count,
 * and block_ holds one window of up to kBlockRows consecutive rows that Fetch reads on demand,
 * with only the fields in readFields_. A data change listener calls DataSetChanged on each notice
 * from the data set. A new view generation or open state causes a full Reload; a new write
 * generation on the connection drops the block and either resets or repaints; a moved cursor emits
 * CurrentRecordChanged. Columns map to field indexes in columnField_, resolved only while the data
 * set is open. Computed columns and row stylers read through a Row handle that sees only the
 * fields in readFields_.
 */
#include "widgets/DataSetGridModel.h"

#include "platform/ads/Connection.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/ViewBlock.h"

#include <QDate>
#include <QLocale>
#include <QSize>

namespace {

// A date's short text in the current locale. Rows on screen mostly share a few dates, and parsing
// and formatting a date costs more than reading the row, so the last date shown is kept.
QString ShortDateText(QStringView stored)
{
    // One entry per thread, so threads never share or overwrite each other's cached date.
    static thread_local struct {
        QLocale locale;
        QString stored;
        QString shown;
        bool valid = false;
    } last;
    // A default QLocale is the current default locale; comparing it drops the cached text when
    // that locale changes.
    const QLocale locale;
    if (last.valid && last.stored == stored && last.locale == locale)
        return last.shown;
    // Text not in yyyy-MM-dd form shows as empty, and that empty result is cached like any other.
    const QDate date = QDate::fromString(stored.toString(), "yyyy-MM-dd");
    last.shown = date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
    last.stored = stored.toString();
    last.locale = locale;
    last.valid = true;
    return last.shown;
}

// Text as grids show it: without trailing blanks, dates in the operator's short date format.
QString DisplayText(QString text, ads::TAdsFieldType type)
{
    if (type == ads::TAdsFieldType::Date)
        return ShortDateText(QStringView(text).left(10));
    qsizetype length = text.size();
    // Only trailing whitespace is removed; leading blanks stay.
    while (length > 0 && text.at(length - 1).isSpace())
        --length;
    text.truncate(length);
    return text;
}

} // namespace

TDataSetGridModel::TDataSetGridModel(ads::TAdsDataSet& dataSet, const QList<Column>& columns, QObject* parent)
    : QAbstractTableModel(parent)
    , dataSet_(dataSet)
    , columns_(columns)
    , block_(std::make_unique<ads::TAdsViewBlock>())
{
    // The listener captures this, so the destructor removes it by the id kept here.
    listener_ = dataSet_.AddDataChangeListener([this](ads::TAdsDataSet&) { DataSetChanged(); });
    // Reading counts and fields at once means the model is usable straight after construction.
    Reload();
}

TDataSetGridModel::~TDataSetGridModel() { dataSet_.RemoveDataChangeListener(listener_); }

void TDataSetGridModel::SetColumns(const QList<Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    ResolveFields();
    // The block was read with the old field list and is read again on demand.
    block_->Clear();
    endResetModel();
}

int TDataSetGridModel::ColumnOf(const QString& fieldName) const
{
    for (int c = 0; c < columns_.size(); ++c) {
        // Field names match case-insensitively; the first matching column wins.
        if (columns_[c].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void TDataSetGridModel::SetCaption(int column, const QString& caption)
{
    // An out-of-range column or an unchanged caption emits nothing.
    if (column < 0 || column >= columns_.size() || columns_[column].Caption == caption)
        return;
    columns_[column].Caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TDataSetGridModel::SetRowStyle(RowStyler styler)
{
    styler_ = std::move(styler);
    // With no rows, index(-1, …) would be invalid, hence the check.
    if (count_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TDataSetGridModel::ReadAlso(const QStringList& fieldNames)
{
    // No reset: the block is dropped, so the next Fetch reads the new fields.
    readAlso_ = fieldNames;
    ResolveFields();
    block_->Clear();
}

// Field indexes are the cursor's, known once it is open.
void TDataSetGridModel::ResolveFields()
{
    // Every column starts at -1 (no field); with the data set closed nothing is read and cells
    // show empty text.
    columnField_.assign(columns_.size(), -1);
    readFields_.clear();
    if (!dataSet_.Active())
        return;
    const auto read = [this](const QString& name) {
        const ads::TAdsField* field = dataSet_.FindField(name);
        // Unknown and calculated fields are not read from the block; they give -1.
        if (!field || field->Calculated())
            return -1;
        // Each field index is listed once, in the order first asked for.
        if (std::find(readFields_.begin(), readFields_.end(), field->Index()) == readFields_.end())
            readFields_.push_back(field->Index());
        return field->Index();
    };
    for (int c = 0; c < columns_.size(); ++c) {
        // A computed column has no field of its own, but the fields named in its Reads are still
        // read.
        if (!columns_[c].Compute)
            columnField_[c] = read(columns_[c].FieldName);
        for (const QString& name : columns_[c].Reads)
            read(name);
    }
    for (const QString& name : readAlso_)
        read(name);
}

void TDataSetGridModel::Reload()
{
    beginResetModel();
    active_ = dataSet_.Active();
    block_->Clear();
    ResolveFields();
    count_ = active_ ? dataSet_.RecordCount() : 0;
    viewGeneration_ = dataSet_.ViewGeneration();
    writeGeneration_ = dataSet_.Connection().WriteGeneration();
    endResetModel();
    // Set after the reset; -1 equals neither a RecNo nor the 0 used when closed, so DataSetChanged
    // always emits CurrentRecordChanged after a reload.
    currentRecNo_ = -1;
    DataSetChanged();
}

// Called for every move of the cursor too: only a change of view or a write costs a count.
void TDataSetGridModel::DataSetChanged()
{
    // A change of open state or view is a full Reload, which calls back here once with the
    // generations matched.
    if (dataSet_.Active() != active_ || dataSet_.ViewGeneration() != viewGeneration_)
        return Reload();
    if (active_ && dataSet_.Connection().WriteGeneration() != writeGeneration_) {
        writeGeneration_ = dataSet_.Connection().WriteGeneration();
        // Any write may change any row, so the block is dropped; a new count resets the rows, an
        // unchanged count repaints them all.
        block_->Clear();
        const qint64 count = dataSet_.RecordCount();
        if (count != count_) {
            beginResetModel();
            count_ = count;
            endResetModel();
        } else if (count_ > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
    }
    // A closed data set reports record 0.
    const qint64 recNo = active_ ? dataSet_.RecNo() : 0;
    if (recNo != currentRecNo_) {
        currentRecNo_ = recNo;
        emit CurrentRecordChanged(recNo);
    }
}

bool TDataSetGridModel::Fetch(int row) const
{
    if (block_->Holds(row))
        return true;
    if (!active_ || row < 0 || row >= count_)
        return false;
    // Scrolling up reads the rows above, scrolling down those below, each next to the block held.
    constexpr int kMargin = 16;
    // For example, scrolling up to row 500 (above the block) reads from 500 - kBlockRows + 16,
    // ending 16 rows past it; scrolling down reads from 484. The start is clamped to 0.
    const qint64 first = row < block_->First() ? row - (kBlockRows - kMargin) : row - kMargin;
    dataSet_.ReadViewBlock(*block_, std::max<qint64>(first, 0), kBlockRows, readFields_, count_);
    // The read can return fewer rows than asked for, so the block is checked again.
    return block_->Holds(row);
}

QVariant TDataSetGridModel::FieldValue(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || !Fetch(row))
        return {};
    return block_->Value(static_cast<int>(row - block_->First()), fieldIndex);
}

// Read from the block as text, with no value in between; a decimal number goes through its value,
// whose text is its shortest one.
QString TDataSetGridModel::FieldText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || !Fetch(row))
        return {};
    const ads::TAdsFieldType type = dataSet_.Fields(fieldIndex).DataType();
    const int blockRow = static_cast<int>(row - block_->First());
    // Numeric values go through QVariant's text; every other type uses the block's stored text.
    if (type == ads::TAdsFieldType::Numeric)
        return DisplayText(block_->Value(blockRow, fieldIndex).toString(), type);
    return DisplayText(block_->Text(blockRow, fieldIndex), type);
}

QString TDataSetGridModel::CellText(int row, int column) const
{
    const Column& spec = columns_[column];
    // A computed column gets a Row handle; a row that cannot be read shows empty text.
    if (spec.Compute)
        return Fetch(row) ? spec.Compute(Row(*this, row)) : QString();
    return FieldText(row, columnField_[column]);
}

qint64 TDataSetGridModel::RecordOfRow(int row) const
{
    // 0 when the row cannot be read; callers treat 0 as no record.
    return Fetch(row) ? block_->RecNo(static_cast<int>(row - block_->First())) : 0;
}

int TDataSetGridModel::RowOfRecord(qint64 recNo) const
{
    // Record numbers are positive; anything else has no row.
    if (!active_ || recNo <= 0)
        return -1;
    const auto held = [this, recNo] {
        for (int row = 0; row < block_->Rows(); ++row) {
            if (block_->RecNo(row) == recNo)
                return static_cast<int>(block_->First() + row);
        }
        return -1;
    };
    if (const int row = held(); row >= 0)
        return row;
    // The cursor's first and last rows (Home, End) are found by a seek; other rows are counted.
    // A block already held at that place was searched above.
    for (qint64 first : { qint64(0), count_ - kBlockRows }) {
        first = std::max<qint64>(first, 0);
        // A block already at that place was searched by held() above.
        if (block_->First() == first && block_->Rows() == std::min<qint64>(kBlockRows, count_ - first))
            continue;
        dataSet_.ReadViewBlock(*block_, first, kBlockRows, readFields_, count_);
        if (const int row = held(); row >= 0)
            return row;
        if (count_ <= kBlockRows)
            break;
    }
    // Otherwise the data set gives the view position; one out of range means no row.
    const qint64 position = dataSet_.ViewPosition(recNo);
    return position < 0 || position >= count_ ? -1 : static_cast<int>(position);
}

int TDataSetGridModel::rowCount(const QModelIndex& parent) const
{
    // Qt counts rows in int, so larger counts are clamped to the int maximum.
    return parent.isValid() ? 0 : static_cast<int>(std::min<qint64>(count_, std::numeric_limits<int>::max()));
}

int TDataSetGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip shows the same text as the cell, so text cut off by the column can be read
        // in full.
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columns_[index.column()].Alignment);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // The styler sees only rows that can be read; roles it leaves unset return the RowStyle
        // defaults.
        if (!styler_ || !Fetch(index.row()))
            return {};
        RowStyle style;
        styler_(Row(*this, index.row()), style);
        return role == Qt::BackgroundRole ? style.Background : role == Qt::ForegroundRole ? style.Foreground : style.Font;
    }
    default:
        return {};
    }
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = columns_[section];
    switch (role) {
    case Qt::DisplayRole:
        return column.Caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.TitleAlignment);
    // UserRole gives the column's field name.
    case Qt::UserRole:
        return column.FieldName;
    default:
        return {};
    }
}

qint64 TDataSetGridModel::Row::RecNo() const { return model_.RecordOfRow(row_); }

QVariant TDataSetGridModel::Row::Value(const QString& fieldName) const
{
    // Fields outside readFields_ give an empty value, so a styler or computed column must name its
    // fields in Reads or ReadAlso.
    return ValueOf(model_.dataSet_.FindField(fieldName));
}

QString TDataSetGridModel::Row::Text(const QString& fieldName) const
{
    const ads::TAdsField* field = model_.dataSet_.FindField(fieldName);
    return IsRead(field) ? model_.FieldText(row_, field->Index()) : QString();
}

bool TDataSetGridModel::Row::IsRead(const ads::TAdsField* field) const
{
    // Linear search; readFields_ holds each index once.
    return field && std::find(model_.readFields_.begin(), model_.readFields_.end(), field->Index()) != model_.readFields_.end();
}

QVariant TDataSetGridModel::Row::ValueOf(const ads::TAdsField* field) const
{
    return IsRead(field) ? model_.FieldValue(row_, field->Index()) : QVariant();
}
