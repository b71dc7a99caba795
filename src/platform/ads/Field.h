#pragma once
// One field of a cursor's current row, reached by TAdsDataSet::FieldByName. Reads give the value in
// the asked-for type (Char text without trailing blanks); writes need the cursor in Edit or Insert
// state, except on calculated fields, which OnCalcFields fills.
#include "platform/ads/FieldDefs.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace ads {

class TAdsDataSet;

class TAdsField {
public:
    TAdsField(TAdsDataSet& dataSet, int index, const TAdsFieldDef& def, bool calculated);

    const QString& FieldName() const { return def_.name; }
    TAdsFieldType DataType() const { return def_.type; }
    const TAdsFieldDef& Definition() const { return def_; }
    // Width of Char and Numeric fields, the classic byte size of the others (see TAdsFieldDef::Size).
    int Size() const { return def_.Size(); }
    int Index() const { return index_; }
    bool Calculated() const { return calculated_; }

    QString AsString() const;
    qint64 AsInteger() const; // numbers are truncated
    double AsFloat() const;
    bool AsBool() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QByteArray AsBlob() const;
    QVariant Value() const;
    bool IsNull() const; // no value: an empty Char or Date, a Memo or Blob never written

    void SetString(const QString& value) { SetValue(value); }
    void SetInteger(qint64 value) { SetValue(qlonglong(value)); }
    void SetFloat(double value) { SetValue(value); }
    void SetBool(bool value) { SetValue(value); }
    void SetDate(const QDate& value) { SetValue(value); }
    void SetBlob(const QByteArray& value) { SetValue(value); }
    void SetValue(const QVariant& value);
    void Clear() { SetValue(QVariant()); }

private:
    TAdsDataSet& dataSet_;
    int index_;
    TAdsFieldDef def_;
    bool calculated_;
};

} // namespace ads
