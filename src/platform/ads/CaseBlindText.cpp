#include "platform/ads/CaseBlindText.h"

#include <QList>
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unicode/ucol.h>

namespace ads {

namespace {

    // The server's case-blind collation is made from the same locale.
    constexpr const char* kCollationLocale = "und-u-ks-level2";

    struct CloseCollator {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    using Collator = std::unique_ptr<UCollator, CloseCollator>;

    Collator OpenCollator(const char* locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        Collator collator(ucol_open(locale, &status));
        if (U_FAILURE(status) || !collator)
            throw std::runtime_error(std::string("Cannot open the text collation: ") + u_errorName(status));
        return collator;
    }

    // A collator is used by one thread at a time.
    UCollator* ThreadCollator()
    {
        thread_local const Collator collator = OpenCollator(kCollationLocale);
        return collator.get();
    }

    int Collate(UCollator* collator, const char* a, int aLength, const char* b, int bLength)
    {
        UErrorCode status = U_ZERO_ERROR;
        return ucol_strcollUTF8(collator, a, aLength, b, bLength, &status);
    }

    // Texts of ASCII characters alone are compared through a table of each character's place in the
    // collation: most keys are, and the table is many times quicker than the collator. Characters the
    // collation ignores have place 0. The table is built from the collator itself, and only used when
    // every two characters of different places differ at the first strength, so that comparing places
    // one character after the other gives the collator's answer.
    struct AsciiOrder {
        std::array<std::uint8_t, 128> place {};
        bool usable = false;
    };

    AsciiOrder BuildAsciiOrder()
    {
        const Collator collator = OpenCollator(kCollationLocale);
        const Collator primary = OpenCollator("und-u-ks-level1");
        std::array<char, 128> characters {};
        std::iota(characters.begin(), characters.end(), 0);
        const auto compare = [](UCollator* c, char x, char y) { return Collate(c, &x, 1, &y, 1); };
        std::stable_sort(characters.begin(), characters.end(),
            [&](char x, char y) { return compare(collator.get(), x, y) < 0; });
        AsciiOrder order;
        order.usable = true;
        int place = 0;
        int previous = -1;
        for (const char c : characters) {
            if (Collate(collator.get(), &c, 1, "", 0) == 0)
                continue; // ignored: place 0
            if (previous < 0 || compare(collator.get(), char(previous), c) != 0) {
                if (previous >= 0 && compare(primary.get(), char(previous), c) == 0)
                    order.usable = false;
                ++place;
            }
            order.place[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(place);
            previous = c;
        }
        return order;
    }

    const AsciiOrder& Ascii()
    {
        static const AsciiOrder order = BuildAsciiOrder();
        return order;
    }

    bool IsAscii(const unsigned char* text, int from, int length)
    {
        for (int i = from; i < length; ++i)
            if (text[i] >= 0x80)
                return false;
        return true;
    }

    // Places of what is left of a text after the other ended: >0 when a character that counts is
    // left, 0 when only ignored ones are, -1 when a character beyond ASCII is (the collator decides).
    int Rest(const AsciiOrder& order, const unsigned char* text, int from, int length)
    {
        int result = 0;
        for (int i = from; i < length; ++i) {
            if (text[i] >= 0x80)
                return -1;
            if (order.place[text[i]] != 0)
                result = 1;
        }
        return result;
    }

    constexpr int kCollatorDecides = 2;

    // The order of two texts through the table, in one pass while both are ASCII; kCollatorDecides when
    // a character beyond ASCII is met (the first difference decides only when both are ASCII throughout).
    int CompareAscii(const AsciiOrder& order, const unsigned char* a, int aLength, const unsigned char* b, int bLength)
    {
        int i = 0, j = 0;
        while (i < aLength && j < bLength) {
            const unsigned char x = a[i], y = b[j];
            if (x == y && x < 0x80) {
                ++i;
                ++j;
                continue;
            }
            if ((x | y) >= 0x80)
                return kCollatorDecides;
            const int px = order.place[x], py = order.place[y];
            if (px == py) {
                ++i;
                ++j;
            } else if (px == 0) {
                ++i;
            } else if (py == 0) {
                ++j;
            } else {
                if (!IsAscii(a, i + 1, aLength) || !IsAscii(b, j + 1, bLength))
                    return kCollatorDecides;
                return px < py ? -1 : 1;
            }
        }
        const int restA = Rest(order, a, i, aLength), restB = Rest(order, b, j, bLength);
        if (restA < 0 || restB < 0)
            return kCollatorDecides;
        return restA - restB;
    }

    enum class Token { Literal, One, Any };
    struct PatternPart {
        Token token;
        char32_t character;
    };

} // namespace

int CompareCaseBlind(const char* a, int aLength, const char* b, int bLength)
{
    const AsciiOrder& order = Ascii();
    if (order.usable) {
        const int result = CompareAscii(order, reinterpret_cast<const unsigned char*>(a), aLength,
            reinterpret_cast<const unsigned char*>(b), bLength);
        if (result != kCollatorDecides)
            return result;
    }
    return Collate(ThreadCollator(), a, aLength, b, bLength);
}

int CompareCaseBlind(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return CompareCaseBlind(x.constData(), int(x.size()), y.constData(), int(y.size()));
}

std::uint32_t CaseBlindOrderVersion()
{
    UVersionInfo version {};
    ucol_getVersion(ThreadCollator(), version);
    return (std::uint32_t(version[0]) << 24) | (std::uint32_t(version[1]) << 16) | (std::uint32_t(version[2]) << 8)
        | std::uint32_t(version[3]);
}

QString UpperCaseText(const QString& text) { return text.toUpper(); }

QString LowerCaseText(const QString& text) { return text.toLower(); }

bool LikeCaseBlind(const QString& pattern, const QString& text, QChar escape)
{
    const QList<uint> p = LowerCaseText(pattern).toUcs4();
    const QList<uint> t = LowerCaseText(text).toUcs4();
    const uint escaped = escape.isNull() ? 0 : LowerCaseText(QString(escape)).toUcs4().value(0);
    std::vector<PatternPart> parts;
    parts.reserve(size_t(p.size()));
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (escaped && p[i] == escaped && i + 1 < p.size())
            parts.push_back({ Token::Literal, p[++i] });
        else if (p[i] == '%')
            parts.push_back({ Token::Any, 0 });
        else if (p[i] == '_')
            parts.push_back({ Token::One, 0 });
        else
            parts.push_back({ Token::Literal, p[i] });
    }
    // One pass with a return to the last "%": no pattern takes more than text times pattern steps.
    size_t at = 0, in = 0;
    size_t anyAt = std::string::npos, anyIn = 0;
    const size_t length = size_t(t.size());
    while (in < length) {
        if (at < parts.size()
            && (parts[at].token == Token::One || (parts[at].token == Token::Literal && parts[at].character == t[qsizetype(in)]))) {
            ++at;
            ++in;
        } else if (at < parts.size() && parts[at].token == Token::Any) {
            anyAt = at++;
            anyIn = in;
        } else if (anyAt != std::string::npos) {
            at = anyAt + 1;
            in = ++anyIn;
        } else {
            return false;
        }
    }
    while (at < parts.size() && parts[at].token == Token::Any)
        ++at;
    return at == parts.size();
}

} // namespace ads
