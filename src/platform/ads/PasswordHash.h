#pragma once
// Salted password hashes for dictionary users: PBKDF2-HMAC-SHA256 with a random salt per user.
#include <QByteArray>
#include <QString>

namespace ads {

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

PasswordHash HashPassword(const QString& password);
bool VerifyPassword(const QString& password, const PasswordHash& stored);

} // namespace ads
