#pragma once
// The main window's pump and engine (PumpFixture) over a real database in a temporary folder, for the
// transaction store; the test makes the store.
#include "eventlog/TransDb.h"

#include "mainwin/PumpFixture.h"

#include "data/DataModule.h"
#include "support/OpenDataModule.h"
#include "support/TempFolder.h"

#include <memory>

class TransStoreFixture : public pumptest::PumpFixture {
protected:
    TransStoreFixture()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
    }
    ~TransStoreFixture() override
    {
        store.reset();
        DM = nullptr;
    }

    TempFolder folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmTransDb> store;
};
