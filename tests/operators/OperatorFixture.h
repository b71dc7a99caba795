#pragma once
// The data module of DataModuleFixture installed as DM, with the main window's rights (full
// administration unless a test lowers them), the operator groups of the dictionary with their rights in
// OPGRPPRIV, and message boxes recorded.
#include "data/DataModuleFixture.h"

#include "services/MainFormState.h"
#include "support/ActivityLog.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QStringList>

struct GroupRights {
    const char* group;
    int trans, user, exp, admin, misc;
};

inline constexpr GroupRights kGroupRights[] = {
    { "Administrators", 0, 0, 0, 0, 0 },
    { "Supervisors", 0, 1, 1, 2, 1 },
    { "Guards", 2, 2, 2, 255, 2 },
};

class OperatorFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        DM = dm.get();
        dm->Session = &state;
        state.AdminPriv = PrivFull;
        state.OperatorGroup = "Administrators";
        ads::TAdsDictionary& dictionary = dm->AdsDictionary1.Dictionary();
        ads::TAdsTable rights(dm->TalvexConnection, "OPGRPPRIV.DBF");
        rights.Open();
        for (const GroupRights& row : kGroupRights) {
            dictionary.CreateGroup(row.group);
            rights.Append();
            rights.FieldByName("OP_GRP").SetString(row.group);
            rights.FieldByName("TRANS_PRIV").SetInteger(row.trans);
            rights.FieldByName("USER_PRIV").SetInteger(row.user);
            rights.FieldByName("EXP_PRIV").SetInteger(row.exp);
            rights.FieldByName("ADMIN_PRIV").SetInteger(row.admin);
            rights.FieldByName("MISC_PRIV").SetInteger(row.misc);
            rights.Post();
        }
        dictionary.CreateGroup("DB:Admin");
    }

    void TearDown() override { DM = nullptr; }

    TMainFormState state;
    vcl::MessageBoxRecorder boxes;
};
