/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 and checks them later. HashPassword draws a 16-byte
 * salt and derives a 32-byte key; VerifyPassword derives again from the stored salt and iteration
 * count and compares the result with the stored hash.
 */
#include "platform/ads/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace ads {

namespace {

    constexpr int kIterations = 120000;
    constexpr int kHashLength = 32;

    QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
    {
        return QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kHashLength);
    }

} // namespace

PasswordHash HashPassword(const QString& password)
{
    PasswordHash result;
    result.salt.resize(16);
    // Four quint32 values fill exactly the 16 bytes sized above.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(result.salt.data()), 4);
    // Stored with the hash, so verification repeats the count the hash was made with.
    result.iterations = kIterations;
    result.hash = Derive(password, result.salt, result.iterations);
    return result;
}

bool VerifyPassword(const QString& password, const PasswordHash& stored)
{
    // An empty hash or a non-positive count never verifies.
    if (stored.hash.isEmpty() || stored.iterations <= 0)
        return false;
    const QByteArray candidate = Derive(password, stored.salt, stored.iterations);
    if (candidate.size() != stored.hash.size())
        return false;
    unsigned char difference = 0; // compared in constant time
    for (int i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    return difference == 0;
}

} // namespace ads
