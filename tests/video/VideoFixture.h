/*
 * Base fixture for the video tests. It opens the data module in a temporary folder, publishes it
 * through the global DM, and builds one TVideoModule on the fixture's preferences, recording shell
 * and database connection. Helpers append rows to the VideoCom and READERS.DBF tables, read camera
 * rows back, and point the global selected and connected location nodes at the fixture's own tree
 * items. Derived constructors run after this one, so they can change prefs.DvrType or module
 * settings before any test body. Teardown resets the module first and then clears those globals
 * while their targets still exist.
 */
#pragma once
// The video part on a real database in a temporary folder, with its preferences page and its main-window
// camera list built into bare sheets; the main window is a shell that records the pane lines.
#include "video/VideoModule.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/Preferences.h"
#include "services/SiteTreeNodes.h"
#include "support/OpenDataModule.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class VideoTestShell : public MainShell {
public:
    QStringList lines;
    void AddNetMessage(const QString& text) override { lines << text; }
    TMainFormState& RunState() override { return state_; }
    QWidget* DialogParent() override { return nullptr; }
    QTreeWidget* SiteTree() override { return nullptr; }
    QTreeWidget* ContentsList() override { return nullptr; }
    bool DetailsView() const override { return false; }
    void BuildExplorerTree() override { }
    void OpenTimeZoneList() override { }
    void OpenTimeZoneForm(bool, int) override { }
    void SetStatusPaneText(StatusPane, const QString&) override { }
    void RefreshStatusGlyphs() override { }
    void AddWarning(const QString&, bool) override { }
    void SetMenuItemEnabled(const QString&, bool) override { }
    void SetToolBarItemShown(const QString&, bool) override { }
    void SetLockdownButtonText(const QString&, const QString&) override { }
    void SetLockdownButtonHighlighted(bool) override { }
    void SetJobProgress(int, int) override { }
    void ShowJobProgress() override { }
    void SetMessagePumpRunning(bool) override { }
    void ShowSitePage(const QString&, bool) override { }
    void ShowVideoPrompt() override { }
    void SetListCaption(const QString&) override { }
    void SortContentsList() override { }
    void StartDoorStatePass() override { }
    bool NetMessagesShown() const override { return true; }
    bool MobileAccessEnabled() const override { return false; }
    bool DoorStatusFunctionEnabled() const override { return false; }
    void RememberLastLocation(const QString&) override { }

private:
    TMainFormState state_;
};

// Port is text, so a row can hold a port that is not a number; a row given no values gets camera
// number 1 and ipCamera false.
struct CameraRow {
    QString location {}, reader {}, description {}, server {}, port {};
    int number = 1;
    bool ipCamera = false;
    QString user {}, password {}, url {};
};

class VideoFixture : public ::testing::Test {
protected:
    VideoFixture()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        // The latest general status text lands in status, so tests compare against the last one
        // set.
        DM->ShowGeneralStatus = [this](const QString& text) { status = text; };
        // The same no-recorder kind that VideoLinksTest sets to stop any sending; derived fixtures
        // pick their own kind in their constructors.
        prefs.DvrType = LoadLangString(1680);
        video = std::make_unique<TVideoModule>(prefs, shell, DM->TalvexConnection);
        // Each bare sheet gets a layout before a page is built into it; the widget takes ownership
        // of the layout.
        new QVBoxLayout(&sheet);
        // The callback only counts its calls in dvrHandled.
        video->BuildPreferencesPage(sheet, [this] { ++dvrHandled; });
        new QVBoxLayout(&mainPage);
        video->BuildMainVideoPage(mainPage);
    }
    ~VideoFixture() override
    {
        // The module goes first, while the database and the location nodes are still alive; the
        // globals are then cleared so the next test starts without them.
        video.reset();
        SelectedLocationNode = nullptr;
        ConnectedLocationNode = nullptr;
        DM = nullptr;
    }

    void AddCamera(const CameraRow& row)
    {
        ads::TAdsTable t(DM->TalvexConnection, "VideoCom");
        t.Open();
        t.Append();
        t.FieldByName("LOCATION").SetString(row.location);
        t.FieldByName("READER_ID").SetString(row.reader);
        t.FieldByName("CAM_DESCR").SetString(row.description);
        t.FieldByName("SRVR_IP").SetString(row.server);
        t.FieldByName("SRVR_PORT").SetString(row.port);
        t.FieldByName("CAM_NUM").SetInteger(row.number);
        t.FieldByName("CAM_TYP").SetBool(row.ipCamera);
        t.FieldByName("SRVR_USER").SetString(row.user);
        t.FieldByName("SRVR_PASS").SetString(row.password);
        t.FieldByName("URL").SetString(row.url);
        t.Post();
    }

    void AddReader(const QString& reader, const QString& location)
    {
        ads::TAdsTable t(DM->TalvexConnection, "READERS.DBF");
        t.Open();
        t.Append();
        t.FieldByName("READER_ID").SetString(reader);
        t.FieldByName("LOCATION").SetString(location);
        t.Post();
    }

    // The camera rows as "field|field|..." of the named fields, in record order.
    QStringList Cameras(const QStringList& fields)
    {
        QStringList rows;
        ads::TAdsTable t(DM->TalvexConnection, "VideoCom");
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (const QString& field : fields)
                values << t.FieldByName(field).AsString().trimmed();
            rows << values.join('|');
        }
        return rows;
    }

    void SelectLocation(const QString& name)
    {
        // One node serves every call, so a second SelectLocation renames it rather than adding
        // another.
        locationNode.setText(0, name);
        SelectedLocationNode = &locationNode;
    }
    void ConnectLocation(const QString& name)
    {
        connectedNode.setText(0, name);
        ConnectedLocationNode = &connectedNode;
    }

    // Declared first so it is destroyed last, after dm has closed the database inside it.
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    TPreferences prefs;
    VideoTestShell shell;
    QWidget sheet;
    QWidget mainPage;
    std::unique_ptr<TVideoModule> video;
    vcl::MessageBoxRecorder boxes;
    QString status;
    int dvrHandled = 0;
    QTreeWidgetItem locationNode;
    QTreeWidgetItem connectedNode;
};
