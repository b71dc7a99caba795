#pragma once
// The navigational cursor shared by tables and query results: current row, moves, typed field
// access, filters, calculated fields, editing and events.
//
// A cursor reads the rows it shows in windows, in the order of its current index, seeking from the
// key of the row it is on: walking any number of rows keeps one window in memory, and each window
// costs one index seek. Rows written through the same connection are seen at once; rows written by
// other connections at the next window or after Refresh.
#include "platform/ads/Connection.h"
#include "platform/ads/Field.h"
#include "platform/ads/RowWindow.h"
#include "platform/ads/ViewBlock.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace ads {

class TAdsConnection;

enum class TAdsDataSetState { Inactive, Browse, Edit, Insert };

struct TAdsLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TAdsDataSet {
public:
    using Event = std::function<void(TAdsDataSet&)>;

    explicit TAdsDataSet(TAdsConnection& connection);
    virtual ~TAdsDataSet();
    TAdsDataSet(const TAdsDataSet&) = delete;
    TAdsDataSet& operator=(const TAdsDataSet&) = delete;

    TAdsConnection& Connection() const { return connection_; }

    void Open();
    void Close();
    bool Active() const { return state_ != TAdsDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TAdsDataSetState State() const { return state_; }

    // Moves. Eof is true after Next past the last row and after Last; Bof after First and after
    // Prior before the first row. Both are true on an empty view.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty();

    // The record number of the current row (0 on an empty view); stable for the row's life.
    qint64 RecNo() const;
    // Makes the row with this record number current; false when there is none (or it is deleted
    // and show-deleted is off).
    bool GotoRecord(qint64 recNo);
    // Rows in view: the range, hidden deleted rows and, when RespectFilterWhenCounting is on (the
    // default), the filter are honoured.
    qint64 RecordCount();
    void SetRespectFilterWhenCounting(bool respect) { respectFilterWhenCounting_ = respect; }
    bool RespectFilterWhenCounting() const { return respectFilterWhenCounting_; }
    // Reads the rows again, staying on the current row (or the next one when it is gone).
    void Refresh();
    // Makes the first row in view order whose fields (names joined by ";") equal values current.
    bool Locate(const QString& fieldNames, const QVariantList& values, TAdsLocateOptions options = {});

    // Fields: the table's, then the calculated ones.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TAdsField& Fields(int index) { return *fields_.at(index); }
    TAdsField& FieldByName(const QString& name);
    TAdsField* FindField(const QString& name);
    // Adds a calculated field (before Open); OnCalcFields fills it for each row that is read.
    void AddCalculatedField(const QString& name, TAdsFieldType type = TAdsFieldType::Char, int size = 0);
    // With automatic calculation off, OnCalcFields runs only for rows that are read, never for a row
    // being appended or edited (bulk stores switch it off for their duration).
    void SetAutoCalcFields(bool on) { autoCalcFields_ = on; }
    bool AutoCalcFields() const { return autoCalcFields_; }

    // Filter in the xBase expression syntax: "UPPER(LOCATION)=UPPER(Padr(?,30,' '))" with values as
    // parameters ("?" in order, or ":name" with QVariantMap-free positional values in order).
    void SetFilter(const QString& expression, const QVariantList& params = {});
    QString Filter() const { return filterText_; }
    const QVariantList& FilterParams() const { return filterArgs_; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }
    void SetFilterCaseInsensitive(bool caseInsensitive);

    // Editing. Edit takes the record's lock (TableLocks.h) and reads the row afresh; Post, Cancel and
    // Close give the lock back. Edit of a record that another connection is editing raises
    // EAdsDatabaseError (RecordLocked) and leaves the cursor browsing.
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    // Marks the current row deleted. With show-deleted off the cursor moves to the next row (the
    // prior one at the end); with it on, the row stays current, shown as Deleted().
    void Delete();
    bool Deleted() const;
    bool Modified() const;
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }

    // Bound views: OnDataChange is not called while controls are disabled.
    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    Event BeforeScroll, AfterScroll;
    Event BeforeInsert, AfterInsert;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeDelete, AfterDelete;
    Event BeforeCancel, AfterCancel;
    Event OnCalcFields;
    Event OnDataChange;

    // The SQL table the cursor reads (empty when closed).
    const QString& SqlTableName() const { return sqlTable_; }

    // Displays of the view. ReadViewBlock reads count rows from view position first (0 is the first
    // row in view order) into block, with the record number and the fields given, without moving the
    // cursor; viewCount is the view's RecordCount. Fewer rows come back at the end of the view.
    void ReadViewBlock(TAdsViewBlock& block, qint64 first, int count, const std::vector<int>& fieldIndexes, qint64 viewCount);
    // The view position of the row with this record number; -1 when the row is not in the view.
    qint64 ViewPosition(qint64 recNo);
    // Moves whenever the view's filter, range or order changes, it is opened, closed or refreshed;
    // writes through the connection move TAdsConnection::WriteGeneration instead.
    quint64 ViewGeneration() const { return viewGeneration_; }
    // Further listeners to what OnDataChange reports, and to the cursor's close.
    int AddDataChangeListener(Event listener);
    void RemoveDataChangeListener(int id);

protected:
    // Subclasses resolve their source on open and release it on close.
    virtual void DoOpen(QString& sqlTable, QList<TAdsFieldDef>& fields) = 0;
    virtual void DoClose() { }
    // Key order of the view: field indexes; empty for record-number order.
    void SetOrder(const std::vector<int>& keyColumns);
    const std::vector<int>& Order() const { return keyColumns_; }
    // Reads the fields' columns from now on (the cursor reads only the columns it was asked for).
    void MarkRead(int fieldIndex);
    // An extra condition on the view (a range) with its parameters.
    void SetRangeCondition(const QString& sql, const QVariantList& params);
    // Positions on the first row that meets condition, in view order; false (and no move) if none.
    bool SeekFirst(const QString& condition, const QVariantList& params);
    const TAdsFieldDef& FieldDef(int index) const { return fields_.at(index)->Definition(); }
    void CheckActive() const;
    void CheckBrowseMode();

private:
    friend class TAdsField;
    // Window columns: the record number, the deleted mark, then the fields.
    static constexpr int kWindowFirstField = 2;
    enum class Direction { Forward, Backward };
    enum class Anchor { None, Strict, Inclusive };
    struct Conditions {
        QStringList sql;
        QVariantList params;
    };

