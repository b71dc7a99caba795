#pragma once
// Where the cloud service answers: section "Cloud" of the program's registry key, read by the cloud
// mirror's client and by the preferences' Mobile page, which shows the service's customer portal.
#include <QUrl>

// The service's address when no setting names another.
inline constexpr char kDefaultCloudBaseAddress[] = "https://cloud.talvex.app/api/v1/";

// "BaseAddress", ending in "/"; the service's address unless set.
QUrl CloudBaseAddress();
// The customer portal on the service's web host.
QUrl CloudPortalAddress();
