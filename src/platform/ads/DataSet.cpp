/*
 * A cursor over one SQL table that reads its rows in bounded windows, ordered by the key columns
 * with the record number as the final tie-breaker. Moves step inside the current window or read
 * the next one with a keyset query anchored on the current row's keys and record number, fetching
 * only the columns read so far. The connection's write generation tells the cursor when its window
 * may be stale. Edits go to a buffer posted as one UPDATE or INSERT, with the edited record locked
 * meanwhile. Events fire around each step, and DataChanged reaches OnDataChange and the listeners.
 */
#include "platform/ads/DataSet.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/FilterCompiler.h"
#include "platform/ads/KeyLevels.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

#include <QSet>
#include <utility>

namespace ads {

namespace {

    // Each anchored read takes its size from GrowWindow, which doubles from here: 32, 64, 128 and
    // so on, capped at kLargestWindow, 4096.
    constexpr int kFirstWindow = 32;
    // Last reads the last row and a few before it: a grid showing the end reads its own rows, and a
    // walk back from there grows its windows as any walk does.
    constexpr int kLastWindow = 8;
    constexpr int kLargestWindow = 4096;
    // Window column c holds field c - 2: field 0 is in column 2, field 3 in column 5.
    constexpr int kRecNo = 0; // window columns: record number, deleted mark, then the fields
    constexpr int kDeletedMark = 1;
    constexpr int kFirstField = 2;

    [[noreturn]] void BadState(const QString& message) { throw EAdsDatabaseError(AdsErrorKind::BadState, message); }

} // namespace

TAdsDataSet::TAdsDataSet(TAdsConnection& connection)
    : connection_(connection)
{
}

// A cursor never opened was never registered; removing an absent pointer from the set does
// nothing.
TAdsDataSet::~TAdsDataSet() { connection_.Unregister(this); }

void TAdsDataSet::CheckActive() const
{
    if (!Active())
        BadState("The table or query is not open");
}

void TAdsDataSet::Open()
{
    if (Active())
        return;
    QString sqlTable;
    QList<TAdsFieldDef> defs;
    // The cursor's own state is assigned only after DoOpen returns, so a throw there leaves it
    // closed and unchanged.
    DoOpen(sqlTable, defs);
    sqlTable_ = sqlTable;
    fields_.clear();
    fieldIndex_.clear();
    for (const TAdsFieldDef& def : defs) {
        // Keys are upper-cased names, and insert replaces an existing key, so a calculated field
        // named like a data field takes over the lookup.
        fieldIndex_.insert(def.name.toUpper(), static_cast<int>(fields_.size()));
        fields_.push_back(std::make_unique<TAdsField>(*this, static_cast<int>(fields_.size()), def, false));
    }
    // Data fields take indices 0 to dataFieldCount_ - 1 and calculated fields follow. With 5 data
    // and 2 calculated fields, indices 5 and 6 map to calcValues_[0] and calcValues_[1].
    dataFieldCount_ = static_cast<int>(fields_.size());
    for (const TAdsFieldDef& def : calculatedDefs_) {
        fieldIndex_.insert(def.name.toUpper(), static_cast<int>(fields_.size()));
        fields_.push_back(std::make_unique<TAdsField>(*this, static_cast<int>(fields_.size()), def, true));
    }
    calcValues_.assign(calculatedDefs_.size(), QVariant());
    window_.Clear();
    fieldRead_.assign(dataFieldCount_, 0);
    // Every field starts unread and joins the selection only when first read, through MarkRead.
    selectedColumns_ = { kRecNo, kDeletedMark };
    window_.SetColumns(kFirstField + dataFieldCount_, selectedColumns_);
    state_ = TAdsDataSetState::Browse;
    // Registered before the first read, so the Close in the catch below can unregister it again.
    connection_.Register(this);
    try {
        CompileFilter();
        ResetPosition();
        // With no row in view, pos_ stays -1 and both Eof and Bof stay true. With rows, Bof stays
        // true on the first row, as after First.
        if (FetchWindow(Direction::Forward, Anchor::None, kFirstWindow)) {
            pos_ = 0;
            eof_ = false;
        }
    } catch (...) {
        Close();
        throw;
    }
    Scrolled(true);
}

void TAdsDataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is discarded, not posted, when the cursor closes.
    if (state_ != TAdsDataSetState::Browse)
        Cancel();
    state_ = TAdsDataSetState::Inactive;
    ResetPosition();
    window_ = RowWindow();
    spare_ = RowWindow();
    connection_.Unregister(this);
    DoClose();
    sqlTable_.clear();
    ++viewGeneration_;
    // Listeners are told directly, past any DisableControls and without OnDataChange, since no row
    // is left to show.
    NotifyListeners();
}

// Leaves no current row with both flags set; callers that find a row clear the flag for the end
// they moved away from.
void TAdsDataSet::ResetPosition()
{
    window_.Clear();
    pos_ = -1;
    eof_ = true;
    bof_ = true;
    nextWindowSize_ = kFirstWindow;
    calcValid_ = false;
}

// ---- Reading windows ------------------------------------------------------------------------------

TAdsDataSet::Conditions TAdsDataSet::ViewConditions(bool withFilter) const
{
    // Conditions and parameters are kept in the same order, deleted mark then range then filter.
    // Every statement built from them binds view.params first.
    Conditions conditions;
    if (!TAdsConnection::ShowDeleted())
        conditions.sql << QString("%1 = 0").arg(kDeletedColumn);
    if (!rangeSql_.isEmpty()) {
        conditions.sql << rangeSql_;
        conditions.params << rangeParams_;
    }
    // The filter applies only while Filtered is on; withFilter false lets RecordCount count past
    // it.
    if (withFilter && filtered_ && !filterSql_.isEmpty()) {
        conditions.sql << "(" + filterSql_ + ")";
        conditions.params << filterParams_;
    }
    return conditions;
}

