#pragma once
// What the site tree and the contents list open in the program's other parts, handed to them as
// Neighbours.SitePane: the Holidays page, the holidays form's table and the database-mode time-zone
// editor.
#include "services/SitePaneTargets.h"

class THolidaysPage;
class TQVMainForm;

class ProgramSitePane final : public SitePaneTargets {
public:
    ProgramSitePane(TQVMainForm& form, THolidaysPage& holidaysPage);
    ~ProgramSitePane() override;

    void CloseHolidaysTable() override;
    void ShowHolidaysPage() override;
    void ShowTimeDateDialog() override;
    void SetTransactionViewScope(const QString& location, const QString& accessGroup, const QString& reader,
        int userNumber, int showReaderColumn) override;
    void UpdateTransactionCaption() override;
    // The Users page through the card-holder engine; no access group lists the whole location.
    void ApplyUserFieldCaptions() override;
    void SelectUserListLocation(const QString& location, const QString& accessGroup) override;
    // The one time-zone editor of the location, modal, freed when it closes.
    void OpenTimeZoneEditor(const TimeZoneEditorRequest& request) override;
    // The property dialogs of a new item and the wireless set-up, through their registered openers.
    void ShowNewConnectionGroupProperties(const QString& location, const QString& group) override;
    void ShowLocationProperties(const QString& location) override;
    void ShowWirelessSetup(int portHandle, int groupNumber, const QString& group) override;
    // The Video page's cameras, through the video part.
    void LoadLocationCameras(const QString& cameraDescription) override;

private:
    TQVMainForm& form_;
    THolidaysPage& holidaysPage_;
};

