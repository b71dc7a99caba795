#pragma once
// The lines of the card status list that the panel dialogs fill from a card range read from a panel: card
// number, time zone, limited-use rule and count, and the card holder's name.
#include <QMap>
#include <functional>
#include <QString>
#include <QStringList>
#include <cstdint>

class QObject;
class TfrmTagUpdateWait;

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
