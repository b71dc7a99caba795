#pragma once
// A data module on a new database in a temporary folder with its dictionary delivered and
// TalvexConnection connected. It connects as the administrator: logging in a dictionary user costs
// two password hashes, which only the tests of operator names need (LogInOperator).
#include "data/DataModule.h"

#include "platform/ads/Dictionary.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class DataModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm = OpenDataModule(folder.path());
    }

    void LogInOperator(const QString& name)
    {
        dm->AdsDictionary1.Dictionary().CreateUser(name, "operator password");
        dm->TalvexConnection.Disconnect();
        dm->TalvexConnection.SetUsername(name);
        dm->TalvexConnection.SetPassword("operator password");
        dm->TalvexConnection.Connect();
    }

    TempFolder folder;
    std::unique_ptr<TDM> dm;
};
