#pragma once
// The reversible cipher of old location passwords under a table key. Only printable ASCII characters
// (33 to 126) are changed, each into another of them, so the result stays a plain text without
// blanks; any other character passes unchanged. Decrypt(Encrypt(t, k, n), k, n) == t.
#include <QString>

namespace dbf {

// The first length characters of text (all of it when shorter) enciphered under key.
QString Encrypt(const QString& text, const QString& key, int length);
QString Decrypt(const QString& text, const QString& key, int length);

} // namespace dbf
