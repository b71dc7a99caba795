// TfrmTransDb: one record to one QVTRANS row, the card holder of the row and his in/out state, the
// events the PC records itself, and the log lines of records that were not stored as sent.
#include "eventlog/TransDb.h"

#include "comm/TransactionTypes.h"
#include "data/DataModule.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/ProgramClock.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/Clock.h"

#include <QLocale>

using eventlog::RecordVerdict;

namespace {

// Turns a decoded panel record into one appended row of the live transaction table, filling date,
// time, type text, card, reader and location, and builds VideoEventLine piece by piece as the
// fields are set. StoreTransaction drives the append. While the row is still unposted, it calls
// FillTransactionUser, which copies the holder's names from the user table and, through
// UpdateUserInOut, writes the holder's in/out state and queues it in inOutChanges_. StorePcEvent
// appends a row for events raised on this PC, LogUnknownTransaction reports a packet with its
// bytes in hex, and FindTransReader positions the reader table on the row of a port.
constexpr int TextIn = 282;
constexpr int TextOut = 283;
constexpr int TextTransactionError = 280;
constexpr int TextRawPacket = 4202;

QString ShortDate(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

// Restores the live table's counting switch on every way out.
struct CountEveryRow {
    ads::TAdsTable& table;
    explicit CountEveryRow(ads::TAdsTable& t)
        : table(t)
    {
        table.SetRespectFilterWhenCounting(false);
    }
    // Sets the switch back to true whatever it was at construction, so a table that counted every
    // row before leaves counting only filtered rows.
    ~CountEveryRow() { table.SetRespectFilterWhenCounting(true); }
};

// The field and beep mask of an input message by panel kind (below 6, 6 and above).
struct InputMessage {
    const char* field;
    int maskLow;
    int maskHigh;
};
// Indexed by type minus UserDefinedMessage1, so message 1 reads INPUT1_TXT. Below kind 6, INPUT4
// has mask 0, and StoreTransaction then takes no configured text for it.
constexpr InputMessage InputMessages[] = {
    { "INPUT1_TXT", 64, 8 },
    { "INPUT2_TXT", 16, 4 },
    { "INPUT3_TXT", 4, 2 },
    { "INPUT4_TXT", 0, 1 },
};

} // namespace

// Returns the stamp's verdict. A refused type or date returns before Append, so no row is added
// and VideoEventLine is left untouched; any other verdict ends in Post.
RecordVerdict TfrmTransDb::StoreTransaction(
    const std::uint8_t* bytes, const QString& readerName, int panelKind, bool live, int node)
{
    ads::TAdsTable& trans = DM->ApllTrans;
    if (!trans.Active())
        trans.Open();
    // Held for the whole call, so the switch comes back on every return, including an exception
    // from Append or Post.
    CountEveryRow counting(trans);

    const eventlog::TransactionRecord record = eventlog::DecodeTransactionRecord(bytes);
    TProgramClockFields& clock = Clock();
    // The clock has not run yet: take the PC's date.
    if (clock.ClockYear > 2100 || clock.ClockYear < 1990) {
        // Only year, month and day are replaced; for example, ClockYear 0 takes the PC's year,
        // which StampRecord then receives with the month.
        const QDate today = vcl::Now().date();
        clock.ClockYear = static_cast<quint16>(today.year());
        clock.ClockMonth = static_cast<quint16>(today.month());
        clock.ClockDay = static_cast<quint16>(today.day());
    }
    const eventlog::RecordStamp stamp = eventlog::StampRecord(record, clock.ClockYear, clock.ClockMonth);
    if (stamp.verdict == RecordVerdict::RefusedType || stamp.verdict == RecordVerdict::RefusedDate)
        return stamp.verdict;
    const int type = record.type;
    // Built from the stamp rather than the clock, so the stored date is the record's own.
    const QDate date(stamp.year, stamp.month, stamp.day);
    VideoEventLine += ShortDate(date);

    trans.Append();
    trans.FieldByName("TRANSDATE").SetDate(date);
    trans.FieldByName("NODE_ID").SetInteger(node);
    trans.FieldByName("HOUR").SetInteger(stamp.hour);
    trans.FieldByName("MINUTE").SetInteger(stamp.minute);
    // Only a live record takes the program clock's second; records read out later store second 0.
    trans.FieldByName("SECOND").SetInteger(live ? clock.ClockSecond : 0);
    trans.FieldByName("TRANS_TYPE").SetInteger(type);
    VideoEventLine += QString::asprintf(" %02d:%02d - ", stamp.hour, stamp.minute);

    const int category = eventlog::CategoryOfType(type);
    QString text;
    if (type == eventlog::PowerReset) {
        text = LoadLangString(eventlog::TransactionTypeTextId(type));
        // The bits are tested from high to low and only the first set one is named: 0xC0 gives ",
        // Main". With none of the three set, no source is added.
        if (record.powerSource & 0x80)
            text += ", Main";
        else if (record.powerSource & 0x40)
            text += ", Regulated";
        else if (record.powerSource & 0x20)
            text += ", Periferal Current";
        VideoEventLine += text + " - ";
        if (live)
            beepPending_ = true;
    } else if (type >= eventlog::UserDefinedMessage1 && type <= eventlog::UserDefinedMessage4) {
        // Example: UserDefinedMessage1 + 2 picks INPUT3_TXT, with mask 4 below kind 6 and mask 2
        // from kind 6 up.
        const InputMessage& input = InputMessages[type - eventlog::UserDefinedMessage1];
        const bool highKind = panelKind >= 6;
        const int mask = highKind ? input.maskHigh : input.maskLow;
        ads::TAdsTable& configs = DM->AdsTrnRdrCfg;
        configs.Open();
        configs.SetIndexName("NODELOCCFG");
        // The key is node plus the connected location in upper case. No match leaves text empty,
        // so the type's language text is used below.
        if (configs.FindKey({ node, ConnectedLocation().toUpper() })) {
            // The row of this reader among the node's rows; else the row the walk stops on.
            while (!configs.Eof() && configs.FieldByName("READER_ID").AsString() != readerName.trimmed()
                && configs.FieldByName("NODE_ID").AsInteger() == node)
                configs.Next();
            // A panel below kind 6 whose mask is 0 (message 4) takes neither the configured text
            // nor a beep.
            if (!configs.Eof() && (mask != 0 || highKind)) {
                text = configs.FieldByName(input.field).AsString().trimmed();
                // The beep is asked for only when INPUT_CFG has the message's bit set.
                if (live && (configs.FieldByName("INPUT_CFG").AsInteger() & mask))
                    beepPending_ = true;
            }
        }
        configs.Close();
        // An empty field or "0" counts as not configured.
        if (text.isEmpty() || text == "0")
            text = LoadLangString(eventlog::TransactionTypeTextId(type));
    } else {
        text = LoadLangString(eventlog::TransactionTypeTextId(type));
        VideoEventLine += text + " - ";
        if (live && category == eventlog::Violation)
            beepPending_ = true;
    }
    trans.FieldByName("STR_TRANS").SetString(text);
    trans.FieldByName("TRANS_CAT").SetInteger(category);

    if (eventlog::TypeCarriesCard(type)) {
        VideoEventLine += QString::number(record.card) + " - ";
        trans.FieldByName("USER_ID").SetInteger(record.card);
        // A record of type InvalidFacilityCode still stores its card number but gets no names or
        // in/out update.
        if (type != eventlog::InvalidFacilityCode)
            FillTransactionUser(record.card, type);
    }

    const QString location = ConnectedLocation();
    QString reader = readerName;
    // Panel-wide types from kind 4 up name the panel instead of the reader: kind 4 gets the
    // QV-LPXE prefix, any higher kind QV-KELD. The serial is read from whatever row the readers
    // table is on, and is empty if that table is closed or at its end.
    if (eventlog::TypeNamesWholePanel(type) && panelKind >= 4) {
        const QString serial = DM->AdsTrnReaders.Active() && !DM->AdsTrnReaders.Eof()
            ? DM->AdsTrnReaders.FieldByName("PANEL_SN").AsString().trimmed()
            : QString();
        reader = (panelKind == 4 ? "QV-LPXE: " : "QV-KELD: ") + serial;
    }
    trans.FieldByName("READER_ID").SetString(reader);
    VideoEventLine += reader + "/" + location;
    trans.FieldByName("LOCATION").SetString(location);
    // The cloud copy follows the commit; until it succeeds the row is not in the cloud.
    if (shell_.MobileAccessEnabled())
        trans.FieldByName("INCLOUD").SetBool(false);
    trans.Post();
    return stamp.verdict;
}

// Looks up the holder of the card at the connected location and copies names and group into the
// unposted transaction row; a miss is remembered in MissingCardRing.
void TfrmTransDb::FillTransactionUser(int cardNumber, int type)
{
    // While the login job reads the readers out, a card already found missing is not looked up again.
    const bool loginRuns = Neighbours.Explorer && Neighbours.Explorer->ReaderJobRunning(ReaderJob::Login);
    // Outside the login job every card is looked up. Inside it, the scan stops at the first zero
    // slot, and slots after it are not compared.
    if (loginRuns) {
        for (quint32 missing : MissingCardRing) {
            if (missing == 0)
                break;
            if (missing == static_cast<quint32>(cardNumber))
                return;
        }
    }
    ads::TAdsTable& users = DM->ApllUsers;
    if (!users.Active())
        users.Open();
    users.SetIndexName("USRLOCCHK");
    // The USRLOCCHK key is card plus upper-case location. On success the user table stays on the
    // holder's row, which UpdateUserInOut then edits.
    if (!users.FindKey({ cardNumber, ConnectedLocation().toUpper() })) {
        // A miss is written at MissingCardNext and the index wraps: with N slots, slot N-1 is
        // followed by slot 0, overwriting the oldest entry.
        MissingCardRing[MissingCardNext] = static_cast<quint32>(cardNumber);
        MissingCardNext = (MissingCardNext + 1) % static_cast<int>(MissingCardRing.size());
        return;
    }
    ads::TAdsTable& trans = DM->ApllTrans;
    const QString first = users.FieldByName("FIRSTNAME").AsString().trimmed();
    const QString last = users.FieldByName("LASTNAME").AsString().trimmed();
    trans.FieldByName("FIRSTNAME").SetString(first);
    trans.FieldByName("LASTNAME").SetString(last);
    trans.FieldByName("USRGRP_ID").SetString(users.FieldByName("USRGRP_ID").AsString());
    UpdateUserInOut(cardNumber, type);
    VideoEventLine += last + ", " + first + " - ";
}

// Entries and exits map to the In or Out text and soft antipassback to no text; every other type
// returns without changing anything.
void TfrmTransDb::UpdateUserInOut(int cardNumber, int type)
{
    ads::TAdsTable& users = DM->ApllUsers;
    ads::TAdsTable& trans = DM->ApllTrans;
    QString inOut;
    switch (type) {
    case eventlog::ValidEntry:
    case eventlog::RemoteValidEntry:
        inOut = LoadLangString(TextIn);
        break;
    case eventlog::ValidExit:
    case eventlog::RemoteValidExit:
        inOut = LoadLangString(TextOut);
        break;
    case eventlog::AntipassbackSoft:
        break;
    default:
        return;
    }
    const bool softAntipassback = type == eventlog::AntipassbackSoft;
    // A holder already in that state is not rewritten and no change is queued. Soft antipassback
    // skips this check and always writes date and time.
    if (!softAntipassback && users.FieldByName("USER_6").AsString().trimmed() == inOut)
        return;
    // Date and time come from the unposted transaction row, so this must run after
    // StoreTransaction has set those fields.
    const QString date = ShortDate(trans.FieldByName("TRANSDATE").AsDate());
    const QString time = QString::asprintf("%02d:%02d:%02d", int(trans.FieldByName("HOUR").AsInteger()),
        int(trans.FieldByName("MINUTE").AsInteger()), int(trans.FieldByName("SECOND").AsInteger()));
    users.Edit();
    if (!softAntipassback)
        users.FieldByName("USER_6").SetString(inOut);
    users.FieldByName("USER_4").SetString(date);
    users.FieldByName("USER_5").SetString(time);
    users.Post();
    // Queued with the current location; for soft antipassback inOut is empty.
    inOutChanges_.push_back({ cardNumber, ConnectedLocation(), inOut, date, time });
}

// Stamps the row with the PC's clock rather than the program clock, and leaves SECOND unset.
void TfrmTransDb::StorePcEvent(const QString& readerName, int node, int type)
{
    // Does nothing once ended_ is set or when there is no data module.
    if (!DM || ended_)
        return;
    ads::TAdsTable& trans = DM->ApllTrans;
    try {
        if (!trans.Active())
            trans.Open();
        // Remembered so the grid can return to the row the operator was on.
        const qint64 before = trans.RecNo();
        const QDateTime now = vcl::Now();
        trans.Append();
        trans.FieldByName("NODE_ID").SetInteger(node);
        trans.FieldByName("HOUR").SetInteger(now.time().hour());
        trans.FieldByName("MINUTE").SetInteger(now.time().minute());
        trans.FieldByName("TRANSDATE").SetDate(now.date());
        trans.FieldByName("TRANS_TYPE").SetInteger(type);
        trans.FieldByName("STR_TRANS").SetString(LoadLangString(eventlog::TransactionTypeTextId(type)));
        trans.FieldByName("TRANS_CAT").SetInteger(eventlog::CategoryOfType(type));
        trans.FieldByName("READER_ID").SetString(readerName);
        trans.FieldByName("LOCATION").SetString(ConnectedLocation());
        trans.Post();
        // Counted here so the watch timer, which compares the table's count with KnownRecordCount,
        // does not take this workstation's own row for one from elsewhere.
        ++KnownRecordCount;
        WriteTransactionCaption();
        if (FollowNewest)
            trans.Last();
        else if (before > 0)
            trans.GotoRecord(before);
        if (Beep)
            Beep();
    } catch (const ads::EAdsDatabaseError&) {
        // Cancel drops the half-filled appended row before the warning is shown.
        if (trans.Active())
            trans.Cancel();
        shell_.AddWarning(LoadLangString(TextTransactionError) + " " + readerName, false);
    }
}

// Shows the warning, writes the message and the bytes in hex to the activity log, and sends both
// as one net message; a negative length is taken as zero bytes.
void TfrmTransDb::LogUnknownTransaction(const QString& readerName, const std::uint8_t* bytes, int length)
{
    const QString text = LoadLangString(TextTransactionError) + readerName;
    shell_.AddWarning(text, false);
    const QString raw = LoadLangString(TextRawPacket)
        + QString::fromStdString(eventlog::HexBytes(bytes, static_cast<std::size_t>(std::max(length, 0))));
    try {
        DM->LogActivity(text);
        DM->LogActivity(raw);
    } catch (const ads::EAdsDatabaseError&) {
        // The warning stands; the log is best effort.
    }
    shell_.AddNetMessage(text + " " + raw);
}

// FindKey lands on the first row of node and location. The walk returns false at the first row of
// another node or location, or at the end, and returns true on the first row whose COM_HANDEL
// equals port, leaving the table there.
bool TfrmTransDb::FindTransReader(int port, int node, const QString& location)
{
    ads::TAdsTable& readers = DM->AdsTrnReaders;
    readers.SetIndexName("RDRTRNDLOC");
    if (!readers.FindKey({ node, location.toUpper() }))
        return false;
    for (; !readers.Eof(); readers.Next()) {
        if (readers.FieldByName("NODE_ID").AsInteger() != node
            || readers.FieldByName("LOCATION")
                    .AsString()
                    .trimmed()
                    .compare(location.trimmed(), Qt::CaseInsensitive)
                != 0)
            return false;
        if (readers.FieldByName("COM_HANDEL").AsInteger() == port)
            return true;
    }
    return false;
}
