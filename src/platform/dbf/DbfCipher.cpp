/*
 * Encrypt and Decrypt share one routine that shifts each character in 33..126 forward or back,
 * within that range, by an amount drawn from the key and the position.
 */
#include "platform/dbf/DbfCipher.h"

namespace dbf {

namespace {

constexpr int kFirst = 33;
constexpr int kRange = 94; // 33 .. 126

QString Shift(const QString& text, const QString& key, int length, int direction)
{
    QString result = text;
    const int n = std::min<int>(length, int(text.size()));
    for (int i = 0; i < n; ++i) {
        const int c = text[i].unicode();
        if (c < kFirst || c >= kFirst + kRange)
            continue;
        const int k = key.isEmpty() ? 0 : (key[i % key.size()].unicode() + 7 * i) % kRange;
        // Adding kRange before the last modulo keeps the result in range when decrypting: '!' (33)
        // with k 5 gives (0 − 5) % 94 = −5, then 89, so 'z'.
        result[i] = QChar(kFirst + ((c - kFirst + direction * k) % kRange + kRange) % kRange);
    }
    return result;
}

} // namespace

QString Encrypt(const QString& text, const QString& key, int length)
{
    return Shift(text, key, length, 1);
}

QString Decrypt(const QString& text, const QString& key, int length)
{
    return Shift(text, key, length, -1);
}

} // namespace dbf
