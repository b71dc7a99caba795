/*
 * Turns the filter dialog's choices into one filter expression and a caption for the page. Each
 * chosen part adds one parenthesised test on a transaction column, and the tests are joined with
 * AND. Each part also appends its language string to the caption. When every choice is at its
 * default, no expression is made and the result is marked unfiltered. An expression longer than
 * MaxTransactionFilterLength is dropped and marked tooLong, with the same caption as the
 * unfiltered case. The helpers pad numbers and dates into the fixed-width text that the conditions
 * compare against.
 */
#include "eventlog/TransactionFilterText.h"

#include "texts/LangStrings.h"

#include "platform/ads/FilterCompiler.h"

#include <QStringList>

namespace eventlog {

namespace {

QString TwoDigits(int value)
{
    // Right-aligns the value in two characters padded with a space, so 7 gives " 7" and 12 gives
    // "12".
    return QString("%1").arg(value, 2, 10, QChar(' '));
}

QString HourMinute(const QString& text)
{
    // Reads the two digits before the separator and everything after the third character, so
    // "07:05" gives 7 and 5, and the result is " 7 5".
    return TwoDigits(text.left(2).toInt()) + TwoDigits(text.mid(3).toInt());
}

QString DateKey(const QDate& date)
{
    // Eight digits: the year, then the month, then the day, each padded with zeros.
    return QString("%1%2%3")
        .arg(date.year(), 4, 10, QChar('0'))
        .arg(date.month(), 2, 10, QChar('0'))
        .arg(date.day(), 2, 10, QChar('0'));
}

// The time window; the "hh:mm" texts compare as times.
QString TimeCondition(const QString& fromText, const QString& thruText)
{
    // Both bounds are padded here, but the branch below compares the raw "hh:mm" texts. Because
    // those texts are zero-padded, string order matches time order: "08:00" to "17:30" takes the
    // AND form, and "22:00" to "06:00" takes the OR form.
    const QString start = HourMinute(fromText), end = HourMinute(thruText);
    if (thruText > fromText)
        return QString("((STR(HOUR)+STR(MINUTE) >='%1') AND (STR(HOUR)+STR(MINUTE) <='%2'))").arg(start, end);
    // Equal bounds test a single minute.
    if (thruText == fromText)
        return QString("(STR(HOUR)+STR(MINUTE) =='%1')").arg(start);
    // A window that runs past midnight.
    return QString("((STR(HOUR)+STR(MINUTE) >='%1') OR (STR(HOUR)+STR(MINUTE) <='%2'))").arg(start, end);
}

} // namespace

TransactionFilterText BuildTransactionFilterText(const TransactionFilterChoices& c)
{
    TransactionFilterText out;
    const QString filterBy = LoadLangString(3);
    // The dates and the time range count as choices too; the table is unfiltered only when none of
    // these is set.
    if (!c.byCategory && !c.singleReader && !c.singleCard && !c.singleUser && !c.from.isValid() && !c.thru.isValid()
        && !c.timeRange) {
        out.unfiltered = true;
        out.description = filterBy + " " + "-" + LoadLangString(4);
        return out;
    }

    QStringList conditions;
    QString description = filterBy + " ";
    // With all three categories ticked the condition would match every row, so it is left out and
    // no caption part is added.
    if (c.byCategory && !(c.validUse && c.violations && c.system)) {
        QStringList ticked;
        if (c.validUse)
            ticked << "(STR(TRANS_CAT)='0')";
        if (c.violations)
            ticked << "(STR(TRANS_CAT)='1')";
        if (c.system)
            ticked << "(STR(TRANS_CAT)='2')";
        conditions << "(" + ticked.join(" OR ") + ")";
        description += LoadLangString(497);
    }
    if (c.singleReader) {
        const QString name = c.readerName.trimmed();
        // The trimmed name is padded back to 20 characters inside the expression by Padr. It is
        // written as a filter literal so it stays a value.
        conditions << "(READER_ID=Padr(" + ads::FilterLiteral(name) + ",20,' '))";
        description += LoadLangString(498) + name + " ";
    }
    // A card number of 0 or less adds nothing even with Single Card on. The number is
    // right-aligned in six characters, so 1234 gives "  1234".
    if (c.singleCard && c.cardNumber > 0) {
        conditions << QString("(STR(USER_ID)='%1')").arg(c.cardNumber, 6, 10, QChar(' '));
        description += LoadLangString(4088) + QString::number(c.cardNumber) + " ";
    }
    if (c.singleUser && c.userShown) {
        // Both names are padded with spaces on the right to 20 characters, so a 5-letter name is
        // compared with 15 trailing spaces. The condition is added only once a card holder has
        // been chosen.
        conditions << "((LASTNAME=" + ads::FilterLiteral(c.lastName.leftJustified(20)) + ") AND (FIRSTNAME= "
                + ads::FilterLiteral(c.firstName.leftJustified(20)) + "))";
        description += LoadLangString(499) + c.firstName + " " + c.lastName + " ";
    }
    if (c.from.isValid()) {
        conditions << "(DTOS(TRANSDATE) >= '" + DateKey(c.from) + "')";
        description += LoadLangString(500);
    }
    if (c.thru.isValid()) {
        conditions << "(DTOS(TRANSDATE) <= '" + DateKey(c.thru) + "')";
        description += LoadLangString(501);
    }
    if (c.timeRange) {
        conditions << TimeCondition(c.fromTime, c.thruTime);
        description += LoadLangString(502);
    }

    const QString expression = conditions.join(" AND ");
    // Only the joined expression is measured: a 500-character expression is dropped and leaves
    // out.expression empty.
    if (expression.size() > MaxTransactionFilterLength) {
        out.tooLong = true;
        out.description = filterBy + " -" + LoadLangString(4);
        return out;
    }
    out.expression = expression;
    out.description = description;
    return out;
}

} // namespace eventlog
