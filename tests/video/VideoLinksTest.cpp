// The event links against the simulated video server: one connection per server of the connected
// location, the store's line sent byte for byte, and what a silent, closed or refused server, a failed
// send and a disconnect leave.
#include "VideoFixture.h"

#include "sim/VideoServer.h"

#include "platform/csc/CscKit.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTcpServer>

namespace {

class VideoLinksTest : public VideoFixture {
protected:
    VideoLinksTest()
    {
        prefs.DvrType = ExternalPlayerKind;
        video->GreetingWaitMs = 2000;
    }
    void AddServerCameras(const QString& location, const QStringList& readers, std::uint16_t port,
        const QString& server = "127.0.0.1")
    {
        for (const QString& reader : readers)
            AddCamera({ location, reader, reader + " camera", server, QString::number(port) });
    }
    int UsedLinks() const
    {
        int used = 0;
        for (const auto& link : video->VideoLinks)
            used += link.Free() ? 0 : 1;
        return used;
    }
    const QString connectedStatus = LoadLangString(4407) + LoadLangString(4423);
    const QString failedStatus = LoadLangString(4407) + LoadLangString(4408);
};

// A port of this machine on which nothing listens.
std::uint16_t ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(VideoLinksTest, TwoReadersOfOneServerShareOneConnectionAndTheLineArrivesByteForByte)
{
    VideoServer server;
    AddServerCameras("Main", { "Front Door", "Back Door" }, server.Port());
    AddServerCameras("Other", { "Gate" }, server.Port());

    video->ConnectVideoLinks("Main");

    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(UsedLinks(), 2);
    const int front = video->FindVideoLink("Main", "Front Door");
    const int back = video->FindVideoLink("Main", "Back Door");
    ASSERT_GE(front, 0);
    ASSERT_GE(back, 0);
    EXPECT_EQ(video->VideoLinks[front].channel, video->VideoLinks[back].channel);
    EXPECT_EQ(video->FindVideoLink("Other", "Gate"), -1);
    EXPECT_EQ(status, connectedStatus);
    EXPECT_EQ(shell.lines,
        (QStringList { LoadLangString(4404) + QString("127.0.0.1, port %1").arg(server.Port()), LoadLangString(4403) }));

    const QByteArray line = "TRANS: 09/03/2026 08:15 - Valid Entry - 100 - Back Door/Main\r\n";
    EXPECT_TRUE(video->SendEventLine("Main", "Back Door", line));
    ASSERT_TRUE(server.WaitForBytes(line.size()));
    EXPECT_EQ(server.Received(), line);
    // A reader without a camera sends nothing.
    EXPECT_FALSE(video->SendEventLine("Main", "Side Door", line));
    // With no recorder kind nothing is sent either.
    prefs.DvrType = LoadLangString(1680);
    EXPECT_FALSE(video->SendEventLine("Main", "Back Door", line));
}

// Waits (bounded) until the link sees its server's close.
bool SeesClose(TVideoModule& video, int index)
{
    QDeadlineTimer deadline(5000);
    while (video.IsVideoLinkConnected(index))
        if (deadline.hasExpired())
            return false;
    return true;
}

TEST_F(VideoLinksTest, SilentClosingAndRefusingServers)
{
    video->GreetingWaitMs = 100;
    VideoServer silent(VideoServer::Mode::Silent);
    VideoServer closing(VideoServer::Mode::Closing);
    const std::uint16_t refused = ClosedPort();
    const QByteArray line = "TRANS: \r\n";
    struct Case {
        const char* name;
        std::uint16_t port;
        QString status;
        bool linked;
        QStringList paneAfterAttempt;
    };
    const QString code = QString("ERROR %1: ").arg(csc::Refused);
    for (const Case& c : { Case { "silent", silent.Port(), failedStatus, true, { LoadLangString(4403) } },
             Case { "closing", closing.Port(), connectedStatus, true, { LoadLangString(4403) } },
             Case { "refused", refused, failedStatus, false, { code, csc::TCscKit::cscErrorText(csc::Refused) } } }) {
        const QString location = c.name;
        AddServerCameras(location, { "Door" }, c.port);
        shell.lines.clear();
        video->ConnectVideoLinks(location);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(shell.lines.mid(1), c.paneAfterAttempt) << c.name;
        const int index = video->FindVideoLink(location, "Door");
        EXPECT_EQ(index >= 0, c.linked) << c.name;
    }

    // A silent server still takes the lines; a closed one gets none and the link reports it.
    video->ConnectVideoLinks("silent");
    EXPECT_TRUE(video->SendEventLine("silent", "Door", line));
    EXPECT_TRUE(silent.WaitForBytes(line.size()));
    video->ConnectVideoLinks("closing");
    ASSERT_TRUE(SeesClose(*video, video->FindVideoLink("closing", "Door")));
    EXPECT_FALSE(video->SendEventLine("closing", "Door", line));
}

TEST_F(VideoLinksTest, ARefusingServerLeavesTheOtherServersLinksOpen)
{
    VideoServer good;
    AddServerCameras("Main", { "Front" }, ClosedPort());
    AddServerCameras("Main", { "Back" }, good.Port());

    video->ConnectVideoLinks("Main");

    EXPECT_EQ(video->FindVideoLink("Main", "Front"), -1);
    const QByteArray line = "TRANS: - Back/Main\r\n";
    EXPECT_TRUE(video->SendEventLine("Main", "Back", line));
    EXPECT_TRUE(good.WaitForBytes(line.size()));
    EXPECT_EQ(good.Received(), line);
}

TEST_F(VideoLinksTest, AFailedSendClosesEveryLinkAndDisconnectReportsOnlyWhatItClosed)
{
    VideoServer first;
    VideoServer second;
    // Servers are told apart by their address.
    AddServerCameras("Main", { "Front" }, first.Port(), "localhost");
    AddServerCameras("Main", { "Back" }, second.Port());
    video->ConnectVideoLinks("Main");
    ASSERT_EQ(UsedLinks(), 2);
    EXPECT_EQ(video->Kit->OpenCount(), 2);

    // The connection goes away under the link: the send fails, is logged, and every link is closed.
    const int front = video->FindVideoLink("Main", "Front");
    video->Kit->cscClose(video->VideoLinks[front].channel);
    shell.lines.clear();
    EXPECT_LT(video->SendVideoLinkData(front, "TRANS: \r\n"), 0);
    EXPECT_EQ(shell.lines,
        (QStringList { QString("ERROR %1: ").arg(csc::NotConnected), csc::TCscKit::cscErrorText(csc::NotConnected),
            LoadLangString(4410) }));
    EXPECT_EQ(status, LoadLangString(4410));
    EXPECT_EQ(UsedLinks(), 0);
    EXPECT_EQ(video->Kit->OpenCount(), 0);

    // A disconnect with nothing open clears the status and adds no line.
    shell.lines.clear();
    video->DisconnectVideoLinks();
    EXPECT_EQ(status, QString());
    EXPECT_TRUE(shell.lines.isEmpty());

    // Reconnecting replaces the links without leaving the old connections open.
    video->ConnectVideoLinks("Main");
    video->ConnectVideoLinks("Main");
    EXPECT_EQ(video->Kit->OpenCount(), 2);
    video->DisconnectVideoLinks();
    EXPECT_EQ(status, LoadLangString(4410));
    EXPECT_EQ(video->Kit->OpenCount(), 0);
}

TEST_F(VideoLinksTest, ConnectButtonNeedsAConnectedLocation)
{
    VideoServer server;
    AddServerCameras("Main", { "Front" }, server.Port());
    video->btnConnect->click();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4409) });
    EXPECT_EQ(server.Connections(), 0);

    ConnectLocation("Main");
    video->btnConnect->click();
    EXPECT_EQ(server.Connections(), 1);
    video->btnDisconnect->click();
    EXPECT_EQ(UsedLinks(), 0);
}

} // namespace
