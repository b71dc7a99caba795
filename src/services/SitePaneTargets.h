#pragma once
// What the site tree and the contents list open in other parts of the program: the time-and-date
// dialog, the holidays, users, transactions and video pages, and the time-zone form. Start-up hands an
// implementation over once those parts exist; until then (Neighbours.SitePane null, or a method not
// overridden) the command does nothing.
#include <QString>

// How the time-zone form is to be opened for the explorer.
struct TimeZoneEditorRequest {
    QString Caption;
    QString Location;
    bool DoorSchedule = false; // the door-schedule editor: no zone number box, no Send All
    bool SingleZone = false;
    int ZoneNumber = 0;
    // Reader mode: the zones of one reader read from and sent to it, not the location's database list.
    bool ReaderMode = false;
    int Port = 0;
    int Node = 0;
    int ReaderModel = 0;
    bool DelayGroupShown = true;
    bool SendAllowed = true; // off for an operator who may not change settings
    // Answer: the editor sent zones to the reader.
    mutable bool Sent = false;
};

class SitePaneTargets {
public:
    virtual ~SitePaneTargets() = default;

    // TfrmTimeDate, modal, for the connected location.
    virtual void ShowTimeDateDialog() { }
    // Closes the holidays form's table (every selection in the site tree does).
    virtual void CloseHolidaysTable() { }
    // The Holidays page for SelectedLocationNode's location.
    virtual void ShowHolidaysPage() { }
    // The transaction view's scope; an empty text or 0 means no restriction; showReaderColumn 1 shows
    // the reader column, 0 the location column.
    virtual void SetTransactionViewScope(const QString& /*location*/, const QString& /*accessGroup*/,
        const QString& /*reader*/, int /*userNumber*/, int /*showReaderColumn*/)
    {
    }
    virtual void UpdateTransactionCaption() { }
    // The Users page: the operator's custom field captions, and the card holders of a location (all when
    // empty), restricted to an access group when one is given.
    virtual void ApplyUserFieldCaptions() { }
    virtual void SelectUserListLocation(const QString& /*location*/, const QString& /*accessGroup*/) { }
    // The camera choice of the Video page for SelectedLocationNode's location; "0" selects none.
    virtual void LoadLocationCameras(const QString& /*cameraDescription*/) { }
    // Shows the time-zone form modally as asked.
    virtual void OpenTimeZoneEditor(const TimeZoneEditorRequest& /*request*/) { }
    // The property dialogs a new item opens: the group properties on their Connection page for a new
    // connection group, the location properties for a new location; modal.
    virtual void ShowNewConnectionGroupProperties(const QString& /*location*/, const QString& /*group*/) { }
    virtual void ShowLocationProperties(const QString& /*location*/) { }
    // The wireless reader set-up of a connected connection group, modal.
    virtual void ShowWirelessSetup(int /*portHandle*/, int /*groupNumber*/, const QString& /*group*/) { }
};
