#pragma once
// The main window as far as the preferences dialog uses it: its preference members and a record of the
// parts it asked the window to follow.
#include "services/Preferences.h"
#include "services/PreferencesHost.h"

#include <QString>
#include <QStringList>

struct PreferencesTestHost : PreferencesHost {
    TPreferences prefs;
    QStringList calls;
    QStringList splashLines;

    PreferencesTestHost() { prefs.SetTextDefaults(); }

    TPreferences& EditedPreferences() override { return prefs; }
    void RepaintPreferenceGrids() override { calls << "RepaintPreferenceGrids"; }
    void ApplyGridShading() override { calls << "ApplyGridShading"; }
    void ApplyUserFieldCaptions() override { calls << "ApplyUserFieldCaptions"; }
    void SetPaneVisibility() override { calls << "SetPaneVisibility"; }
    void ApplyDoorStateStyles() override { calls << "ApplyDoorStateStyles"; }
    void RebuildSiteTree() override { calls << "RebuildSiteTree"; }
    void ShowSplashStatus(const QString& text) override { splashLines << text; }
};
