#pragma once
// The program's data module on a database of its own in a temporary folder, the DM global while it
// lives.
#include "data/DataModule.h"
#include "support/OpenDataModule.h"

#include <QTemporaryDir>
#include <memory>

namespace bench {

struct ProgramDatabase {
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;

    ProgramDatabase()
        : dm(OpenDataModule(folder.path()))
    {
        DM = dm.get();
    }
    ~ProgramDatabase() { DM = nullptr; }
};

} // namespace bench