namespace {

    // The SQL names of a cursor's columns (the record number, the deleted mark, the fields).
    QString ColumnList(const std::vector<int>& columns, const std::vector<std::unique_ptr<TAdsField>>& fields)
    {
        QStringList names;
        for (int column : columns) {
            if (column == kRecNo)
                names << kRecNoColumn;
            else if (column == kDeletedMark)
                names << kDeletedColumn;
            else
                names << QuoteIdentifier(fields[column - kFirstField]->FieldName());
        }
        return names.join(", ");
    }

} // namespace

QString TAdsDataSet::SelectList(const std::vector<int>& columns) const
{
    return "SELECT " + ColumnList(columns, fields_) + " FROM " + QuoteIdentifier(sqlTable_);
}

std::vector<int> TAdsDataSet::Selection() const
{
    // With deleted rows hidden every row read has the mark 0: it need not be read.
    std::vector<int> columns;
    columns.reserve(selectedColumns_.size());
    for (int column : selectedColumns_) {
        if (column != kDeletedMark || TAdsConnection::ShowDeleted())
            columns.push_back(column);
    }
    return columns;
}

std::vector<int> TAdsDataSet::SelectionWithKeys() const
{
    std::vector<int> columns = Selection();
    // Key fields already read are in the selection already; only unread keys are appended, so no
    // column appears twice.
    for (int key : keyColumns_) {
        if (!fieldRead_[key])
            columns.push_back(kFirstField + key);
    }
    return columns;
}

void TAdsDataSet::MarkRead(int fieldIndex)
{
    // Calculated or out-of-range indices and fields already read are ignored. A new column joins
    // the selection of every later window.
    if (fieldIndex < 0 || fieldIndex >= dataFieldCount_ || fieldRead_[fieldIndex])
        return;
    fieldRead_[fieldIndex] = 1;
    selectedColumns_.push_back(kFirstField + fieldIndex);
}

QString TAdsDataSet::Where(const QStringList& conditions) const
{
    return conditions.isEmpty() ? QString() : " WHERE " + conditions.join(" AND ");
}

QString TAdsDataSet::OrderBy(Direction direction) const
{
    const char* dir = direction == Direction::Forward ? "" : " DESC";
    // Example: keys NAME and CITY read backward give ORDER BY NAME DESC, CITY DESC, then the
    // record number DESC. With the record number last the order is total, so a key tuple plus a
    // record number names exactly one place in it.
    QStringList parts;
    for (int key : keyColumns_)
        parts << QuoteIdentifier(fields_[key]->FieldName()) + dir;
    parts << QString(kRecNoColumn) + dir;
    return " ORDER BY " + parts.join(", ");
}

// Binds in the order FetchWindow writes its "?" marks: the view's parameters, the first anchorKeys
// key values of anchorRow, its record number, then the LIMIT last. Anchor values always come from
// window_, even while rows go into the spare window.
void TAdsDataSet::RunInto(RowWindow& into, const QString& sql, const QVariantList& params, int anchorRow,
    int anchorKeys, bool bindAnchorRecNo, int limit)
{
    Statement statement(connection_, sql);
    BackendStatement& stmt = statement.Handle();
    int position = 1;
    for (const QVariant& param : params)
        statement.Bind(position++, param);
    for (int k = 0; k < anchorKeys; ++k)
        window_.Bind(stmt, position++, window_.At(anchorRow, kFirstField + keyColumns_[k]));
    if (bindAnchorRecNo)
        window_.Bind(stmt, position++, window_.At(anchorRow, kRecNo));
    stmt.BindInt(position, limit);
    while (statement.Step())
        into.Append(stmt);
}

