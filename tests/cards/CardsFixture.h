#pragma once
// The card-holder engine on a real database in a temporary folder, with a recording main window, the
// explorer and cloud recorders, a job dialog and answered message boxes. Two locations: "O'Brien's"
// (stored in upper case on some rows) and "Main".
#include "cards/AddUsrBlk.h"
#include "cards/TagUserForm.h"
#include "cards/RecordingHost.h"
#include "data/DataModuleFixture.h"
#include "support/LocationHolders.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

inline const QString kObrien = "O'Brien's";

class CardsFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        DM = dm.get();
        host.state.UserPriv = PrivFull;
        host.state.DatabaseFolder = folder.path() + '/';
        job = std::make_unique<TfrmTagUpdateWait>(&host);
        frmTagUpdateWait = job.get();
        engine = std::make_unique<TTagUserForm>(&host);
        dm->CardChanges = engine.get();
        for (const char* group : { "Staff", "Guests" })
            AddGroup(group, kObrien);
        AddGroup("Staff", "Main");
        dm->AplCrdUsr.Open();
    }

    void TearDown() override
    {
        engine.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        DM = nullptr;
    }

    void AddGroup(const QString& group, const QString& location)
    {
        ads::TAdsTable groups(dm->TalvexConnection, "USRGROUPS.DBF");
        groups.Open();
        groups.Append();
        groups.FieldByName("GROUP_ID").SetString(group);
        groups.FieldByName("LOCATION").SetString(location);
        groups.Post();
    }

    void AddHolder(int card, const QString& location, const QString& group, const QString& photo = {})
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql("test", "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID, PHOTFNAME) "
                                        "VALUES (?, ?, ?, ?);",
            { card, location, group, photo }, rows));
    }

    // "card:group" of the location's rows in card order.
    QStringList Holders(const QString& location, const QString& column = "USRGRP_ID")
    {
        return LocationHolders(*dm, location, column);
    }

    // Answers the range dialog: start, end and the access group (empty: the one offered), then OK
    // through the dialog's own check.
    void AnswerRange(const QString& start, const QString& end, const QString& group = {}, bool ok = true)
    {
        engine->ExecRangeDialog = [=, this](TfrmAddUsrBlk& dialog) {
            shownDialog = { dialog.windowTitle(), dialog.ProgStartEdit->text(), dialog.ProgEndEdit->text(),
                dialog.cmbBxAccessGrps->currentText() };
            dialog.ProgStartEdit->setText(start);
            dialog.ProgEndEdit->setText(end);
            if (!group.isEmpty())
                dialog.cmbBxAccessGrps->setCurrentText(group);
            if (!ok)
                return int(QDialog::Rejected);
            dialog.accept();
            return dialog.result();
        };
    }

    void ExpectFlagsCleared()
    {
        EXPECT_FALSE(engine->TriggersSuspended);
        EXPECT_FALSE(engine->CountSuspended);
        EXPECT_FALSE(engine->RangeAddBusy);
        EXPECT_FALSE(host.state.BulkOperationBusy);
        EXPECT_FALSE(dm->AplCrdUsr.ControlsDisabled());
    }

    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    RecordingHost host;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> engine;
    QStringList shownDialog; // caption, start, end, group as the operation offered them
};
