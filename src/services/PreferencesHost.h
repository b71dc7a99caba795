#pragma once
// What the preferences dialog TTransColorsForm needs of the main window, whose preference members it
// edits: the members themselves and the window's parts that follow them.
struct TPreferences;
class QString;

class PreferencesHost {
public:
    virtual ~PreferencesHost() = default;

    // The main window's preference members (read at its first show, written at its close).
    virtual TPreferences& EditedPreferences() = 0;
    // Repaints the transaction grid, the transaction view and the card-holder grid.
    virtual void RepaintPreferenceGrids() = 0;
    // Alternate-row shading of the four grids, on exactly when "turnOffShading" is off.
    virtual void ApplyGridShading() = 0;
    virtual void ApplyUserFieldCaptions() = 0;
    virtual void SetPaneVisibility() = 0;
    // The site list draws each door state in its style from the members from now on.
    virtual void ApplyDoorStateStyles() = 0;
    // Builds the site tree again from the site tables.
    virtual void RebuildSiteTree() = 0;
    virtual void ShowSplashStatus(const QString& text) = 0;
};
