#pragma once
// The lease by which one running program holds a location: LOCATIONS.CONNECTED with the database user
// in CONNECT_BY, the program in CONNECT_WS (its host, the system user and an id of the run, so that two
// programs on one host are two holders) and, in CONNECT_HB, when the holder last confirmed it (seconds
// since 1970, UTC, by the database's clock: the server's on a Remote database, so that workstations
// whose clocks differ judge one heartbeat alike). The holder renews it with its 12-second check; a
// lease that has not been renewed for StaleSeconds belongs to a program that is gone and may be taken
// over. Every change is one conditional statement, so of two programs claiming the same location only
// one gets it.
#include <QString>
#include <QStringList>
#include <optional>

namespace ads {
class TAdsConnection;
}

struct TLocationHolder {
    bool Connected = false;
    QString User;
    QString Workstation;
    qint64 Heartbeat = 0;
};

class TLocationLease {
public:
    // Five missed renewals of the 12-second check.
    static constexpr qint64 StaleSeconds = 60;

    TLocationLease(ads::TAdsConnection& connection, QString user, QString workstation);

    const QString& User() const { return user_; }
    const QString& Workstation() const { return workstation_; }

    // The location's row as a lease; none when the location is not in LOCATIONS.
    std::optional<TLocationHolder> Holder(const QString& location) const;
    // This user in this program holds it (a lease written before holders were recorded counts as this
    // program's when the user matches).
    bool HeldHere(const TLocationHolder& holder) const;
    // Held by someone else whose lease is still renewed.
    bool HeldElsewhere(const TLocationHolder& holder) const;
    bool Stale(const TLocationHolder& holder) const;

    // Takes the lease when it is free, already this workstation's, or stale; true when it is now held
    // here. Never takes a live lease of another workstation.
    bool Claim(const QString& location);
    // Confirms a lease held here; false when it is not (any more) held here.
    bool Renew(const QString& location);
    // Frees the lease when it is held here; another workstation's lease stays as it is.
    bool Release(const QString& location);
    // Frees a lease whose holder stopped renewing it; a live lease stays as it is.
    bool ClearStale(const QString& location);
    // The locations this workstation holds.
    QStringList HeldLocations() const;

    // Now, in the lease's seconds, by the database's clock: the server's on a Remote database; on a
    // Local one, whose engine runs in the programs of this host, the program's (virtual under a test
    // clock).
    qint64 NowSeconds() const;

    // The holder name of this run of the program: "user@host #id", with an id new to each call.
    static QString NewProgramHolder();

private:
    int Update(const QString& sql, const QVariantList& params);
    QString HeldHereCondition() const;

    ads::TAdsConnection& connection_;
    QString user_;
    QString workstation_;
};
