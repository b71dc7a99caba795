// The video event links: with the external-player kind each live event of a reader that has a camera
// goes as one text line to that camera's video server, over one connection per server.
#include "video/DefineCamera.h"
#include "video/VideoModule.h"

#include "data/DataModule.h"
#include "services/MainShell.h"
#include "services/Preferences.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "platform/ads/Table.h"
#include "platform/csc/CscKit.h"
#include "platform/vcl/MessageBoxes.h"

namespace {
// How many bytes ConnectVideoLinks reads from a server's greeting after a new connection.
constexpr int GreetingBytes = 51;

void ShowVideoStatus(const QString& text)
{
    // Status text is dropped when the data module or its status callback is not set.
    if (DM && DM->ShowGeneralStatus)
        DM->ShowGeneralStatus(text);
}
} // namespace

void TVideoModule::ResetVideoLinks()
{
    // Every entry becomes free with channel -1; connections are not closed here, so callers close
    // them first.
    VideoLinks.fill(VideoLink {});
}

int TVideoModule::FindVideoLink(const QString& location, const QString& reader) const
{
    // The first match wins, so of two entries for one reader only the first receives events.
    for (int i = 0; i < VideoLinkCount; ++i)
        if (VideoLinks[i].location == location && VideoLinks[i].reader == reader)
            return i;
    return -1;
}

int TVideoModule::FindVideoLinkByServer(const QString& location, const QString& server) const
{
    // With two empty strings it finds the first free entry, since a free entry has both fields
    // empty.
    for (int i = 0; i < VideoLinkCount; ++i)
        if (VideoLinks[i].location == location && VideoLinks[i].server == server)
            return i;
    return -1;
}

bool TVideoModule::VideoLinksAutoConnect() const
{
    return prefs_.VideoAutoCon && IsExternalPlayer();
}

bool TVideoModule::OpenVideoClient(const QString& server, int port, int& channel)
{
    shell_.AddNetMessage(LoadLangString(4404) + QString("%1, port %2").arg(server).arg(port));
    // A negative result is an error code: it is logged and channel goes back to -1, so the caller
    // keeps no number.
    channel = Kit->cscClient(server, port);
    if (channel < 0) {
        LogVideoLinkError(channel);
        channel = -1;
        return false;
    }
    shell_.AddNetMessage(LoadLangString(4403));
    return true;
}

void TVideoModule::LogVideoLinkError(int code)
{
    shell_.AddNetMessage(QString("ERROR %1: ").arg(code));
    const QString text = csc::TCscKit::cscErrorText(code);
    if (!text.isEmpty())
        shell_.AddNetMessage(text);
}

void TVideoModule::ConnectVideoLinks(const QString& location)
{
    // A new connect replaces the links: the connections of the old ones are closed first.
    for (const VideoLink& link : VideoLinks)
        if (link.channel >= 0)
            Kit->cscClose(link.channel);
    ResetVideoLinks();

    ads::TAdsTable& t = *adsVideo;
    const bool wasOpen = t.Active();
    if (!wasOpen)
        t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
        if (TrimmedField("LOCATION") != location.trimmed())
            continue;
        const QString reader = TrimmedField("READER_ID");
        const QString server = TrimmedField("SRVR_IP");
        const int port = CameraPort(TrimmedField("SRVR_PORT"));
        if (port == 0) {
            shell_.AddNetMessage(LoadLangString(3287).arg(TrimmedField("CAM_DESCR"), TrimmedField("SRVR_PORT")));
            continue;
        }
        // Readers on one server share its connection: the new entry copies the server's entry,
        // channel included, and changes only the reader.
        const int shared = FindVideoLinkByServer(location, server);
        const int free = FindVideoLinkByServer(QString(), QString());
        // Once all ten entries are taken, the remaining camera rows get no link.
        if (free < 0)
            break;
        VideoLink& entry = VideoLinks[free];
        if (shared >= 0) {
            entry = VideoLinks[shared];
            entry.reader = reader;
            continue;
        }
        int channel = -1;
        // A failed open leaves the entry free for the next camera row.
        if (!OpenVideoClient(server, port, channel)) {
            ShowVideoStatus(LoadLangString(4407) + LoadLangString(4408));
            continue;
        }
        entry = VideoLink { location, reader, server, port, channel };
        // A server that sends nothing within GreetingWaitMs keeps its link; only the status text
        // differs.
        if (Kit->cscAwaitData(channel, GreetingWaitMs)) {
            Kit->cscGetString(channel, GreetingBytes); // the greeting's text is not used
            ShowVideoStatus(LoadLangString(4407) + LoadLangString(4423));
        } else {
            ShowVideoStatus(LoadLangString(4407) + LoadLangString(4408));
        }
    }
    // The table is left open or closed as it was found, and an open one is refreshed after the
    // link table changed.
    if (!wasOpen)
        t.Close();
    else
        t.Refresh();
    if (RzDBGrid1)
        RzDBGrid1->Reload();
}

void TVideoModule::DisconnectVideoLinks()
{
    // Entries sharing a server hold the same channel, so each channel number is closed once.
    QList<int> closed;
    for (const VideoLink& link : VideoLinks) {
        if (link.channel >= 0 && !closed.contains(link.channel)) {
            Kit->cscClose(link.channel);
            closed << link.channel;
        }
    }
    ResetVideoLinks();
    // With no connection closed the status line is cleared and no network message added.
    if (closed.isEmpty()) {
        ShowVideoStatus(QString());
        return;
    }
    ShowVideoStatus(LoadLangString(4410));
    shell_.AddNetMessage(LoadLangString(4410));
}

bool TVideoModule::IsVideoLinkConnected(int index)
{
    // An index outside the table counts as not connected.
    return index >= 0 && index < VideoLinkCount && Kit->cscIsConnected(VideoLinks[index].channel);
}

int TVideoModule::SendVideoLinkData(int index, const QByteArray& bytes)
{
    const int result = Kit->cscPutData(VideoLinks[index].channel, bytes);
    if (result < 0) {
        // A failed send disconnects every link, not only this one.
        LogVideoLinkError(result);
        btnDisconnectClick();
    }
    return result;
}

bool TVideoModule::SendEventLine(const QString& location, const QString& reader, const QByteArray& line)
{
    if (prefs_.DvrType == LoadLangString(1680))
        return false;
    // The reader is trimmed because ConnectVideoLinks stores trimmed READER_ID values.
    const int index = FindVideoLink(location, reader.trimmed());
    if (index < 0 || !IsVideoLinkConnected(index))
        return false;
    return SendVideoLinkData(index, line) >= 0;
}

void TVideoModule::btnConnectClick()
{
    // Without a connected location node nothing is connected and the user is told.
    if (!ConnectedLocationNode) {
        vcl::MessageDlg(LoadLangString(4409), vcl::MsgKind::Information, vcl::mbOK, RzDBGrid1);
        return;
    }
    ConnectVideoLinks(ConnectedLocationName());
}

void TVideoModule::btnDisconnectClick()
{
    DisconnectVideoLinks();
    if (adsVideo->Active())
        adsVideo->Refresh();
    if (RzDBGrid1)
        RzDBGrid1->Reload();
}