// Windows read only the columns asked for; the key values that anchor the next window are read for
// the first and last row of each window, and for any other row when a window is anchored there.
bool TAdsDataSet::ReadKeys(RowWindow& window, const std::vector<int>& rows)
{
    std::vector<int> missing;
    for (int row : rows) {
        for (int key : keyColumns_) {
            // A row needs a read when any one of its key cells has not been read.
            if (window.At(row, kFirstField + key).type == kNotRead) {
                missing.push_back(row);
                break;
            }
        }
    }
    if (missing.empty())
        return true;
    QStringList columns { kRecNoColumn };
    for (int key : keyColumns_)
        columns << QuoteIdentifier(fields_[key]->FieldName());
    QStringList marks(static_cast<int>(missing.size()), "?");
    // The lookup by record number carries no view condition. A row hidden by the filter or marked
    // deleted still yields its keys; only a row no longer in the table does not.
    Statement statement(connection_, QString("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                         .arg(columns.join(", "), QuoteIdentifier(sqlTable_), kRecNoColumn, marks.join(", ")));
    for (size_t i = 0; i < missing.size(); ++i)
        statement.BindInt(static_cast<int>(i) + 1, window.At(missing[i], kRecNo).integer);
    size_t found = 0;
    while (statement.Step()) {
        const qint64 recNo = statement.Int(0);
        // A row listed twice, such as row 0 of a one-row window passed as both ends, is filled and
        // counted each time, so found still equals missing.size().
        for (int row : missing) {
            if (window.At(row, kRecNo).integer != recNo)
                continue;
            ++found;
            for (size_t k = 0; k < keyColumns_.size(); ++k)
                window.SetCell(row, kFirstField + keyColumns_[k], statement.Value(static_cast<int>(k) + 1));
        }
    }
    // False when some row has vanished; the rows that were found are filled all the same.
    return found == missing.size();
}

void TAdsDataSet::ReadBoundaryKeys(RowWindow& window)
{
    if (!keyColumns_.empty() && window.Rows() > 0)
        ReadKeys(window, { 0, window.Rows() - 1 });
}

bool TAdsDataSet::FetchWindow(Direction direction, Anchor anchor, int limit)
{
    // On false the current window, position and flags are untouched, and callers treat that as the
    // end in that direction.
    const Conditions view = ViewConditions(true);
    const bool backward = direction == Direction::Backward;
    // The spare window keeps its buffers from one window to the next.
    RowWindow& next = spare_;
    next.Clear();
    // A window read from an end of the view (First, Last) is a small one: its rows come with their
    // key values in the one query, with no second read for its boundary keys.
    const bool fromEnd = anchor == Anchor::None || pos_ < 0;
    const std::vector<int> selection = fromEnd ? SelectionWithKeys() : Selection();
    next.SetColumns(window_.Columns(), selection);
    next.Reserve(limit);
    QSet<qint64> skip;
    if (fromEnd) {
        RunInto(next, SelectList(selection) + Where(view.sql) + OrderBy(direction) + " LIMIT ?", view.params, -1, 0, false, limit);
    } else {
        int anchorRow = pos_;
        if (!keyColumns_.empty() && !ReadKeys(window_, { pos_ })) {
            // The current row is gone (another user removed it): anchor on the nearest row of the
            // window before it (after it, going backward) and pass over the rows already shown.
            const int step = backward ? 1 : -1;
            // Going forward the search walks back to earlier rows, and going backward to later
            // ones, so the anchor lies on the side already shown.
            for (anchorRow = pos_ + step; anchorRow >= 0 && anchorRow < window_.Rows(); anchorRow += step) {
                if (ReadKeys(window_, { anchorRow }))
                    break;
            }
            if (anchorRow < 0 || anchorRow >= window_.Rows())
                return false; // nothing left to continue from
            // Example: pos_ 10 is gone and row 8 is the nearest readable row going forward. The
            // record numbers of rows 9 and 10 are skipped, and the read asks for two rows more to
            // make up for them.
            for (int row = std::min(anchorRow, pos_); row <= std::max(anchorRow, pos_); ++row) {
                if (row != anchorRow)
                    skip.insert(window_.At(row, kRecNo).integer);
            }
            // The anchor row was already shown, so an Inclusive read becomes Strict here.
            anchor = Anchor::Strict;
        }
        // Rows with the anchor's key and a later record number, then rows with a later key (KeyLevels.h):
        // index seeks, however many rows share the anchor's key.
        const int wanted = limit + static_cast<int>(skip.size());
        QStringList keyNames;
        for (int key : keyColumns_)
            keyNames << QuoteIdentifier(fields_[key]->FieldName());
        const QString select = SelectList(selection);
        const QString order = OrderBy(direction) + " LIMIT ?";
        QStringList same = view.sql;
        for (const QString& name : keyNames)
            same << name + " = ?";
        // Inclusive only widens a forward read; backward reads always exclude the anchor.
        const char* recNoOp = backward ? "<" : (anchor == Anchor::Inclusive ? ">=" : ">");
        same << QString("%1 %2 ?").arg(kRecNoColumn, recNoOp);
        // The first query binds all key values and the record number. Each KeyLevels query binds
        // as many leading keys as its level names, no record number, and asks only for the rows
        // still missing.
        RunInto(next, select + Where(same) + order, view.params, anchorRow, static_cast<int>(keyNames.size()), true, wanted);
        for (const KeyLevel& level : KeyLevels(keyNames, !backward)) {
            if (next.Rows() >= wanted)
                break;
            RunInto(next, select + Where(view.sql + QStringList { level.condition }) + order, view.params, anchorRow,
                level.anchorKeys, false, wanted - next.Rows());
        }
        if (!skip.isEmpty())
            next.RemoveRows(skip, kRecNo);
    }
    if (next.Rows() == 0)
        return false;
    // Backward reads arrive in descending order. Reversing keeps every window in forward order,
    // and callers then put pos_ on its last row.
    if (backward)
        next.Reverse();
    // Only the boundary rows need their keys, because they anchor the next window in either
    // direction.
    ReadBoundaryKeys(next);
    // The replaced window becomes the spare, whose buffers the next read reuses.
    std::swap(window_, next);
    windowGeneration_ = connection_.WriteGeneration();
    return true;
}

// With withView false the row is read even when the filter, range or deleted mark now hides it;
// ReloadCurrent relies on that. The window becomes this one row, so the next step in either
// direction reads a new window.
bool TAdsDataSet::LoadSingle(qint64 recNo, bool withView)
{
    QStringList conditions;
    QVariantList params;
    if (withView) {
        const Conditions view = ViewConditions(true);
        conditions = view.sql;
        params = view.params;
    }
    conditions << QString("%1 = ?").arg(kRecNoColumn);
    params << recNo;
    // A single row comes with its key values, the anchor of the windows that follow it.
    const std::vector<int> columns = SelectionWithKeys();
    RowWindow next;
    next.SetColumns(window_.Columns(), columns);
    Statement statement(connection_, SelectList(columns) + Where(conditions));
    for (int i = 0; i < params.size(); ++i)
        statement.Bind(i + 1, params[i]);
    if (!statement.Step())
        return false;
    next.Append(statement.Handle());
    window_ = std::move(next);
    windowGeneration_ = connection_.WriteGeneration();
    pos_ = 0;
    eof_ = false;
    bof_ = false;
    nextWindowSize_ = kFirstWindow;
    return true;
}

// True after any write noted on the connection since this window was read, including writes made
// through other cursors.
bool TAdsDataSet::StaleWindow() const { return windowGeneration_ != connection_.WriteGeneration(); }

void TAdsDataSet::ReloadCurrent()
{
    if (pos_ < 0)
        return;
    // LoadSingle clears both flags, so they are put back; only the row's values were re-read.
    const bool eof = eof_, bof = bof_;
    if (LoadSingle(window_.At(pos_, kRecNo).integer, false)) {
        eof_ = eof;
        bof_ = bof;
    } else {
        // Stamping the generation stops every later read from retrying the lookup.
        windowGeneration_ = connection_.WriteGeneration(); // the row is gone; keep its last values
    }
    calcValid_ = false;
}

int TAdsDataSet::GrowWindow()
{
    // Returns the size to use now and doubles the next one, up to 4096.
    const int size = nextWindowSize_;
    nextWindowSize_ = std::min(nextWindowSize_ * 2, kLargestWindow);
    return size;
}

// ---- Moves ----------------------------------------------------------------------------------------

void TAdsDataSet::CheckBrowseMode()
{
    CheckActive();
    // Moves first post a pending edit or insert, and a Post that throws stops the move.
    if (state_ == TAdsDataSetState::Edit || state_ == TAdsDataSetState::Insert)
        Post();
}

bool TAdsDataSet::StepForward()
{
    if (pos_ < 0)
        return false;
    // A stale window is never stepped inside. The next row comes from a fresh read anchored on the
    // current row, so rows written since then appear in order.
    if (!StaleWindow() && pos_ + 1 < window_.Rows()) {
        ++pos_;
        return true;
    }
    // On false pos_ stays on the current row, and the caller sets Eof.
    if (FetchWindow(Direction::Forward, Anchor::Strict, GrowWindow())) {
        pos_ = 0;
        return true;
    }
    return false;
}

bool TAdsDataSet::StepBackward()
{
    if (pos_ < 0)
        return false;
    if (!StaleWindow() && pos_ > 0) {
        --pos_;
        return true;
    }
    if (FetchWindow(Direction::Backward, Anchor::Strict, GrowWindow())) {
        pos_ = window_.Rows() - 1;
        return true;
    }
    return false;
}

void TAdsDataSet::First()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    ResetPosition();
    if (FetchWindow(Direction::Forward, Anchor::None, kFirstWindow)) {
        pos_ = 0;
        eof_ = false;
    }
    Scrolled(true);
}

void TAdsDataSet::Last()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    ResetPosition();
    // Reads a small window of 8 ending at the last row. Eof stays true there, mirroring Bof after
    // First.
    if (FetchWindow(Direction::Backward, Anchor::None, kLastWindow)) {
        pos_ = window_.Rows() - 1;
        bof_ = false;
    }
    Scrolled(true);
}

