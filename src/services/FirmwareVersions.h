#pragma once
// Firmware version texts ("%.2f" of the reported number / 100, "3.11", "10.00") compared as numbers:
// major, then minor. An empty or unreadable text (no report yet) is below every version.
#include <QString>

// Negative, zero or positive as a is below, equal to or above b.
int CompareFirmwareVersions(const QString& a, const QString& b);

inline bool VersionAtLeast(const QString& version, const QString& minimum)
{
    return CompareFirmwareVersions(version, minimum) >= 0;
}

// "%.2f" of a reported 16-bit firmware number divided by 100.
QString FirmwareText(int reported);
