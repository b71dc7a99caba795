#pragma once
// A navigational table: one table of the database opened by its file-style name, walked in the
// order of a named index, searched by key, limited by a range and a filter, and edited row by row.
//
//     TAdsTable groups(connection, "OPGRPPRIV.DBF");
//     groups.Open();
//     for (groups.First(); !groups.Eof(); groups.Next())
//         if (groups.FieldByName("OP_GRP").AsString() == "Card Issuer") { ... }
//
// A table that does not exist is created from its dictionary definition when opened. An exclusive
// open fails while another connection or process has the table open, and keeps others out.
#include "platform/ads/DataSet.h"
#include "platform/ads/Schema.h"
#include "platform/ads/TableLocks.h"

namespace ads {

class TAdsTable : public TAdsDataSet {
public:
    explicit TAdsTable(TAdsConnection& connection, const QString& tableName = {});
    ~TAdsTable() override;

    void SetTableName(const QString& tableName);
    QString TableName() const { return tableName_; }
    void SetExclusive(bool exclusive);
    bool Exclusive() const { return exclusive_; }
    // Whether the table exists (it is not created by asking).
    bool Exists();

    // The index that orders the table; "" or "ADS_DEFAULT" for record-number order. Changing it on
    // an open table keeps the current row and cancels the range.
    void SetIndexName(const QString& indexName);
    QString IndexName() const { return indexName_; }
    QStringList IndexNames();
    // The key fields of the current index.
    QStringList IndexFields() const;

    // Makes the first row whose leading key fields equal keys current; false (and no move) when
    // none does. Text keys compare case-blind and ignore trailing blanks; numbers may be given as text.
    bool FindKey(const QVariantList& keys);
    // Makes the first row whose key is at or after keys current.
    bool FindNearest(const QVariantList& keys);
    // Limits the view to keys from start to end (each a leading part of the current index's key).
    void SetRange(const QVariantList& start, const QVariantList& end);
    void CancelRange();

    // Removes the rows marked deleted / every row. Both need the table to itself: they raise
    // TableLocked while another connection or process has it open.
    void Pack();
    void EmptyTable();

    const TAdsTableStructure& Structure() const { return structure_; }

protected:
    void DoOpen(QString& sqlTable, QList<TAdsFieldDef>& fields) override;
    void DoClose() override;

private:
    void ApplyIndex();
    std::pair<QString, QVariantList> KeyCondition(const QVariantList& keys, const char* op) const;
    void CheckClosed(const char* what) const;

    QString tableName_;
    QString indexName_;
    bool exclusive_ = false;
    TAdsTableStructure structure_;
    std::vector<int> keyFields_;
    bool locked_ = false;
    TAdsLockMode lockMode_ = TAdsLockMode::Shared;
};

} // namespace ads