void TAdsDataSet::Next()
{
    CheckBrowseMode();
    // An empty view does not fire BeforeScroll. At the last row Next fires it, sets Eof and keeps
    // the row, with no AfterScroll.
    if (eof_ && pos_ < 0)
        return;
    Fire(BeforeScroll);
    const bool moved = StepForward();
    if (moved)
        bof_ = false;
    eof_ = !moved;
    Scrolled(moved);
}

void TAdsDataSet::Prior()
{
    CheckBrowseMode();
    if (bof_ && pos_ < 0)
        return;
    Fire(BeforeScroll);
    const bool moved = StepBackward();
    if (moved)
        eof_ = false;
    bof_ = !moved;
    Scrolled(moved);
}

int TAdsDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    int moved = 0;
    // Example: MoveBy(5) with 3 rows ahead moves 3, sets Eof and returns 3. A negative distance
    // walks back the same way and returns a negative count.
    while (distance > 0 && StepForward()) {
        --distance;
        ++moved;
        bof_ = false;
        eof_ = false;
    }
    while (distance < 0 && StepBackward()) {
        ++distance;
        --moved;
        bof_ = false;
        eof_ = false;
    }
    if (distance > 0)
        eof_ = true;
    if (distance < 0)
        bof_ = true;
    Scrolled(moved != 0);
    return moved;
}

bool TAdsDataSet::IsEmpty()
{
    CheckActive();
    const Conditions view = ViewConditions(true);
    // This check applies the filter whenever Filtered is on, whereas RecordCount may leave it out.
    Statement statement(connection_, "SELECT 1 FROM " + QuoteIdentifier(sqlTable_) + Where(view.sql) + " LIMIT 1");
    for (int i = 0; i < view.params.size(); ++i)
        statement.Bind(i + 1, view.params[i]);
    return !statement.Step();
}

// 0 means the cursor is closed or has no current row.
qint64 TAdsDataSet::RecNo() const { return Active() && pos_ >= 0 ? window_.At(pos_, kRecNo).integer : 0; }

bool TAdsDataSet::GotoRecord(qint64 recNo)
{
    CheckBrowseMode();
    // The window is copied so a failed jump can restore it. BeforeScroll still fires even when no
    // AfterScroll follows.
    RowWindow previous = window_;
    const int previousPos = pos_;
    const bool eof = eof_, bof = bof_;
    Fire(BeforeScroll);
    // The record must be in view; a row hidden by range, filter or deleted mark is not found.
    if (!LoadSingle(recNo, true)) {
        window_ = std::move(previous);
        pos_ = previousPos;
        eof_ = eof;
        bof_ = bof;
        return false;
    }
    Scrolled(true);
    return true;
}

qint64 TAdsDataSet::RecordCount()
{
    CheckActive();
    // respectFilterWhenCounting_ decides whether the filter narrows the count; the range and the
    // deleted mark always do.
    const Conditions view = ViewConditions(respectFilterWhenCounting_);
    Statement statement(connection_, "SELECT count(*) FROM " + QuoteIdentifier(sqlTable_) + Where(view.sql));
    for (int i = 0; i < view.params.size(); ++i)
        statement.Bind(i + 1, view.params[i]);
    statement.Step();
    return statement.Int(0);
}