    // Reading windows.
    Conditions ViewConditions(bool withFilter) const;
    QString SelectList(const std::vector<int>& columns) const;
    std::vector<int> Selection() const;
    std::vector<int> SelectionWithKeys() const;
    QString OrderBy(Direction direction) const;
    bool FetchWindow(Direction direction, Anchor anchor, int limit);
    void RunInto(RowWindow& into, const QString& sql, const QVariantList& params, int anchorRow, int anchorKeys,
        bool bindAnchorRecNo, int limit);
    bool ReadKeys(RowWindow& window, const std::vector<int>& rows);
    void ReadBoundaryKeys(RowWindow& window);
    bool LoadSingle(qint64 recNo, bool withView);
    void ReadViewFrom(RowWindow& into, const RowWindow& anchor, int anchorRow, Direction direction, bool inclusive,
        int limit, const std::vector<int>& selection);
    void ReadViewCounted(RowWindow& into, qint64 first, int count, qint64 viewCount, const std::vector<int>& selection);
    bool StaleWindow() const;
    void ReloadCurrent();
    int GrowWindow();
    bool StepForward();
    bool StepBackward();
    void MoveAfterDelete();
    void UnlockEditedRecord();
    QString Where(const QStringList& conditions) const;

    // Values of the current row for fields.
    // The current row's cell of a table field in browse state while the window holds it and no write
    // made the window stale (a walk's every read); null otherwise.
    const Cell* FreshCell(int fieldIndex) const
    {
        if (pos_ < 0 || state_ != TAdsDataSetState::Browse || windowGeneration_ != connection_.WriteGeneration())
            return nullptr;
        const Cell& cell = window_.At(pos_, kWindowFirstField + fieldIndex);
        return cell.type == kNotRead ? nullptr : &cell;
    }
    QString CellText(const Cell& cell) const { return window_.Text(cell); }
    // The current row's value of a table field in browse state; kNotRead when there is no current row.
    CellValue CurrentCell(int fieldIndex)
    {
        const Cell* cell = FreshCell(fieldIndex);
        return cell ? window_.View(*cell) : ReadCurrentCell(fieldIndex);
    }
    CellValue ReadCurrentCell(int fieldIndex);
    QVariant CurrentValue(int fieldIndex);
    QString CurrentText(int fieldIndex);
    void StoreValue(int fieldIndex, const QVariant& value);
    void EnsureCalculated();

    void Scrolled(bool moved);
    void Fire(const Event& event);
    void DataChanged();
    void NotifyListeners();
    void CompileFilter();
    void ResetPosition();

    TAdsConnection& connection_;
    TAdsDataSetState state_ = TAdsDataSetState::Inactive;
    QString sqlTable_;
    std::vector<std::unique_ptr<TAdsField>> fields_;
    QHash<QString, int> fieldIndex_; // upper-case names
    int dataFieldCount_ = 0;
    QList<TAdsFieldDef> calculatedDefs_;
    bool autoCalcFields_ = true;
    std::vector<int> keyColumns_;
    // Columns the windows read: the record number, the deleted mark, the key fields and every field
    // read so far. A field read for the first time is fetched for the current row and from then on.
    std::vector<char> fieldRead_;
    std::vector<int> selectedColumns_;

    // Position.
    RowWindow window_;
    RowWindow spare_;
    int pos_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    quint64 windowGeneration_ = 0;
    int nextWindowSize_ = 0;
    bool walkingForward_ = true;

    // View conditions.
    QString rangeSql_;
    QVariantList rangeParams_;
    QString filterText_;
    QVariantList filterArgs_;
    bool filtered_ = false;
    bool filterCaseInsensitive_ = false;
    QString filterSql_;
    QVariantList filterParams_;
    bool respectFilterWhenCounting_ = true;

    // Editing and calculated values.
    std::vector<QVariant> editValues_;
    std::vector<bool> editModified_;
    qint64 lockedRecNo_ = 0; // the record whose lock Edit took, 0 for none
    std::vector<QVariant> calcValues_;
    bool calcValid_ = false;
    bool calculating_ = false;
    bool readOnly_ = false;
    int controlsDisabled_ = 0;
    quint64 viewGeneration_ = 0;
    std::vector<std::pair<int, Event>> dataChangeListeners_;
    int nextListenerId_ = 0;
};

} // namespace ads
