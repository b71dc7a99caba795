/*
 * Finds or creates the installation's site key in "siteKey.ini" under the database folder. A
 * stored non-zero key is returned as it is; otherwise a random non-zero key is drawn, the file is
 * created owner-only if it is missing, and the key is written and returned with Created set.
 */
#include "config/WirelessSiteKey.h"

#include "platform/vcl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {
const QString Section = QStringLiteral("Site");
const QString Key = QStringLiteral("key");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString SiteKeyFile(const QString& databaseFolder)
{
    return QDir(databaseFolder).filePath(QStringLiteral("siteKey.ini"));
}

SiteKeyRead ReadOrCreateSiteKey(const QString& databaseFolder)
{
    const QString path = SiteKeyFile(databaseFolder);
    vcl::TIniFile ini(path);
    SiteKeyRead read;
    // The key is written as a signed 32-bit value, so a key above 0x7FFFFFFF is stored as a
    // negative number and this cast restores the same bits.
    read.Key = static_cast<std::uint32_t>(ini.ReadInteger(Section, Key, 0));
    if (read.Key != 0)
        return read;

    std::uint32_t key = 0;
    // Draws again until the value is non-zero, since 0 means no key.
    while (key == 0)
        key = QRandomGenerator::system()->generate();
    // A new file is made owner-only before the key goes into it.
    if (!QFile::exists(path)) {
        QFile file(path);
        // NewOnly fails if the file appeared after the existence check; the result then keeps Key
        // 0.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
            return read;
        file.close();
    }
    if (!vcl::TIniFile(path).WriteInteger(Section, Key, static_cast<std::int32_t>(key)))
        return read;
    // This also narrows the permissions of a file that already existed with wider ones.
    QFile::setPermissions(path, OwnerOnly);
    read.Key = key;
    read.Created = true;
    return read;
}