void TAdsDataSet::Refresh()
{
    CheckBrowseMode();
    // With a current row, the new window starts at it (Inclusive). If that row and everything
    // after it are gone, the window before it is read and Eof is set. If nothing is left, the
    // cursor has no row.
    if (pos_ < 0) {
        ResetPosition();
        if (FetchWindow(Direction::Forward, Anchor::None, kFirstWindow)) {
            pos_ = 0;
            eof_ = false;
        }
    } else if (FetchWindow(Direction::Forward, Anchor::Inclusive, kFirstWindow)) {
        pos_ = 0;
        eof_ = false;
    } else if (FetchWindow(Direction::Backward, Anchor::Strict, kFirstWindow)) {
        pos_ = window_.Rows() - 1;
        eof_ = true;
    } else {
        ResetPosition();
    }
    nextWindowSize_ = kFirstWindow;
    calcValid_ = false;
    ++viewGeneration_;
    // Goes through DataChanged, not Scrolled, so no AfterScroll fires.
    DataChanged();
}

bool TAdsDataSet::SeekFirst(const QString& condition, const QVariantList& params)
{
    CheckBrowseMode();
    Conditions view = ViewConditions(true);
    // The extra condition and its parameters follow the view's, matching the order in which they
    // are bound.
    view.sql << condition;
    view.params << params;
    const std::vector<int> columns = SelectionWithKeys();
    RowWindow found;
    found.SetColumns(window_.Columns(), columns);
    {
        Statement statement(connection_, SelectList(columns) + Where(view.sql) + OrderBy(Direction::Forward) + " LIMIT 1");
        for (int i = 0; i < view.params.size(); ++i)
            statement.Bind(i + 1, view.params[i]);
        // With no match nothing fires, and the window, position and flags stay as they were.
        if (!statement.Step())
            return false;
        found.Append(statement.Handle());
    }
    Fire(BeforeScroll);
    window_ = std::move(found);
    windowGeneration_ = connection_.WriteGeneration();
    pos_ = 0;
    eof_ = false;
    bof_ = false;
    nextWindowSize_ = kFirstWindow;
    Scrolled(true);
    return true;
}

