/*
 * Sends one plain-text test message through an SMTP relay with libcurl, reading the relay from the
 * Mail settings section and the key through SecretSetting. SendTestMail refuses missing settings,
 * header values with line breaks and bad addresses. It then streams the CR LF message text to curl
 * from an Upload buffer through ReadUpload, with TLS required and the certificate checked. Each
 * failure returns false through Fail with a reason, and the deleters free the curl handle and
 * recipient list on every return.
 */
#include "preferences/TestMail.h"

#include "services/SecretSetting.h"
#include "platform/vcl/Registry.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>
#include <curl/curl.h>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QString Section = "Mail";

// A CR or LF in a header value would start a new header line, so SendTestMail refuses such values.
bool HasLineBreak(const QString& text)
{
    return text.contains('\r') || text.contains('\n');
}

// The message as it goes on the wire, lines ended by CR LF.
QByteArray MessageText(const TestMailMessage& message, const QString& sender, const QStringList& recipients)
{
    QByteArray text;
    const auto line = [&text](const QString& value) { text += value.toUtf8() + "\r\n"; };
    line("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date));
    line("From: \"" + message.SenderName + "\" <" + sender + ">");
    line("To: " + recipients.join(", "));
    line("Subject: " + message.Subject);
    line("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "@talvex>");
    line("MIME-Version: 1.0");
    line("Content-Type: text/plain; charset=UTF-8");
    line("Content-Transfer-Encoding: 8bit");
    line("");
    line(message.Body);
    return text;
}

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// libcurl's read callback: copies at most size times count bytes from the offset and advances it;
// returning 0 once the offset reaches the end tells curl the message is complete. A 1000-byte
// message with room for 16384 goes out in one call, then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype n = std::min(room, upload->data.size() - upload->offset);
    memcpy(buffer, upload->data.constData() + upload->offset, static_cast<size_t>(n));
    upload->offset += n;
    return static_cast<size_t>(n);
}

// Writes the reason only when a pointer was given, and returns false so a caller can return its
// result.
bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

MailRelaySettings MailRelaySettings::FromSettings()
{
    using vcl::Registry;
    MailRelaySettings s;
    s.Host = Registry::ReadString(Section, "RelayHost").trimmed();
    s.Port = Registry::ReadInteger(Section, "RelayPort", s.Port);
    s.User = Registry::ReadString(Section, "RelayUser");
    s.Key = SecretSetting::Read(Section, "RelayKey");
    s.Sender = Registry::ReadString(Section, "Sender").trimmed();
    s.CaFile = Registry::ReadString(Section, "CaFile");
    // 0 or less would let the mail library wait for ever: such a value takes the default. More than the
    // longest time-out is taken as the longest, so the milliseconds always fit.
    const int seconds = Registry::ReadInteger(Section, "Timeout", s.TimeoutMs / 1000);
    // Example: 45 gives 45000 ms, 900 gives 600000, and 0 or -5 leaves 30000.
    if (seconds > 0)
        s.TimeoutMs = std::min(seconds, MailRelaySettings::MaxTimeoutSeconds) * 1000;
    return s;
}

// Empty parts are skipped, so "a@b, ,c@d" gives two addresses, while one bad part or no part at
// all gives none. Each address needs exactly one @ and no blank, angle bracket, parenthesis,
// quote, comma, semicolon, colon or backslash.
std::optional<QStringList> ParseMailAddresses(const QString& list)
{
    static const QRegularExpression address(R"re(^[^\s<>()",;:@\\]+@[^\s<>()",;:@\\]+$)re");
    QStringList addresses;
    for (const QString& part : list.split(',')) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!address.match(trimmed).hasMatch())
            return std::nullopt;
        addresses << trimmed;
    }
    if (addresses.isEmpty())
        return std::nullopt;
    return addresses;
}

bool SendTestMail(const MailRelaySettings& relay, const TestMailMessage& message, QString* error)
{
    if (relay.Host.isEmpty() || relay.Sender.isEmpty() || relay.Key.isEmpty())
        return Fail(error, "no mail relay, sender or key is set up");
    for (const QString& header : { message.SenderName, message.Subject, message.Recipients, relay.Sender, relay.User })
        if (HasLineBreak(header))
            return Fail(error, "a header holds a line break");
    const std::optional<QStringList> recipients = ParseMailAddresses(message.Recipients);
    if (!recipients)
        return Fail(error, "no valid recipient");
    if (!ParseMailAddresses(relay.Sender))
        return Fail(error, "the sender is no address");

    // A function-local static: curl_global_init runs once, on the first call, and a failure then
    // makes every later call fail without retrying.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return Fail(error, "the mail library could not start");
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Fail(error, "the mail library could not start");
    CURL* c = curl.get();

    // SMTPS on its own port, else STARTTLS that the relay must offer: never a plain session.
    const bool implicitTls = relay.Port == 465;
    const QByteArray url
        = QString("%1://%2:%3").arg(implicitTls ? "smtps" : "smtp", relay.Host).arg(relay.Port).toUtf8();
    const QByteArray user = relay.User.toUtf8();
    const QByteArray key = relay.Key.toUtf8();
    const QByteArray from = "<" + relay.Sender.toUtf8() + ">";
    const QByteArray caFile = relay.CaFile.toUtf8();
    std::unique_ptr<curl_slist, ListDeleter> to;
    for (const QString& recipient : *recipients) {
        // curl_slist_append returns the list's head, which is the same pointer once the list is
        // non-empty, or null leaving the list intact. Releasing before reset keeps unique_ptr from
        // freeing the list it is handed back.
        curl_slist* grown = curl_slist_append(to.get(), ("<" + recipient.toUtf8() + ">").constData());
        if (!grown)
            return Fail(error, "out of memory");
        to.release();
        to.reset(grown);
    }
    // The recipient list and this buffer must outlive curl_easy_perform, since curl keeps pointers
    // to them; string options are copied by libcurl.
    Upload upload { MessageText(message, relay.Sender, *recipients) };

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, implicitTls ? "smtps" : "smtp");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // 1 and 2 make curl check the certificate chain and that the certificate names the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, key.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, to.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // One value bounds both connecting and the whole transfer; FromSettings keeps it at most
    // 600000, which fits a long.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(relay.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(relay.TimeoutMs));
    // Stops curl from using signals for its time-outs, which would disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK)
        return Fail(error, QString::fromUtf8(curl_easy_strerror(result)));
    return true;
}
