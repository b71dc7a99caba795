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
    // Appends the row; raises when the server refuses it.
    virtual void Append(const TransactionFeedRow& row) = 0;
    // The feed is taken as down (its connection is dropped).
    virtual void MarkDown() = 0;
};
