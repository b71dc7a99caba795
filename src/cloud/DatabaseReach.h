#pragma once
// The database as the data module's administrator connection reaches it, for a connection of a
// thread of its own (the synchronisation pass, the mark writer).
#include "platform/ads/Connection.h"

#include <QString>

namespace cloud {

struct DatabaseReach {
    QString ConnectPath;
    QString AliasName;
    ads::TAdsServerType ServerType = ads::TAdsServerType::Local;
    QString ServerConnection;

    static DatabaseReach Of(const ads::TAdsConnection& connection)
    {
        return { connection.ConnectPath(), connection.AliasName(), connection.ServerType(),
            connection.ServerConnection() };
    }
    // Sets the connection, not yet connected, to reach it as the administrator.
    void ApplyTo(ads::TAdsConnection& connection) const
    {
        connection.SetConnectPath(ConnectPath);
        connection.SetAliasName(AliasName);
        connection.SetServerType(ServerType);
        connection.SetServerConnection(ServerConnection);
        connection.SetUsername(ads::kAdministratorUser);
    }
    bool operator==(const DatabaseReach&) const = default;
};

} // namespace cloud
