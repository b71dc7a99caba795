#pragma once
// The lists the mobile-command poll reads from the cloud (devices, card holders, locations) as values it
// may act on. Every reply is outside input: a body over the size limit or anything but a JSON array is
// no list at all, and an entry whose field is not a text, is longer than a field may be or holds control
// characters is refused as a whole, with the reason, while the other entries stay usable.
#include "cloud/CloudProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cloud {

inline constexpr qsizetype kMaxListReplyBytes = 1 << 20;
inline constexpr int kMaxEntryFieldLength = 255;

// One entry of a list: the fields asked for, as texts (a field the entry lacks is empty). Only the
// values up to the last one that is not empty are kept, so that a list of empty entries stays small.
struct CloudEntry {
    QStringList Names; // the fields asked for (shared by every entry of the list)
    QStringList Values; // in the order of Names
    QString Value(const QString& name) const { return Values.value(Names.indexOf(name)); }
};

struct EntryList {
    QList<CloudEntry> Entries; // the usable entries, in the order of the reply
    int RefusedCount = 0; // the entries refused
    QString FirstRefusal; // why the first of them was refused
};

// The entries of a list reply; nothing (with why) when the body is too large or no JSON array.
std::optional<EntryList> ReadEntryList(const QByteArray& body, const QStringList& fields, QString& failure);
// The same for a reply of the service, whose body its client cut off at the list limit (Oversized).
std::optional<EntryList> ReadEntryList(const CloudReply& reply, const QStringList& fields, QString& failure);

// A card number of the panels, 1 to 65535, written in decimal digits only.
std::optional<int> CardNumberText(const QString& text);
// A device id: decimal digits only, at most 9 of them.
std::optional<int> DeviceIdText(const QString& text);

// The door commands in their index order of MobileSetDoorMode, and the mode each sends.
struct DoorCommand {
    const char* Text;
    int Mode;
    const char* LineStart; // the messages-pane line before the reader name
};
extern const DoorCommand kDoorCommands[5];
// A door text "<reader>::<command>" split at its first "::" (a text without one is the command alone):
// the command's index when the command part is one of the five exactly, with the reader name.
std::optional<int> ParseDoorText(const QString& text, QString& reader);

} // namespace cloud
