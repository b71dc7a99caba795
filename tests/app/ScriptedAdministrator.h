#pragma once
// A connection to a program test's database as the administrator, with the password those tests start
// the program with.
#include "platform/ads/Connection.h"

#include <QString>

inline void ConnectAsAdministrator(ads::TAdsConnection& connection, const QString& folder)
{
    connection.SetConnectPath(folder);
    connection.SetUsername("ADMIN");
    connection.SetPassword("scripted");
    connection.Connect();
}
