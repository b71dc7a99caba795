#pragma once
// The test mail of the preferences' Notifications group: one message through the mail relay that the
// settings name. The relay is always reached over TLS (SMTPS on port 465, otherwise STARTTLS, which the
// relay must offer) with its certificate and host name checked; its key is kept enciphered in the
// settings and nothing in the program stands in for a missing one.
#include <QString>
#include <QStringList>
#include <optional>

struct MailRelaySettings {
    QString Host; // "Mail"/"RelayHost"
    int Port = 587; // "RelayPort"
    QString User; // "RelayUser"
    QString Key; // "RelayKey", kept enciphered (SecretSetting)
    QString Sender; // "Sender": the sender's address
    QString CaFile; // "CaFile": PEM certificates trusted besides the system's
    static constexpr int MaxTimeoutSeconds = 600;
    int TimeoutMs = 30000; // "Timeout" in seconds, 1 to MaxTimeoutSeconds

    static MailRelaySettings FromSettings();
};

struct TestMailMessage {
    QString SenderName = "TALVEX Message";
    QString Subject;
    QString Recipients; // a comma-separated address list
    QString Body = "This is a test transaction report from TALVEX";
};

// The addresses of a comma-separated list; none when the list is empty or holds an address that is not
// one (a line break, angle brackets, blanks inside or no "@").
std::optional<QStringList> ParseMailAddresses(const QString& list);

// Sends the message; false with a reason in *error when the settings, the message or the relay refuse it.
bool SendTestMail(const MailRelaySettings& relay, const TestMailMessage& message, QString* error = nullptr);