bool TAdsDataSet::Locate(const QString& fieldNames, const QVariantList& values, TAdsLocateOptions options)
{
    CheckActive();
    // Names are separated by ';', such as "NAME;CITY" with two values; blanks around each name are
    // trimmed.
    const QStringList names = fieldNames.split(';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw EAdsDatabaseError(AdsErrorKind::BadValue, "Locate needs one value for each field");
    QStringList conditions;
    QVariantList params;
    for (int i = 0; i < names.size(); ++i) {
        const TAdsField& field = FieldByName(names[i].trimmed());
        if (field.Calculated())
            throw EAdsDatabaseError(AdsErrorKind::FieldNotFound, "Locate cannot search a calculated field");
        const QString column = QuoteIdentifier(field.FieldName());
        const QVariant value = NormalizeFieldValue(field.Definition(), values[i]);
        if (field.DataType() == TAdsFieldType::Char) {
            const char* collation = options.caseInsensitive ? kCaseBlindCollation : "BINARY";
            // Case and partial options apply to Char fields only. A partial "Smi" binds 3 and then
            // "Smi", comparing the first three characters. The length is taken from the normalized
            // value.
            if (options.partialKey)
                conditions << QString("substr(%1, 1, ?) = ? COLLATE %2").arg(column, collation);
            else
                conditions << QString("%1 = ? COLLATE %2").arg(column, collation);
            if (options.partialKey)
                params << value.toString().size();
        } else {
            conditions << column + " = ?";
        }
        params << value;
    }
    return SeekFirst(conditions.join(" AND "), params);
}

void TAdsDataSet::SetOrder(const std::vector<int>& keyColumns)
{
    // The window is not re-read here; only the current row is, with the keys of the new order.
    keyColumns_ = keyColumns;
    ++viewGeneration_;
    if (Active() && pos_ >= 0)
        ReloadCurrent(); // a window of the old order has no boundary keys of the new one
}

void TAdsDataSet::SetRangeCondition(const QString& sql, const QVariantList& params)
{
    // Takes effect at the next window read; nothing is re-read here.
    rangeSql_ = sql;
    rangeParams_ = params;
    ++viewGeneration_;
}

// ---- Fields ---------------------------------------------------------------------------------------

TAdsField* TAdsDataSet::FindField(const QString& name)
{
    // The exact name is tried first, so an already upper-case name is found without building a new
    // string.
    auto it = fieldIndex_.constFind(name);
    if (it == fieldIndex_.constEnd())
        it = fieldIndex_.constFind(name.trimmed().toUpper());
    return it == fieldIndex_.constEnd() ? nullptr : fields_[*it].get();
}

TAdsField& TAdsDataSet::FieldByName(const QString& name)
{
    TAdsField* field = FindField(name);
    if (!field)
        throw EAdsDatabaseError(AdsErrorKind::FieldNotFound,
            QString("Field %1 not found in %2").arg(name, sqlTable_.isEmpty() ? "a closed table" : sqlTable_));
    return *field;
}

void TAdsDataSet::AddCalculatedField(const QString& name, TAdsFieldType type, int size)
{
    // Calculated fields join the field list only when Open builds it.
    if (Active())
        BadState("Calculated fields are added before the table is opened");
    CheckFieldName(name);
    TAdsFieldDef def;
    def.name = name;
    def.type = type;
    def.width = size;
    calculatedDefs_ << def;
}

CellValue TAdsDataSet::ReadCurrentCell(int fieldIndex)
{
    static_assert(kFirstField == kWindowFirstField);
    CheckActive();
    if (pos_ < 0)
        return {};
    // Only a browse read re-reads a stale current row, and that reload keeps Eof and Bof.
    if (state_ == TAdsDataSetState::Browse && StaleWindow())
        ReloadCurrent();
    const CellValue value = window_.ValueAt(pos_, kFirstField + fieldIndex);
    if (value.type != kNotRead)
        return value;
    // On the first read of a field, it joins the selection and the current row is re-read with it.
    // That leaves a one-row window, so the next step reads a fresh window that includes the
    // column.
    MarkRead(fieldIndex);
    ReloadCurrent();
    return window_.ValueAt(pos_, kFirstField + fieldIndex);
}

QVariant TAdsDataSet::CurrentValue(int fieldIndex)
{
    CheckActive();
    // Indices at or past dataFieldCount_ are calculated fields, computed on demand for the current
    // row.
    if (fieldIndex >= dataFieldCount_) {
        EnsureCalculated();
        return calcValues_[fieldIndex - dataFieldCount_];
    }
    // While editing or inserting, data fields come from the edit buffer, not from the window.
    if (state_ != TAdsDataSetState::Browse)
        return editValues_[fieldIndex];
    return CurrentCell(fieldIndex).Value();
}

QString TAdsDataSet::CurrentText(int fieldIndex)
{
    CheckActive();
    if (fieldIndex < dataFieldCount_ && state_ == TAdsDataSetState::Browse) {
        return CurrentCell(fieldIndex).Text();
    }
    return CurrentValue(fieldIndex).toString();
}

void TAdsDataSet::StoreValue(int fieldIndex, const QVariant& value)
{
    CheckActive();
    // Calculated values can be stored in any state, which is how OnCalcFields sets them.
    if (fieldIndex >= dataFieldCount_) {
        calcValues_[fieldIndex - dataFieldCount_] = value;
        return;
    }
    if (state_ != TAdsDataSetState::Edit && state_ != TAdsDataSetState::Insert)
        BadState(QString("Table %1 is not in edit or insert mode").arg(sqlTable_));
    // The value is normalized to the field's definition, and the field is marked so Post includes
    // its column.
    editValues_[fieldIndex] = NormalizeFieldValue(FieldDef(fieldIndex), value);
    editModified_[fieldIndex] = true;
    calcValid_ = false;
}

void TAdsDataSet::EnsureCalculated()
{
    // calculating_ stops re-entry: a handler that reads a calculated field gets the values set so
    // far instead of a recursive recalculation.
    if (calcValid_ || calculating_)
        return;
    calculating_ = true;
    std::fill(calcValues_.begin(), calcValues_.end(), QVariant());
    const bool editing = state_ == TAdsDataSetState::Insert || state_ == TAdsDataSetState::Edit;
    try {
        // The handler runs only with a row to calculate for. In Edit or Insert it runs only when
        // autoCalcFields_ is on; otherwise the values stay empty.
        if ((pos_ >= 0 || state_ == TAdsDataSetState::Insert) && (autoCalcFields_ || !editing))
            Fire(OnCalcFields);
    } catch (...) {
        // After a throw calcValid_ stays false, so the next read runs the handler again.
        calculating_ = false;
        throw;
    }
    calculating_ = false;
    calcValid_ = true;
}

// ---- Filter ---------------------------------------------------------------------------------------

void TAdsDataSet::SetFilter(const QString& expression, const QVariantList& params)
{
    // The previous text and arguments are kept, so a filter that fails to compile leaves the old
    // one in force before the error propagates.
    const QString previousText = filterText_;
    const QVariantList previousArgs = filterArgs_;
    filterText_ = expression.trimmed();
    filterArgs_ = params;
    // On a closed cursor the filter is only stored, and Open compiles it.
    if (!Active())
        return;
    try {
        CompileFilter();
    } catch (...) {
        filterText_ = previousText;
        filterArgs_ = previousArgs;
        CompileFilter();
        throw;
    }
    // An unfiltered cursor keeps its position; the new filter takes effect once Filtered is turned
    // on.
    if (filtered_)
        First();
}

void TAdsDataSet::SetFiltered(bool filtered)
{
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    ++viewGeneration_;
    if (Active())
        First();
}

void TAdsDataSet::SetFilterCaseInsensitive(bool caseInsensitive)
{
    // There is no early return when the value is unchanged: an active cursor always recompiles
    // and, if filtered, goes back to First.
    filterCaseInsensitive_ = caseInsensitive;
    if (Active()) {
        CompileFilter();
        if (filtered_)
            First();
    }
}

void TAdsDataSet::CompileFilter()
{
    ++viewGeneration_;
    filterSql_.clear();
    filterParams_.clear();
    if (filterText_.isEmpty())
        return;
    // Calculated fields are not offered to the filter compiler; only stored columns reach the SQL.
    const auto lookup = [this](const QString& name) -> const TAdsFieldDef* {
        const TAdsField* field = FindField(name);
        return field && !field->Calculated() ? &field->Definition() : nullptr;
    };
    const TAdsCompiledFilter compiled = ads::CompileFilter(filterText_, filterArgs_, lookup, filterCaseInsensitive_);
    filterSql_ = compiled.sql;
    filterParams_ = compiled.params;
}

// ---- Editing --------------------------------------------------------------------------------------

void TAdsDataSet::Edit()
{
    CheckActive();
    if (state_ == TAdsDataSetState::Edit || state_ == TAdsDataSetState::Insert)
        return;
    if (readOnly_)
        BadState(QString("Table %1 is read-only").arg(sqlTable_));
    // Edit with no current row starts an insert instead.
    if (pos_ < 0)
        return Insert();
    Fire(BeforeEdit);
    if (StaleWindow())
        ReloadCurrent();
    // The whole row, whichever columns the window holds.
    QStringList columns;
    for (int i = 0; i < dataFieldCount_; ++i)
        columns << QuoteIdentifier(fields_[i]->FieldName());
    const qint64 recNo = window_.At(pos_, kRecNo).integer;
    // With the table open exclusive here, no other connection can edit the record.
    if (!connection_.Locks().HoldsExclusive(sqlTable_)) {
        // lockedRecNo_ is set only when a lock was taken, so Post and Cancel release exactly that
        // lock.
        connection_.Locks().LockRecord(sqlTable_, recNo);
        lockedRecNo_ = recNo;
    }
    try {
        // The buffer is filled from a fresh read of the row, not from the window, so edits start
        // from the values stored now.
        Statement row(connection_,
            QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns.join(", "), QuoteIdentifier(sqlTable_), kRecNoColumn));
        row.BindInt(1, recNo);
        if (!row.Step())
            BadState(QString("The current record of %1 was deleted by another user").arg(sqlTable_));
        editValues_.assign(dataFieldCount_, QVariant());
        for (int i = 0; i < dataFieldCount_; ++i)
            editValues_[i] = row.Value(i);
    } catch (...) {
        // A failed read releases the lock taken above and leaves the cursor in Browse.
        UnlockEditedRecord();
        throw;
    }
    editModified_.assign(dataFieldCount_, false);
    state_ = TAdsDataSetState::Edit;
    calcValid_ = false;
    Fire(AfterEdit);
    DataChanged();
}

