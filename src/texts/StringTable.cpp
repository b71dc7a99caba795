/*
 * Turns one language file into a table of id to text. Each line is split at its first tab, the id
 * is checked, and the text is unescaped and then cut to MaxTextLength.
 */
#include "texts/StringTable.h"

namespace {

QString Unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash before any other character, or at the end of the text, is kept as it stands.
        // Example: "a\x" stays "a\x".
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u't' || next == u'n' || next == u'\\') {
                result += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString CutToMaxLength(QString text)
{
    if (text.size() <= StringTable::MaxTextLength)
        return text;
    qsizetype length = StringTable::MaxTextLength;
    // If the cut would fall inside a surrogate pair, the high surrogate is dropped too, leaving
    // 148 code units.
    if (text[length - 1].isHighSurrogate())
        --length; // never leave half of a character behind
    text.truncate(length);
    return text;
}

} // namespace

StringTable StringTable::Parse(const QByteArray& utf8)
{
    StringTable table;
    const QString all = QString::fromUtf8(utf8);
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        // A tab at position 0 means an empty id, so that line is skipped like a line with no tab.
        if (tab <= 0)
            continue;
        bool isNumber = false;
        const int id = line.left(tab).toInt(&isNumber);
        // An id already present is skipped, which is how the first line wins.
        if (!isNumber || id < 0 || table.texts_.contains(id))
            continue;
        table.texts_.insert(id, CutToMaxLength(Unescape(line.mid(tab + 1))));
    }
    return table;
}
