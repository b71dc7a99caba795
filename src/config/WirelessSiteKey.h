#pragma once
// The number that identifies this installation's wireless networks to the reader hubs: kept in
// "siteKey.ini" in the database folder, section [Site], key "key", as a signed 32-bit decimal (the backup
// copies the file). 0 there means none has been made yet.
#include <QString>
#include <cstdint>

struct SiteKeyRead {
    std::uint32_t Key = 0; // 0: no key could be kept
    bool Created = false; // made now
};

QString SiteKeyFile(const QString& databaseFolder);
// The stored key; without one, a new random non-zero key stored in a file only its owner can read and
// write. Key 0 when the file could not be written.
SiteKeyRead ReadOrCreateSiteKey(const QString& databaseFolder);
