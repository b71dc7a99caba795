#pragma once
// The connection wizard of the reader-group dialog (TPropGrpForm::btnConnectWizzardClick): what it
// shares with the rest of the configuration part.
#include <QString>

// Set by the job dialog's Abort while the serial search runs (the search clears it when it starts); the
// search stops at its next port or prompt wait.
extern bool ConnectionWizardAbort;

// The converter a "tcpFind.txt" entry text names: the IPv4 address before its first ":" (blanks removed)
// (empty when the text holds none) and whether its description marks a wireless gateway.
struct ConverterChoice {
    QString Address;
    bool Wireless = false;
};
ConverterChoice ConverterOfEntry(const QString& entryText);
// Whether text is a dotted IPv4 address.
bool IsIpv4Address(const QString& text);
