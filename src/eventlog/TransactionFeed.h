#pragma once
// The MySQL copy of the transactions: one row per stored transaction while the feed is switched on.
#include <QDateTime>
#include <QString>

struct TransactionFeedRow {
    QString Location;
    QString ReaderId;
    QDateTime DateTime;
    int TransType = 0;
    QString StrTrans;
    int TransCat = 0;
    int UserId = 0;
    QString LastName;
    QString FirstName;
    QString UsrGrpId;
};

class TransactionFeed {
public:
    virtual ~TransactionFeed() = default;
    virtual bool Connected() const = 0;
    // Connects when it is not connected; false when the server cannot be reached (the feed stays down).
    virtual bool Connect() { return Connected(); }
    // Why the last connect failed.
    virtual QString LastError() const { return {}; }
    // Appends the row; raises when the server refuses it.
    virtual void Append(const TransactionFeedRow& row) = 0;
    // The feed is taken as down (its connection is dropped).
    virtual void MarkDown() = 0;
};
