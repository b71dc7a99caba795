#pragma once
// What both panel dialogs share in reading a card range from a panel: the lines of the card status list
// (card number, time zone, limited-use rule and count, the card holder's name) with its caption and
// headers, and the job dialog and progress bar of the read.
#include <QMap>
#include <functional>
#include <QString>
#include <QStringList>
#include <cstdint>

class MainShell;
class QObject;
class QWidget;
class TfrmTagUpdateWait;
struct CardStatusListing;

// What a card status read brought: the 4-bit zones of the cards from FirstCard on (two a byte, the lower
// card in the low nibble) and the 2-byte limited-use entries of the cards from LimitedUseFirst on.
struct CardStatusRead {
    int FirstCard = 0;
    const std::uint8_t* Zones = nullptr;
    int ZoneCount = 0;
    const std::uint8_t* LimitedUse = nullptr;
    int LimitedUseFirst = 0;
    int LimitedUseCount = 0;
};

// One line per card for lines cards from FirstCard on; a card past the zones received shows zone 0. The
// limited-use columns show the card's entry when it has access (zone above 1) and an entry arrived, else
// "No". names: "FIRSTNAME LASTNAME" by card number.
QStringList CardStatusLines(const CardStatusRead& read, int lines, const QMap<int, QString>& names);

// Shows the shared job dialog for reading the cards start..end from a panel: its caption, the range and
// "retrieving" lines; the dialog's Abort calls stop (false when the read has ended already).
void OpenCardDisplayJob(TfrmTagUpdateWait& job, QObject* runner, int start, int end, std::function<bool()> stop);

// The main window's job progress bar during a card range read: one part a block received, never past full.
class CardDisplayProgress {
public:
    // Sets the bar to parts parts, none done, and shows it.
    void Start(MainShell* shell, int parts);
    void Advance(MainShell* shell);

private:
    int parts_ = 0;
    int done_ = 0;
};

// The parts of the progress bar for a read of the cards start..start + span: one for every 200 cards and
// one for every 50, the latter 80 at most above 4000 cards.
int CardDisplayParts(int span);

// Ends the job that read a card range: the main window's job progress bar hidden and the job dialog, whose
// Abort no longer reaches runner, closed. Either may be absent.
void CloseCardDisplayJob(MainShell* shell, TfrmTagUpdateWait* job, QObject* runner);

// Asks whether a read that ended on a block out of sequence is to be tried again.
bool RetryCardDisplay(QWidget* dialog);

// The card status window's content for a range read from the reader named readerName: "Card Status: "
// with the name as its caption, the five column headers and lines.
CardStatusListing CardStatusListingFor(const QString& readerName, QStringList lines);
