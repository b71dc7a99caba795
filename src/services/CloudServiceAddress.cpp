/*
 * Reads the cloud base address from the registry, adds a trailing slash when it lacks one, and
 * derives the customer portal on the same host.
 */
#include "services/CloudServiceAddress.h"

#include "platform/vcl/Registry.h"

QUrl CloudBaseAddress()
{
    QString base = vcl::Registry::ReadString("Cloud", "BaseAddress", kDefaultCloudBaseAddress).trimmed();
    if (!base.endsWith('/'))
        base += '/';
    return QUrl(base);
}

QUrl CloudPortalAddress()
{
    QUrl url = CloudBaseAddress();
    url.setPath("/portal/Customer/");
    url.setQuery(QString());
    return url;
}
