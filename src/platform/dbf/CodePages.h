#pragma once
// The code pages old tables were written in: the Windows western page 1252 and the DOS pages 437 and
// 850. A table names its page in the language byte of its header.
#include <QByteArray>
#include <QString>
#include <optional>

namespace dbf {

// The code page of a header's language byte: 0 (none given) and 3 are 1252, 1 is 437, 2 is 850;
// nothing for any other byte.
std::optional<int> CodePageOfLanguageByte(quint8 languageByte);

// bytes in code page 1252, 437 or 850 as text.
QString DecodeText(const char* bytes, int length, int codePage);
inline QString DecodeText(const QByteArray& bytes, int codePage)
{
    return DecodeText(bytes.constData(), int(bytes.size()), codePage);
}

} // namespace dbf
