/*
 * Compares firmware version texts as numbers by parsing each into a major part and a two-digit
 * minor part, and formats reported numbers into that text.
 */
#include "services/FirmwareVersions.h"

#include <QStringList>
#include <optional>
#include <utility>

namespace {

// Major and minor of "M.mm"; none for an empty or unreadable text.
std::optional<std::pair<int, int>> Parts(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split('.');
    // A second dot makes the text unreadable, so "3.1.2" gives none.
    if (parts.size() > 2)
        return std::nullopt;
    bool ok = false;
    const int major = parts[0].toInt(&ok);
    if (!ok)
        return std::nullopt;
    int minor = 0;
    if (parts.size() == 2) {
        // Hundredths: "3.1" is 3.10.
        QString digits = parts[1].left(2);
        while (digits.size() < 2)
            digits += '0';
        minor = digits.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return std::make_pair(major, minor);
}

} // namespace

int CompareFirmwareVersions(const QString& a, const QString& b)
{
    const auto left = Parts(a);
    const auto right = Parts(b);
    if (!left || !right)
        return (left ? 1 : 0) - (right ? 1 : 0);
    if (*left == *right)
        return 0;
    // Pairs compare by major first, so 3.11 is below 10.00.
    return *left < *right ? -1 : 1;
}

QString FirmwareText(int reported)
{
    // A reported 311 gives "3.11".
    return QString::asprintf("%.2f", reported / 100.0);
}
