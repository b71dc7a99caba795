#pragma once
// The video part of the program: the camera table "VideoCom" with the preferences dialog's Video page and
// its camera dialog, the main window's Video page (camera list, recorder login, live view, clips, external
// player) and the event links that send each live event of a reader to its video server. One instance,
// made at start-up; it holds the video members of the main window and of the preferences dialog.
#include "services/VideoEventLinks.h"
#include "services/VideoServices.h"
#include "video/RecorderConnection.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class MainShell;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGrid;
class TfrmDefineCamera;
class TNavigator;
struct TPreferences;
namespace csc {
class TCscKit;
}
namespace ads {
class TAdsConnection;
class TAdsTable;
} // namespace ads
namespace vcl {
class TTimer;
}
namespace video {
class TransactionClips;
class VideoPage;
} // namespace video

class TVideoModule final : public QObject, public VideoServices, public VideoEventLinks {
    Q_OBJECT
public:
    // prefs: the main window's preference members (the recorder kind, auto connect, clip seconds).
    TVideoModule(TPreferences& prefs, MainShell& shell, ads::TAdsConnection& connection, QObject* parent = nullptr);
    ~TVideoModule() override;

    // Builds the controls of the main window's Video page into its sheet.
    void BuildMainVideoPage(QWidget& tabSheetVideo);

    // ---- VideoServices ----
    void LoadLocationCameras(const QString& cameraDescription) override;
    void BuildPreferencesPage(QWidget& sheetVideo, std::function<void()> dvrTypeHandled) override;
    void PreferencesShow() override;
    void PreferencesOk() override;
    void PreferencesCancel() override;
    void PreferencesPageActive(bool active) override;
    void ResetVideoLinks() override;
    bool VideoLinksAutoConnect() const override;
    void ConnectVideoLinks(const QString& location) override;
    void DisconnectVideoLinks() override;
    // ---- VideoEventLinks ----
    bool SendEventLine(const QString& location, const QString& reader, const QByteArray& line) override;

    // The recorder kind in force (TQVMainForm::DVRType).
    QString DvrType() const;
    bool IsHikVision() const;
    bool IsExternalPlayer() const;

    // ==== Cameras and recorder kinds ====
    // The camera table with its calculated fields ReaderLoc and Connected.
    std::unique_ptr<ads::TAdsTable> adsVideo;
    // The preferences dialog's Video page (sheetVideo).
    QLabel* lblDvrType = nullptr;
    QComboBox* RzCBoxDVRTrpe = nullptr;
    QGroupBox* RzGrpBxCamRdr = nullptr;
    TDBGrid* RzDBGrid1 = nullptr;
    TNavigator* RzDBNavigator1 = nullptr;
    QLabel* lblVid1 = nullptr;
    QLabel* lblVid2 = nullptr;
    QLabel* lblVid3 = nullptr;
    QLineEdit* rzEdtVidSecBefore = nullptr;
    QLineEdit* rzEdtVidSecAfter = nullptr;
    // The main window's camera list (RzCBoxVideo) and the recorder of the loaded camera.
    QComboBox* RzCBoxVideo = nullptr;
    RecorderConnection Recorder;
    // How the camera dialog runs modally; tests answer it instead.
    std::function<int(TfrmDefineCamera&)> ExecCameraDialog;

    void RzCBoxDVRTrpeChange();
    void sheetVideoShow();
    // A navigator button, after the navigator's own action: Insert and Edit open the camera dialog,
    // Delete (confirmed) removes the row and packs the table.
    void RzDBNavigator1Click(int button);
    void adsVideoCalcFields();
    void RzCBoxVideoChange();
    // Stores the recorder passwords still kept in clear text enciphered (a database of an older version).
    void EncipherClearCameraPasswords();
    // The clear text of a stored SRVR_PASS; empty when it cannot be read with this site's key.
    QString CameraPassword(const QString& stored) const;
    // The database folder, where the site key lies.
    QString DatabaseFolder() const;
    // ==== end of cameras and recorder kinds ====

    // ==== Recorder login and live view ====
    bool VideoActive = false;
    void SwitchLiveVideo(bool active, bool startLive);
    // The main window's tmrHIKDVRPlay (clip progress) and videoSequenceTmr (starts a run of clips).
    void SetVideoTimers(vcl::TTimer* tmrHIKDVRPlay, vcl::TTimer* videoSequenceTmr);
    // The Video page's tool bar, video panel and recorder control, made by BuildMainVideoPage.
    std::unique_ptr<video::VideoPage> Page;
    // ==== end of recorder login and live view ====

    // ==== Transaction clips and the external player ====
    std::unique_ptr<video::TransactionClips> Clips;
    void BindVideoCommands(QWidget& mainWindow) override;
    void ApplyVideoCommandVisibility(bool afterPreferences) override;
    // The commands, by the transaction view they take their transaction from.
    void Reviewvideoclip2Click();                  // Transactions page: Show Clip
    void ShowVideoClip1Click();                    // live view: Show Clip
    void DownloadVideoClip3Click();                // Transactions page: Download Clip
    void DownloadVideoClip1Click();                // live view: Download Clip
    void ShowAllClipsfromSelectedTransaction1Click(); // Transactions page: Show All Clips
    void ShowAllClipsfromSelectedTransaction2Click(); // live view: Show All Clips
    void videoSequenceTmrTimer();
    void LaunchPlayerClick();
    void LaunchLiveVideoClick();
    // ==== end of transaction clips and the external player ====

    // ==== Video event link ====
    // The link controls of the preferences dialog's Video page.
    QCheckBox* cBoxVideoAutoCon = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnDisconnect = nullptr;
    // One entry of the link table: a camera row of the connected location with its server's connection.
    struct VideoLink {
        QString location; // empty (with server) = free entry
        QString reader;
        QString server;
        int port = 0;
        int channel = -1; // the kit's connection number; -1 = none
        bool Free() const { return location.isEmpty() && server.isEmpty(); }
    };
    static constexpr int VideoLinkCount = 10;
    std::array<VideoLink, VideoLinkCount> VideoLinks {};
    // The client connections to the video servers; released only when the program ends.
    std::unique_ptr<csc::TCscKit> Kit;
    // How long a new connection waits for the server's greeting.
    int GreetingWaitMs = 3000;

    int FindVideoLink(const QString& location, const QString& reader) const;
    int FindVideoLinkByServer(const QString& location, const QString& server) const;
    bool IsVideoLinkConnected(int index);
    int SendVideoLinkData(int index, const QByteArray& bytes);
    bool OpenVideoClient(const QString& server, int port, int& channel);
    void LogVideoLinkError(int code);
    void btnConnectClick();
    void btnDisconnectClick();
    // ==== end of video event link ====

private:
    void OpenCameraDialog(bool inserting);
    void PackCameras();
    QString TrimmedField(const char* name) const;

    TPreferences& prefs_;
    MainShell& shell_;
    ads::TAdsConnection& connection_;
    std::function<void()> dvrTypeHandled_;
    vcl::TTimer* tmrHIKDVRPlay_ = nullptr;
    vcl::TTimer* videoSequenceTmr_ = nullptr;
    QWidget* mainWindow_ = nullptr;
};
