#pragma once
// What each panel of a location holds as its network password while a change is under way. A panel that
// took a new password the location does not store (the change was not finished, or setting it back failed)
// has the value it now checks recorded in NET_PASSWD of its readers' RDRCFG rows; a panel without a record
// holds the location's stored password. The record is written as soon as the panel acknowledges, so it
// survives the program ending in the middle of a change.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ads {
class TAdsConnection;
}

namespace panelpasswords {

// The value recorded for the reader's panel; none when it holds the location's stored password.
std::optional<std::uint16_t> Recorded(ads::TAdsConnection& connection, const QString& location, const QString& reader);
// Records the value the panel of these readers (its rows) now checks.
void Record(ads::TAdsConnection& connection, const QString& location, const QStringList& readers, std::uint16_t value);
// The panel of these readers holds the location's stored password again.
void Forget(ads::TAdsConnection& connection, const QString& location, const QStringList& readers);
// Every panel of the location took password: it is stored (scrambled) and every record of the location
// is cleared, in one transaction.
void StoreTakenByAll(ads::TAdsConnection& connection, const QString& location, const QString& password);

} // namespace panelpasswords
