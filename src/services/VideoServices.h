#pragma once
// What the main window, the preferences dialog and the site explorer ask of the video part: the cameras
// of the readers, the recorder's live view and clips, the external player and the event links to the
// video servers. The part lives in a higher folder and implements this interface.
#include <QString>

#include <functional>

class QWidget;

// The recorder kinds besides "None" (text 1680): their list texts, never translated.
inline const QString HikVisionKind = QStringLiteral("HIK Vision");
inline const QString ExternalPlayerKind = QStringLiteral("External Player");

class VideoServices {
public:
    virtual ~VideoServices() = default;

    // ---- Cameras and recorder kinds ----
    // Fills the Video page's camera list with the cameras of the selected location and loads the settings
    // of the camera of that description ("0": the first camera).
    virtual void LoadLocationCameras(const QString& cameraDescription) = 0;
    // The preferences dialog's Video page: its controls are built into the dialog's sheet; the hooks run
    // at the dialog's show, OK, Apply, Cancel and page change. dvrTypeHandled is the dialog's flag that
    // its OK rebuilds the site tree.
    virtual void BuildPreferencesPage(QWidget& sheetVideo, std::function<void()> dvrTypeHandled) = 0;
    virtual void PreferencesShow() = 0;
    virtual void PreferencesOk() = 0;
    virtual void PreferencesCancel() = 0;
    virtual void PreferencesPageActive(bool active) = 0;

    // ---- Event links to the video servers ----
    // Makes all ten links free (the main window's first show).
    virtual void ResetVideoLinks() = 0;
    // True when a connected location opens its links at once: auto connect is on and the recorder kind
    // is the external-player kind.
    virtual bool VideoLinksAutoConnect() const = 0;
    // Opens one connection per video server of the location's cameras.
    virtual void ConnectVideoLinks(const QString& location) = 0;
    // Closes every link.
    virtual void DisconnectVideoLinks() = 0;

    // ---- Recorder login, live view, clips and the external player ----
    // Binds the video commands of the main window's menus, pop-ups and transaction tool bar (and adds the
    // external player's), all hidden until ApplyVideoCommandVisibility shows those of the recorder kind.
    virtual void BindVideoCommands(QWidget& mainWindow) = 0;
    // Shows the commands of the recorder kind: at the main window's first show, or after the preferences'
    // OK applied a new kind (the main menu's Video sub-menu then keeps its state).
    virtual void ApplyVideoCommandVisibility(bool afterPreferences) = 0;
    // ---- end of recorder entries ----
};
