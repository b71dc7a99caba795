#pragma once
// Secrets in the registry key (the cloud account's password): stored enciphered and authenticated with
// a random key of this user's, kept in a file only the user can read in the configuration folder. A value
// still stored in clear text by an older version is read as it is and enciphered in place at once.
// A key file that is there but cannot be read as a key (a FIFO, a device, a directory, a file of another
// size) is never replaced unasked: the operator is asked whether to make a new key, and while the old
// one is kept, secrets read as their default and are not stored.
#include <QString>

namespace SecretSetting {

QString Read(const QString& section, const QString& name, const QString& defaultValue = {});
void Write(const QString& section, const QString& name, const QString& secret);

// The stored form of a secret and back; Decipher returns false for text that is not a valid stored form
// (or when there is no key); Encipher returns empty text when there is no key.
QString Encipher(const QString& secret);
bool Decipher(const QString& stored, QString& secret);

} // namespace SecretSetting

// Secrets of the site that live in its tables (the recorders' passwords of the camera table): enciphered
// and authenticated in the same form with the site's key, kept as "cipher" in section [Site] of
// "siteKey.ini" in the database folder (a file only its owner can read, which every workstation of the
// site shares and the system backup copies). The key is made on first use.
namespace SiteSecret {

// Empty for an empty secret; empty too when no key could be kept (the caller must not store the secret).
QString Encipher(const QString& databaseFolder, const QString& secret);
// False for text that is not a valid stored form of this site's key.
bool Decipher(const QString& databaseFolder, const QString& stored, QString& secret);
// The text has the stored form (it may still be of another key).
bool IsEnciphered(const QString& stored);

} // namespace SiteSecret