void TAdsDataSet::Append() { Insert(); }

void TAdsDataSet::Insert()
{
    CheckBrowseMode();
    if (readOnly_)
        BadState(QString("Table %1 is read-only").arg(sqlTable_));
    Fire(BeforeInsert);
    // Every field starts empty and unmodified, so a Post with no changes inserts the table's
    // defaults.
    editValues_.assign(dataFieldCount_, QVariant());
    for (int i = 0; i < dataFieldCount_; ++i)
        editValues_[i] = EmptyFieldValue(FieldDef(i));
    editModified_.assign(dataFieldCount_, false);
    state_ = TAdsDataSetState::Insert;
    calcValid_ = false;
    Fire(AfterInsert);
    DataChanged();
}

void TAdsDataSet::Post()
{
    CheckActive();
    if (state_ != TAdsDataSetState::Edit && state_ != TAdsDataSetState::Insert)
        BadState(QString("Table %1 is not in edit or insert mode").arg(sqlTable_));
    Fire(BeforePost);
    QStringList columns;
    for (int i = 0; i < dataFieldCount_; ++i) {
        if (editModified_[i])
            columns << QuoteIdentifier(fields_[i]->FieldName());
    }
    // The changed fields' values, bound in field order from the first parameter on.
    const auto bindChanged = [this](Statement& statement) {
        int position = 1;
        for (int i = 0; i < dataFieldCount_; ++i) {
            if (editModified_[i])
                statement.Bind(position++, editValues_[i]);
        }
        return position;
    };
    const QString table = QuoteIdentifier(sqlTable_);
    // Example: with NAME and CITY changed, the SQL sets NAME = ?, CITY = ? where the record number
    // = ?. bindChanged binds positions 1 and 2 and returns 3 for the record number.
    if (state_ == TAdsDataSetState::Edit) {
        // An Edit with nothing changed writes nothing and simply returns to Browse.
        if (!columns.isEmpty()) {
            const qint64 recNo = window_.At(pos_, kRecNo).integer;
            Statement update(connection_,
                QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, columns.join(" = ?, "), kRecNoColumn));
            update.BindInt(bindChanged(update), recNo);
            update.Execute();
            // Every cell the window holds of a changed field takes the new value: a field read for
            // itself, and an index key read only to walk the index, which a later read would return.
            for (int i = 0; i < dataFieldCount_; ++i) {
                if (editModified_[i] && (fieldRead_[i] || window_.At(pos_, kFirstField + i).type != kNotRead))
                    window_.SetCell(pos_, kFirstField + i, editValues_[i]);
            }
            // This cursor's window now holds what it wrote; other cursors re-read theirs.
            windowGeneration_ = connection_.WriteGeneration();
        }
    } else {
        // The insert gives the new row back as a single-row read would, with its key values: the
        // anchor of the windows that follow it.
        const std::vector<int> selection = SelectionWithKeys();
        QString sql = columns.isEmpty()
            ? QString("INSERT INTO %1 DEFAULT VALUES").arg(table)
            : QString("INSERT INTO %1(%2) VALUES (%3)").arg(table, columns.join(", "), QStringList(columns.size(), "?").join(", "));
        // RETURNING brings back the new row's record number, the columns read so far and the
        // unread key columns.
        sql += " RETURNING " + ColumnList(selection, fields_);
        RowWindow next;
        next.SetColumns(window_.Columns(), selection);
        {
            Statement insert(connection_, sql);
            bindChanged(insert);
            // The returned row is taken before Execute is called; when no row comes back, the
            // error is raised after the statement has run.
            const bool added = insert.Step();
            if (added)
                next.Append(insert.Handle());
            insert.Execute();
            if (!added)
                BadState(QString("The new record of %1 was not added").arg(sqlTable_));
        }
        // The new row becomes the whole window and the current row, even when the filter or range
        // would hide it.
        window_ = std::move(next);
        windowGeneration_ = connection_.WriteGeneration();
        pos_ = 0;
        eof_ = false;
        bof_ = false;
        nextWindowSize_ = kFirstWindow;
    }
    // A throw before here leaves the cursor in Edit or Insert with its buffer and lock kept, so
    // the caller can correct the values and Post again, or Cancel.
    state_ = TAdsDataSetState::Browse;
    UnlockEditedRecord();
    editValues_.clear();
    editModified_.clear();
    calcValid_ = false;
    Fire(AfterPost);
    DataChanged();
}

void TAdsDataSet::Cancel()
{
    CheckActive();
    if (state_ == TAdsDataSetState::Browse)
        return;
    Fire(BeforeCancel);
    // Cancel writes nothing to the table.
    state_ = TAdsDataSetState::Browse;
    UnlockEditedRecord();
    editValues_.clear();
    editModified_.clear();
    calcValid_ = false;
    Fire(AfterCancel);
    DataChanged();
}

