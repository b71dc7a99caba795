#pragma once
// The transaction filter as text: the expression over the columns of QVTRANS (and its archives) that
// the filter dialog's choices make, and its description for the page caption. The expression is kept in
// the settings as "TransQuerryStr" and read back at the next start, so its form is fixed; every name in
// it is written as a filter literal and stays a value.
#include <QDate>
#include <QString>

namespace eventlog {

struct TransactionFilterChoices {
    // Category: off shows every category; on keeps the ticked ones.
    bool byCategory = false;
    bool validUse = true, violations = true, system = true;
    // Reader "Single" with the combo text.
    bool singleReader = false;
    QString readerName;
    // Single Card with its number (0 or less: no condition).
    bool singleCard = false;
    int cardNumber = 0;
    // Single User with the chosen card holder; shown is false while nobody was chosen.
    bool singleUser = false;
    bool userShown = false;
    QString lastName, firstName;
    // "Events On" dates; invalid for First Event / Last Event.
    QDate from, thru;
    // Time Range with the edits' "hh:mm" texts.
    bool timeRange = false;
    QString fromTime, thruTime;
};

struct TransactionFilterText {
    QString expression;
    QString description;
    // Every choice at its default: the table is shown unfiltered.
    bool unfiltered = false;
    // The expression grew past MaxTransactionFilterLength and was dropped.
    bool tooLong = false;
};

constexpr int MaxTransactionFilterLength = 499;

TransactionFilterText BuildTransactionFilterText(const TransactionFilterChoices& choices);

} // namespace eventlog
