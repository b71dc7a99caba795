/*
 * Formats a card status read into fixed-column text lines and runs the job dialog and main-window
 * progress bar around a range read. CardStatusLines walks the cards one by one. For each card it
 * takes the zone nibble and, when the card has access, the matching 2-byte limited-use entry, then
 * appends the holder's name when one is known. A read opens with OpenCardDisplayJob and
 * CardDisplayProgress::Start, calls Advance once per block, and ends with CloseCardDisplayJob.
 */
#include "config/CardStatusLines.h"

#include "comm/CardStatusBlock.h"
#include "services/CardHolderServices.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"

#include <QPlainTextEdit>

namespace {

constexpr int kLimitedUseText = 1220; // + the rule, 0-5
constexpr int kNo = 426;
constexpr int kCounter = 4;
constexpr int kHighestRule = 5;
constexpr int kCardStatusCaption = 417;
constexpr int kCardColumn = 388;
constexpr int kZoneColumn = 418; // 418-421: Zone, Limited Use, Value, User Name
constexpr int kRetryQuestion = 428;

} // namespace

QStringList CardStatusLines(const CardStatusRead& read, int lines, const QMap<int, QString>& names)
{
    QStringList out;
    out.reserve(lines);
    const int ruleChars = CardStatusRuleChars();
    for (int i = 0; i < lines; ++i) {
        const int card = read.FirstCard + i;
        // Cards past ZoneCount show zone 0 instead of reading beyond the zones received.
        const int zone = i < read.ZoneCount ? comm::StatusNibble(read.Zones, i) : 0;
        QString line = QString::asprintf("   %5d", card) + QString::asprintf("     %2d", zone);
        // entry is the card's index into LimitedUse. For example, with LimitedUseFirst 100, card
        // 103 reads bytes 6 and 7.
        const int entry = card - read.LimitedUseFirst;
        if (read.LimitedUseCount != 0 && zone > 1 && entry >= 0 && entry < read.LimitedUseCount) {
            const comm::LimitedUseEntry value = comm::ReadLimitedUseEntry(read.LimitedUse + 2 * entry);
            QString count;
            // Counter entries count down: a stored 0 shows ">500", a stored 1 shows 500 and a
            // stored 500 shows 1.
            if (value.Type == kCounter)
                count = value.Count == 0 ? QStringLiteral(">500") : QString::number(501 - value.Count);
            else if (value.Type < kCounter)
                count = QString::number(value.Count - 1);
            // Types above 5 show an empty rule text rather than a string id past the six rule
            // texts.
            const QString rule = value.Type <= kHighestRule ? LoadLangString(kLimitedUseText + value.Type) : QString();
            // The negative width left-aligns the rule in ruleChars columns, and the count is
            // right-aligned in four.
            line += QStringLiteral("    %1 ").arg(rule, -ruleChars) + QStringLiteral(" %1").arg(count, 4);
        } else {
            // The six trailing blanks equal " " plus the four-wide count, so names line up with
            // lines that show a count.
            line += QStringLiteral("    %1      ").arg(LoadLangString(kNo), -ruleChars);
        }
        const auto name = names.constFind(card);
        if (name != names.constEnd())
            line += "   " + *name;
        out << line;
    }
    return out;
}

void OpenCardDisplayJob(TfrmTagUpdateWait& job, QObject* runner, int start, int end, std::function<bool()> stop)
{
    constexpr int kDisplayJobCaption = 413, kRangeStart = 414, kRangeEnd = 415, kRetrieving = 416;
    job.SetJob(LoadLangString(kDisplayJobCaption), runner, std::move(stop));
    job.MemoStatus->clear();
    ShowJobStatus(&job,
        LoadLangString(kRangeStart) + QString::number(start) + ", " + LoadLangString(kRangeEnd) + " = "
            + QString::number(end) + ".");
    ShowJobStatus(&job, LoadLangString(kRetrieving));
    job.show();
}

void CardDisplayProgress::Start(MainShell* shell, int parts)
{
    parts_ = parts;
    done_ = 0;
    // A null shell still resets the counters but shows no bar.
    if (shell) {
        shell->SetJobProgress(0, parts_);
        shell->ShowJobProgress();
    }
}

void CardDisplayProgress::Advance(MainShell* shell)
{
    // done_ stops at parts_, so extra blocks never move the bar past full.
    if (done_ < parts_ && shell)
        shell->SetJobProgress(++done_, parts_);
}

int CardDisplayParts(int span)
{
    // For example, span 1000 gives 5 + 20 = 25 parts, and span 8000 gives 40 + 80 = 120.
    return span / 200 + (span > 4000 ? 80 : span / 50);
}

void CloseCardDisplayJob(MainShell* shell, TfrmTagUpdateWait* job, QObject* runner)
{
    if (shell)
        shell->HideJobProgress();
    if (job) {
        // Clearing the stop function on runner before closing keeps a late Abort from reaching the
        // finished read.
        job->SetJobAbort(runner, {});
        job->close();
    }
}

bool RetryCardDisplay(QWidget* dialog)
{
    // Only Yes counts as a retry; any other answer returns false.
    return vcl::MessageDlg(LoadLangString(kRetryQuestion), vcl::MsgKind::Error, vcl::mbYesNo, dialog)
        == vcl::mrYes;
}

CardStatusListing CardStatusListingFor(const QString& readerName, QStringList lines)
{
    CardStatusListing listing;
    listing.Caption = LoadLangString(kCardStatusCaption) + readerName;
    // The headers are Card followed by the four consecutive ids Zone, Limited Use, Value and User
    // Name.
    for (int id : { kCardColumn, kZoneColumn, kZoneColumn + 1, kZoneColumn + 2, kZoneColumn + 3 })
        listing.Headers << LoadLangString(id);
    listing.Lines = std::move(lines);
    return listing;
}