void TAdsDataSet::Delete()
{
    CheckActive();
    if (readOnly_)
        BadState(QString("Table %1 is read-only").arg(sqlTable_));
    // Deleting while inserting just discards the new row. While editing, the edit and its lock are
    // dropped before the delete takes its own lock.
    if (state_ == TAdsDataSetState::Insert)
        return Cancel();
    if (state_ == TAdsDataSetState::Edit)
        Cancel();
    if (pos_ < 0)
        BadState(QString("Table %1 has no current record to delete").arg(sqlTable_));
    Fire(BeforeDelete);
    const qint64 recNo = window_.At(pos_, kRecNo).integer;
    // A record that another connection is editing is not deleted under it.
    TableLocks& locks = connection_.Locks();
    const bool shared = !locks.HoldsExclusive(sqlTable_);
    if (shared)
        locks.LockRecord(sqlTable_, recNo);
    try {
        // The row is only marked deleted and stays in the table.
        connection_.Execute(
            QString("UPDATE %1 SET %2 = 1 WHERE %3 = ?").arg(QuoteIdentifier(sqlTable_), kDeletedColumn, kRecNoColumn),
            { recNo });
    } catch (...) {
        if (shared)
            locks.UnlockRecord(sqlTable_, recNo);
        throw;
    }
    if (shared)
        locks.UnlockRecord(sqlTable_, recNo);
    // With deleted rows shown, the row stays current with its mark set; otherwise the cursor moves
    // off it.
    if (TAdsConnection::ShowDeleted()) {
        window_.SetCell(pos_, kDeletedMark, qlonglong(1));
        windowGeneration_ = connection_.WriteGeneration();
        calcValid_ = false;
    } else {
        MoveAfterDelete();
    }
    Fire(AfterDelete);
    DataChanged();
}

void TAdsDataSet::UnlockEditedRecord()
{
    // exchange clears the field first, so a second call does nothing, and 0 means no lock is held.
    // After a disconnect the locks are gone with the connection, so none is released.
    const qint64 recNo = std::exchange(lockedRecNo_, 0);
    if (recNo != 0 && connection_.IsConnected())
        connection_.Locks().UnlockRecord(sqlTable_, recNo);
}

void TAdsDataSet::MoveAfterDelete()
{
    // The deleted row's key is still the anchor: the next row after it, else the one before.
    nextWindowSize_ = kFirstWindow;
    // The marked row still exists, so its keys are readable and it anchors the read, while the
    // view's deleted condition keeps it out of the result.
    if (FetchWindow(Direction::Forward, Anchor::Strict, kFirstWindow)) {
        pos_ = 0;
        eof_ = false;
        bof_ = false;
    } else if (FetchWindow(Direction::Backward, Anchor::Strict, kFirstWindow)) {
        // Nothing follows the deleted row, so the row before it becomes current, with Eof set as
        // at the end of the view.
        pos_ = window_.Rows() - 1;
        eof_ = true;
        bof_ = false;
    } else {
        ResetPosition();
    }
    calcValid_ = false;
    // AfterScroll is fired here directly; Delete's DataChanged follows after AfterDelete.
    Fire(AfterScroll);
}

bool TAdsDataSet::Deleted() const
{
    // Reported only in Browse; while editing or inserting it is always false.
    return Active() && pos_ >= 0 && state_ == TAdsDataSetState::Browse && window_.At(pos_, kDeletedMark).integer != 0;
}

bool TAdsDataSet::Modified() const
{
    return std::find(editModified_.begin(), editModified_.end(), true) != editModified_.end();
}

// ---- Events ---------------------------------------------------------------------------------------

void TAdsDataSet::EnableControls()
{
    // Nested disables count down. Only the outermost EnableControls reports the change, once, and
    // a call at zero does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        DataChanged();
}

void TAdsDataSet::Fire(const Event& event)
{
    if (event)
        event(*this);
}

void TAdsDataSet::Scrolled(bool moved)
{
    calcValid_ = false;
    // calcValid_ is cleared so calculated fields are recomputed for the row now current.
    // AfterScroll fires only when the position changed.
    if (moved)
        Fire(AfterScroll);
    DataChanged();
}

void TAdsDataSet::DataChanged()
{
    // While controls are disabled, neither OnDataChange nor the listeners hear of changes.
    if (controlsDisabled_ != 0)
        return;
    Fire(OnDataChange);
    if (!dataChangeListeners_.empty())
        NotifyListeners();
}

void TAdsDataSet::NotifyListeners()
{
    if (dataChangeListeners_.empty())
        return;
    // A listener may remove itself or another one.
    std::vector<int> ids;
    for (const auto& listener : dataChangeListeners_)
        ids.push_back(listener.first);
    // Ids are copied first and each is looked up again before its call, so a removed listener is
    // skipped. A listener added during the round is first called on the next one.
    for (int id : ids) {
        const auto it = std::find_if(dataChangeListeners_.begin(), dataChangeListeners_.end(),
            [id](const auto& listener) { return listener.first == id; });
        if (it != dataChangeListeners_.end()) {
            // The function is copied before the call, so a listener that removes itself does not
            // destroy the function it is running in.
            const Event listener = it->second;
            listener(*this);
        }
    }
}

int TAdsDataSet::AddDataChangeListener(Event listener)
{
    // Ids start at 1 and only grow, so a removed id is never given out again.
    dataChangeListeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void TAdsDataSet::RemoveDataChangeListener(int id)
{
    // An unknown id removes nothing.
    std::erase_if(dataChangeListeners_, [id](const auto& listener) { return listener.first == id; });
}

} // namespace ads
