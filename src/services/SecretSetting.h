#pragma once
// Secrets in the registry key (the cloud account's password): stored enciphered and authenticated with
// a random key of this user's, kept in a file only the user can read in the configuration folder. A value
// still stored in clear text by an older version is read as it is and enciphered in place at once.
#include <QString>

namespace SecretSetting {

QString Read(const QString& section, const QString& name, const QString& defaultValue = {});
void Write(const QString& section, const QString& name, const QString& secret);

// The stored form of a secret and back; Decipher returns false for text that is not a valid stored form.
QString Encipher(const QString& secret);
bool Decipher(const QString& stored, QString& secret);

} // namespace SecretSetting
