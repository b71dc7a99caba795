// The calculated fields of the data module's shared tables. Each handler runs for a row when one of
// its calculated fields is first read.
#include "data/DataModule.h"
#include "data/TransactionTexts.h"

#include "comm/TransactionTypes.h"
#include "texts/LangStrings.h"

namespace {

// A calculated text is cut to its field's width, as the grids show it.
void SetCalculated(ads::TAdsDataSet& table, const char* name, const QString& text)
{
    // Size is the field's width in characters, so a longer text keeps only its first Size
    // characters.
    ads::TAdsField& field = table.FieldByName(name);
    field.SetString(text.left(field.Size()));
}

// Maps RDR_TYPE to a model name; 5, 12 and any value not listed give an empty TYPE_STR.
QString ReaderModelText(int readerType)
{
    switch (readerType) {
    case 1:
        return "46TQ+";
    case 2:
        return "LM350";
    case 3:
        return "QV-LPX";
    case 4:
        return "QV-LPXE";
    case 6:
        return "Tovel8";
    case 7:
        return "Tovel9";
    case 8:
        return "LM-VG";
    case 9:
        return "LM-QTS";
    case 10:
        return "PT-IOX";
    case 11:
        return "QV-TWL";
    case 13:
        return "TovelX";
    case 14:
        return "TovelX-R";
    default:
        return {};
    }
}

constexpr int kRemoteText = 284; // "Remote / "


} // namespace

// The three transaction handlers differ only in liveView, true for AdsTransView alone.
void TDM::ApllTransCalcFields(ads::TAdsDataSet& table)
{
    TransactionCalcFields(table, false);
}

void TDM::AdsTblTransArcCalcFields(ads::TAdsDataSet& table)
{
    TransactionCalcFields(table, false);
}

void TDM::AdsTransViewCalcFields(ads::TAdsDataSet& table)
{
    TransactionCalcFields(table, true);
}

// Copies the raw fields into plain values; the text functions below work on these values alone.
TransactionRowValues TransactionRowOf(ads::TAdsDataSet& table)
{
    TransactionRowValues row;
    row.Hour = int(table.FieldByName("HOUR").AsInteger());
    row.Minute = int(table.FieldByName("MINUTE").AsInteger());
    row.Type = int(table.FieldByName("TRANS_TYPE").AsInteger());
    row.LastName = table.FieldByName("LASTNAME").AsString();
    row.FirstName = table.FieldByName("FIRSTNAME").AsString();
    row.Group = table.FieldByName("USRGRP_ID").AsString();
    row.Reader = table.FieldByName("READER_ID").AsString();
    row.Location = table.FieldByName("LOCATION").AsString();
    return row;
}

void TDM::TransactionCalcFields(ads::TAdsDataSet& table, bool liveView)
{
    // TransactionTexts leaves UserAndGroup empty in the live view.
    const TransactionRowTexts texts = TransactionTexts(TransactionRowOf(table), liveView);
    SetCalculated(table, "TIME", texts.Time);
    // Empty texts are not written; USR_AGRP is written only outside the live view, on the tables
    // that define it.
    if (!liveView && !texts.UserAndGroup.isEmpty())
        SetCalculated(table, "USR_AGRP", texts.UserAndGroup);
    if (!texts.UserName.isEmpty())
        SetCalculated(table, "USERNAME", texts.UserName);
    SetCalculated(table, "RDR_LOC_STR", texts.ReaderAndLocation);
}

TransactionRowTexts TransactionTexts(const TransactionRowValues& row, bool liveView)
{
    TransactionRowTexts texts;
    texts.Time = TransactionTimeText(row.Hour, row.Minute);
    texts.UserName = TransactionUserName(row, liveView);
    if (!liveView)
        texts.UserAndGroup = TransactionUserAndGroup(row);
    texts.ReaderAndLocation = TransactionReaderAndLocation(row);
    return texts;
}

QString TransactionTimeText(int hour, int minute)
{
    // Values outside 0..99 fall back to asprintf, so hour -1 and minute 5 give "-1:05".
    if (hour < 0 || hour > 99 || minute < 0 || minute > 99)
        return QString::asprintf("%02d:%02d", hour, minute);
    // Two zero-filled digits each: hour 9 and minute 5 give "09:05".
    const QChar text[] { QChar('0' + hour / 10), QChar('0' + hour % 10), QChar(':'), QChar('0' + minute / 10),
        QChar('0' + minute % 10) };
    return QString(text, 5);
}

QString TransactionUserName(const TransactionRowValues& row, bool liveView)
{
    // A row without names shows no user name in any view, also when it names a group.
    if (!eventlog::TypeShowsCardHolder(row.Type) || (row.FirstName.isEmpty() && row.LastName.isEmpty()))
        return {};
    // A visitor shows only the last name and a blank, in every view.
    if (row.LastName == "Visitor")
        return row.LastName + " ";
    // The live view adds the group, as "First Last - Group".
    if (liveView)
        return QString("%1 %2 - %3").arg(row.FirstName, row.LastName, row.Group);
    return QString("%1 %2").arg(row.FirstName, row.LastName);
}

QString TransactionUserAndGroup(const TransactionRowValues& row)
{
    // Visitor rows and types without a card holder give no text; empty names are not checked here,
    // so a row with only a group gives "  - Group".
    if (!eventlog::TypeShowsCardHolder(row.Type) || row.LastName == "Visitor")
        return {};
    return QString("%1 %2 - %3").arg(row.FirstName, row.LastName, row.Group);
}

QString TransactionReaderAndLocation(const TransactionRowValues& row)
{
    const QString reader = row.Reader.trimmed();
    const QString location = row.Location.trimmed();
    // Reader R1 at location Main gives "R1->" + text 284 + "Main" for a remote type and "R1/ Main"
    // otherwise.
    if (eventlog::TypeIsRemote(row.Type))
        return QString("%1->%2%3").arg(reader, LoadLangString(kRemoteText), location);
    return QString("%1/ %2").arg(reader, location);
}

void TDM::ApllReadersCalcFields(ads::TAdsDataSet& table)
{
    // The one character 0xD6 of the ANSI code page: a tick in the symbol font the grid may use.
    SetCalculated(
        table, "LOGIN_YN", table.FieldByName("PC_LOGIN").AsBool() ? QString(QChar(0xD6)) : QString());
    SetCalculated(table, "TYPE_STR", ReaderModelText(int(table.FieldByName("RDR_TYPE").AsInteger())));
    // SW_REV counts hundredths: 215 shows as "2.15".
    SetCalculated(table, "RDR_VER", QString::asprintf("%.2f", table.FieldByName("SW_REV").AsFloat() / 100.0));
}

void TDM::AplCrdUsrCalcFields(ads::TAdsDataSet& table)
{
    // USER_5, two blanks, then USER_4, all cut to LAST_IO's 22 characters.
    SetCalculated(table, "LAST_IO",
        table.FieldByName("USER_5").AsString() + "  " + table.FieldByName("USER_4").AsString());
}
