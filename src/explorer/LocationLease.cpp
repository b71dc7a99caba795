/*
 * Keeps a per-location connection lease in the LOCATIONS.DBF row, made of the CONNECTED flag, the
 * user, the workstation and a heartbeat in epoch seconds. A lease is held here when the row is
 * connected by this user and its workstation is empty or matches case-insensitively. It is stale
 * once the heartbeat falls StaleSeconds behind the clock. Claim, Renew, Release and ClearStale are
 * each one conditional UPDATE, so competing workstations are decided by the database, and each
 * reports true only when a row changed.
 */
#include "explorer/LocationLease.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"

#include <QRandomGenerator>
#include <QSysInfo>
#include <unistd.h>

TLocationLease::TLocationLease(ads::TAdsConnection& connection, QString user, QString workstation)
    : connection_(connection)
    , user_(std::move(user))
    , workstation_(std::move(workstation))
{
}

qint64 TLocationLease::NowSeconds() const
{
    // With a remote server all workstations take the server's clock, so heartbeats compare on one
    // clock. Otherwise the local clock is used. A query that returns no row throws.
    if (connection_.ServerType() != ads::TAdsServerType::Remote)
        return vcl::Now().toSecsSinceEpoch();
    ads::Statement now(connection_, "SELECT CAST(floor(extract(epoch FROM now())) AS INTEGER)");
    if (!now.Step())
        throw ads::EAdsDatabaseError(ads::AdsErrorKind::Engine, "The database server did not give its time");
    return now.Int(0);
}

QString TLocationLease::NewProgramHolder()
{
    // CONNECT_WS holds 60 characters: the id always fits.
    constexpr int kNameRoom = 49;
    QString user = qEnvironmentVariable("USER");
    // Without USER, the numeric user id stands in.
    if (user.isEmpty())
        user = QString::number(::getuid());
    const QString id = QString("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar('0'));
    // The name is cut to 49 characters, plus " #" and 8 hex digits, for at most 59 characters.
    return (user + "@" + QSysInfo::machineHostName()).left(kNameRoom) + " #" + id;
}

std::optional<TLocationHolder> TLocationLease::Holder(const QString& location) const
{
    ads::TAdsTable locations(connection_, "LOCATIONS.DBF");
    locations.SetIndexName("Locations");
    locations.Open();
    // Looks up the exact trimmed key on the Locations index. An unknown location gives no holder.
    if (!locations.FindKey({ location.trimmed() }))
        return std::nullopt;
    TLocationHolder holder;
    holder.Connected = locations.FieldByName("CONNECTED").AsBool();
    holder.User = locations.FieldByName("CONNECT_BY").AsString();
    holder.Workstation = locations.FieldByName("CONNECT_WS").AsString();
    holder.Heartbeat = locations.FieldByName("CONNECT_HB").AsInteger();
    return holder;
}

bool TLocationLease::HeldHere(const TLocationHolder& holder) const
{
    // Mirrors HeldHereCondition: an empty workstation counts as this one.
    return holder.Connected && holder.User == user_
        && (holder.Workstation.isEmpty()
            || holder.Workstation.compare(workstation_, Qt::CaseInsensitive) == 0);
}

bool TLocationLease::Stale(const TLocationHolder& holder) const
{
    // Strictly older: a heartbeat exactly StaleSeconds old is not yet stale.
    return holder.Heartbeat < NowSeconds() - StaleSeconds;
}

bool TLocationLease::HeldElsewhere(const TLocationHolder& holder) const
{
    return holder.Connected && !HeldHere(holder) && !Stale(holder);
}

QString TLocationLease::HeldHereCondition() const
{
    // Takes two parameters, user then workstation. Callers must append them in that order after
    // their own parameters.
    return "(CONNECTED = True AND CONNECT_BY = ? AND (COALESCE(CONNECT_WS, '') = '' OR UPPER(CONNECT_WS) = "
           "UPPER(?)))";
}

int TLocationLease::Update(const QString& sql, const QVariantList& params)
{
    ads::TAdsQuery query(connection_, sql);
    query.SetParams(params);
    query.ExecSQL();
    return query.RowsAffected();
}

bool TLocationLease::Claim(const QString& location)
{
    const qint64 now = NowSeconds();
    // Succeeds when the row is free (a null flag counts as free), already held here, or stale (a
    // null heartbeat counts as 0). The parameters follow the placeholders left to right.
    return Update(
               "UPDATE [LOCATIONS.DBF] SET CONNECTED = True, CONNECT_BY = ?, CONNECT_WS = ?, CONNECT_HB = ? "
               "WHERE UPPER(LOCATION) = UPPER(?) AND (COALESCE(CONNECTED, False) = False OR "
                   + HeldHereCondition() + " OR COALESCE(CONNECT_HB, 0) < ?)",
               { user_, workstation_, now, location.trimmed(), user_, workstation_, now - StaleSeconds })
        > 0;
}

bool TLocationLease::Renew(const QString& location)
{
    // Only the holder can renew, and renewing also rewrites the workstation. An expired lease that
    // no one has cleared can still be renewed.
    return Update("UPDATE [LOCATIONS.DBF] SET CONNECT_WS = ?, CONNECT_HB = ? WHERE UPPER(LOCATION) = "
                  "UPPER(?) AND "
                   + HeldHereCondition(),
               { workstation_, NowSeconds(), location.trimmed(), user_, workstation_ })
        > 0;
}

bool TLocationLease::Release(const QString& location)
{
    return Update("UPDATE [LOCATIONS.DBF] SET CONNECTED = False, CONNECT_BY = '', CONNECT_WS = '', "
                  "CONNECT_HB = 0 "
                  "WHERE UPPER(LOCATION) = UPPER(?) AND "
                   + HeldHereCondition(),
               { location.trimmed(), user_, workstation_ })
        > 0;
}

bool TLocationLease::ClearStale(const QString& location)
{
    // Frees any holder's stale lease, this workstation's included.
    return Update("UPDATE [LOCATIONS.DBF] SET CONNECTED = False, CONNECT_BY = '', CONNECT_WS = '', "
                  "CONNECT_HB = 0 "
                  "WHERE UPPER(LOCATION) = UPPER(?) AND CONNECTED = True AND COALESCE(CONNECT_HB, 0) < ?",
               { location.trimmed(), NowSeconds() - StaleSeconds })
        > 0;
}

QStringList TLocationLease::HeldLocations() const
{
    QStringList held;
    ads::TAdsTable locations(connection_, "LOCATIONS.DBF");
    locations.Open();
    // Every row is scanned and the heartbeat is ignored, so stale leases held here are listed too.
    for (locations.First(); !locations.Eof(); locations.Next()) {
        TLocationHolder holder;
        holder.Connected = locations.FieldByName("CONNECTED").AsBool();
        holder.User = locations.FieldByName("CONNECT_BY").AsString();
        holder.Workstation = locations.FieldByName("CONNECT_WS").AsString();
        if (HeldHere(holder))
            held << locations.FieldByName("LOCATION").AsString();
    }
    return held;
}
