#pragma once
// The program's data module on a test database: in a folder, or on the tests' database server when a
// connection string is given.
//
//     std::unique_ptr<TDM> dm = OpenDataModule(folder.path());
//     OpenDataModule(module, folder.path(), PgServer::Instance().NewDatabase());
#include "data/DataModule.h"

#include "platform/ads/Connection.h"

#include <memory>

// Points every connection of the module at the database.
inline void PointDataModule(TDM& dm, const QString& folder, const QString& server = {})
{
    for (ads::TAdsConnection* connection : { &dm.AdsDictionary1, &dm.TalvexConnection, &dm.AdsConnectProc, &dm.adsFreeCon }) {
        if (server.isEmpty()) {
            connection->SetConnectPath(folder);
        } else {
            connection->SetServerType(ads::TAdsServerType::Remote);
            connection->SetServerConnection(server);
        }
    }
}

// Points the module at the database, delivers the dictionary and connects TalvexConnection as the
// administrator (logging in a dictionary user costs two password hashes).
inline void OpenDataModule(TDM& dm, const QString& folder, const QString& server = {})
{
    PointDataModule(dm, folder, server);
    dm.DeliverDictionary();
    dm.TalvexConnection.SetUsername(ads::kAdministratorUser);
    dm.TalvexConnection.Connect();
}

inline std::unique_ptr<TDM> OpenDataModule(const QString& folder, const QString& server = {})
{
    auto dm = std::make_unique<TDM>();
    OpenDataModule(*dm, folder, server);
    return dm;
}
