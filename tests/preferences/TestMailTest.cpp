// The preferences' test mail against a real mail relay on 127.0.0.1 that the test starts: STARTTLS and
// AUTH required, with a certificate signed by the tests' CA; then a relay without TLS, a refused key, an
// untrusted certificate and headers with line breaks.
#include "PreferencesTestHost.h"

#include "preferences/TestMail.h"
#include "preferences/TransColorsForm.h"
#include "services/NeighbourServices.h"
#include "services/SecretSetting.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "support/FakeCloud.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

namespace {

// This is the key the relay accepts for relay-user. SetUpRelay writes it by default.
const QString Key = "rk.Qm4p-Zt8wXc2-Lk9s";

// The relay as a child process; it stops when the test closes its input.
class Relay {
public:
    // Tls and Untrusted both use STARTTLS and AUTH, with the server or the rogue certificate pair.
    // Plain passes --plain to the relay.
    enum class Kind { Tls, Plain, Untrusted };

    // The relay listens on a free port and finds its certificates in the folder of the tests' CA
    // file. It stores each message it gets in its own temporary folder.
    explicit Relay(Kind kind)
        : port_(serverprocess::FreePort())
    {
        const QDir certificates = QFileInfo(FakeCloud::CaFile()).dir();
        const QString name = kind == Kind::Untrusted ? "rogue" : "server";
        QStringList arguments { TALVEX_SMTP_RELAY, "--port", QString::number(port_), "--out", folder.path(), "--user",
            "relay-user", "--password", Key, "--cert", certificates.filePath(name + ".pem"), "--key",
            certificates.filePath(name + ".key") };
        if (kind == Kind::Plain)
            arguments << "--plain";
        // The system interpreter, which the Debian package of the relay library serves.
        process_.start("/usr/bin/python3", arguments);
        // Ready is true only if the process starts within 10 s and its first output within 20 s
        // contains "ready". Tests assert on it, so a relay that did not start stops the test
        // before any send fails for that reason.
        ready_ = process_.waitForStarted(10000) && process_.waitForReadyRead(20000)
            && process_.readAllStandardOutput().contains("ready");
    }
    // Closing its input asks the relay to stop. If it has not ended within 10 s it is killed, and
    // the last wait collects it.
    ~Relay()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    bool Ready() const { return ready_; }
    int Port() const { return port_; }
    // Messages are stored as 0.eml, 1.eml and so on. Reading stops at the first missing number.
    QList<QByteArray> Messages() const
    {
        QList<QByteArray> messages;
        for (int n = 0; QFile::exists(folder.file(QString("%1.eml").arg(n))); ++n)
            messages << folder.read(QString("%1.eml").arg(n));
        return messages;
    }
    // wire.log holds the session as the relay saw it.
    QByteArray Wire() const { return folder.read("wire.log"); }

private:
    TempFolder folder;
    int port_;
    QProcess process_;
    bool ready_ = false;
};

// Writes the mail settings the dialog reads: host, port, user, sender, CA file and a 10 s
// time-out. The key goes through SecretSetting, so the stored value is not the key itself.
void SetUpRelay(int port, const QString& key = Key)
{
    vcl::Registry::WriteString("Mail", "RelayHost", "127.0.0.1");
    vcl::Registry::WriteInteger("Mail", "RelayPort", port);
    vcl::Registry::WriteString("Mail", "RelayUser", "relay-user");
    vcl::Registry::WriteString("Mail", "Sender", "alerts@site.example");
    vcl::Registry::WriteString("Mail", "CaFile", FakeCloud::CaFile());
    vcl::Registry::WriteInteger("Mail", "Timeout", 10);
    SecretSetting::Write("Mail", "RelayKey", key);
}

struct TestMailTest : ::testing::Test {
    vcl::MessageBoxRecorder boxes;
    PreferencesTestHost host;
    TTransColorsForm dialog { host };

    // Clears the recorder first, so the result holds only this send's message boxes, joined with
    // "|". A null subject leaves the subject field as it is, which gives the default subject
    // checked in the first test.
    QString SendFromTheDialog(const QString& recipients, const QString& subject = {})
    {
        boxes.Clear();
        dialog.findChild<QLineEdit*>("rzEdtEmailRecipient")->setText(recipients);
        if (!subject.isNull())
            dialog.findChild<QLineEdit*>("rzEdtSubject")->setText(subject);
        dialog.findChild<QPushButton*>("btnTestEmail")->click();
        return boxes.Texts().join("|");
    }
};

} // namespace

