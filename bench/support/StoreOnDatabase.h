#pragma once
// A database in a temporary folder with one location "Main" and its reader "Bench Door" at node 5, the
// main window's state and the transaction store on it: what the event-intake benchmarks store into.
#include "data/DataModule.h"
#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/ProgramClock.h"
#include "services/SiteTreeNodes.h"
#include "sim/PanelBus.h"

#include "platform/ads/Table.h"
#include "support/OpenDataModule.h"

#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <cstdint>
#include <memory>

namespace bench {

constexpr std::uint8_t StoreNode = 5;

// A Valid Access record whose card number is id, its time spread over a month.
inline sim::Bytes ValidAccessRecord(int id)
{
    return { static_cast<std::uint8_t>(1 + id % 28), static_cast<std::uint8_t>((id % 24) | 2 << 5),
        static_cast<std::uint8_t>(id % 60), 13, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id) };
}

struct StoreOnDatabase {
    StoreOnDatabase()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        clock.ClockYear = 2026, clock.ClockMonth = 3;
        Neighbours.ProgramClock = &clock;
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        readers.Append();
        readers.FieldByName("READER_ID").SetString("Bench Door");
        readers.FieldByName("NODE_ID").SetInteger(StoreNode);
        readers.FieldByName("LOCATION").SetString("Main");
        readers.FieldByName("COM_HANDEL").SetInteger(1);
        readers.FieldByName("RDR_TYPE").SetInteger(1);
        readers.Post();
        store = std::make_unique<TfrmTransDb>(*form);
    }
    virtual ~StoreOnDatabase()
    {
        Neighbours = TNeighbourServices();
        store.reset();
        form.reset();
        ConnectedLocationNode = nullptr;
        DM = nullptr;
    }
    StoreOnDatabase(const StoreOnDatabase&) = delete;
    StoreOnDatabase& operator=(const StoreOnDatabase&) = delete;

    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    QTreeWidgetItem location;
    TProgramClockFields clock;
    std::unique_ptr<TfrmTransDb> store;
};

} // namespace bench