TEST_F(TestMailTest, TheRelayGetsSenderSubjectBodyAndEachRecipientOverStartTls)
{
    Relay relay(Relay::Kind::Tls);
    ASSERT_TRUE(relay.Ready());
    SetUpRelay(relay.Port());
    // The Notifications group stays hidden; its Test button still sends.
    EXPECT_TRUE(dialog.rzGrpBxNotify->isHidden());
    // Spaces around the list and the comma are dropped, and each address becomes its own RCPT TO
    // line.
    EXPECT_EQ(SendFromTheDialog(" ops@site.example, guard@site.example "), "Message sent!");

    const QList<QByteArray> messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QByteArray& m = messages[0];
    // Each .eml file holds the envelope lines, a blank line, and then the message with CRLF line
    // ends.
    EXPECT_TRUE(m.startsWith("MAIL FROM:alerts@site.example\nRCPT TO:ops@site.example\nRCPT TO:guard@site.example\n\n"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("From: \"TALVEX Message\" <alerts@site.example>\r\n"));
    EXPECT_TRUE(m.contains("To: ops@site.example, guard@site.example\r\n"));
    EXPECT_TRUE(m.contains("Subject: TALVEX Transaction Notice\r\n"));
    EXPECT_TRUE(m.endsWith("\r\n\r\nThis is a test transaction report from TALVEX\r\n"));
    // The key is kept enciphered in the settings.
    EXPECT_NE(vcl::Registry::ReadString("Mail", "RelayKey"), Key);
}

TEST_F(TestMailTest, EveryRefusalEndsInUnableToSend)
{
    {
        SCOPED_TRACE("a relay without TLS never sees the key");
        Relay relay(Relay::Kind::Plain);
        ASSERT_TRUE(relay.Ready());
        SetUpRelay(relay.Port());
        EXPECT_EQ(SendFromTheDialog("ops@site.example"), "Unable to send message!");
        const QByteArray wire = relay.Wire();
        EXPECT_TRUE(wire.contains("EHLO")) << wire.toStdString();
        EXPECT_FALSE(wire.contains("AUTH")) << wire.toStdString();
        EXPECT_FALSE(wire.contains(Key.toUtf8()));
        // This checks the PLAIN credentials in base64. The 12 bytes are a NUL, the 10 characters
        // of relay-user and a second NUL, followed by the key.
        EXPECT_FALSE(wire.contains(QByteArray("\0relay-user\0", 12).append(Key.toUtf8()).toBase64()));
    }
    {
        SCOPED_TRACE("a refused key");
        Relay relay(Relay::Kind::Tls);
        ASSERT_TRUE(relay.Ready());
        // The relay refuses the wrong key, so no message is stored.
        SetUpRelay(relay.Port(), "not-the-key");
        EXPECT_EQ(SendFromTheDialog("ops@site.example"), "Unable to send message!");
        EXPECT_TRUE(relay.Messages().isEmpty());
    }
    {
        SCOPED_TRACE("a certificate nobody signed");
        // The rogue certificate is not signed by the CA in CaFile, so the client must refuse the
        // connection.
        Relay relay(Relay::Kind::Untrusted);
        ASSERT_TRUE(relay.Ready());
        SetUpRelay(relay.Port());
        EXPECT_EQ(SendFromTheDialog("ops@site.example"), "Unable to send message!");
        EXPECT_TRUE(relay.Messages().isEmpty());
    }
    {
        SCOPED_TRACE("no key set up: nothing stands in for it");
        Relay relay(Relay::Kind::Tls);
        ASSERT_TRUE(relay.Ready());
        // A null key is stored, and the send must fail rather than go on without one.
        SetUpRelay(relay.Port(), QString());
        EXPECT_EQ(SendFromTheDialog("ops@site.example"), "Unable to send message!");
        EXPECT_TRUE(relay.Messages().isEmpty());
    }
}

TEST_F(TestMailTest, LineBreaksInHeadersAndBadRecipientsAreRefusedBeforeAnythingIsSent)
{
    Relay relay(Relay::Kind::Tls);
    ASSERT_TRUE(relay.Ready());
    SetUpRelay(relay.Port());
    // Each case holds a CR or LF in a header or a recipient, or gives no usable address. All of
    // them must fail before the relay gets anything, which is checked once after the loop.
    const struct {
        const char* name;
        QString recipients;
        QString subject;
    } cases[] = {
        { "CR LF in the subject", "ops@site.example", "Notice\r\nBcc: all@elsewhere.example" },
        { "LF in the subject", "ops@site.example", "Notice\nBcc: all@elsewhere.example" },
        { "CR in a recipient", "ops@site.example\r", "Notice" },
        { "an address with a header after it", "ops@site.example\r\nBcc: x@y.example", "Notice" },
        { "no recipient", " , ", "Notice" },
        { "not an address", "ops at site", "Notice" },
        { "angle brackets", "<ops@site.example>", "Notice" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendFromTheDialog(c.recipients, c.subject), "Unable to send message!");
    }
    EXPECT_TRUE(relay.Messages().isEmpty());

    // Empty items between commas are skipped.
    EXPECT_EQ(ParseMailAddresses("a@b.example,,c@d.example"), (QStringList { "a@b.example", "c@d.example" }));
}

TEST_F(TestMailTest, ATimeoutOutsideItsRangeTakesTheDefaultOrTheLongestWaitAndStillSends)
{
    Relay relay(Relay::Kind::Tls);
    ASSERT_TRUE(relay.Ready());
    SetUpRelay(relay.Port());
    const int longest = MailRelaySettings::MaxTimeoutSeconds * 1000;
    // Values whose milliseconds overflow an int once gave no time-out at all, or one of 704 ms.
    const struct {
        int seconds;
        int milliseconds;
    } cases[] = { { 0, MailRelaySettings().TimeoutMs }, { -5, MailRelaySettings().TimeoutMs }, { 1, 1000 },
        { MailRelaySettings::MaxTimeoutSeconds, longest }, { MailRelaySettings::MaxTimeoutSeconds + 1, longest },
        { 3000000, longest }, { 4294968, longest }, { std::numeric_limits<int>::max(), longest } };
    for (const auto& c : cases) {
        vcl::Registry::WriteInteger("Mail", "Timeout", c.seconds);
        EXPECT_EQ(MailRelaySettings::FromSettings().TimeoutMs, c.milliseconds) << c.seconds;
    }
    // A time-out of 0 takes the default, and the send still succeeds.
    vcl::Registry::WriteInteger("Mail", "Timeout", 0);
    EXPECT_EQ(SendFromTheDialog("ops@site.example"), "Message sent!");
    EXPECT_EQ(relay.Messages().size(), 1);
}
