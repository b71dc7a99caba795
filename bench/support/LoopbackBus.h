#pragma once
// Simulated readers on one converter on loopback TCP, the engine that talks to it, and the program's
// database in a temporary folder as DM while it lives.
#include "SimulatorLink.h"

#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "sim/PanelBus.h"
#include "sim/TcpPanelSimulator.h"
#include "support/OpenDataModule.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace bench {

struct LoopbackBus {
    QTemporaryDir folder;
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine { host };
    sim::PanelBus bus;
    std::unique_ptr<sim::TcpPanelSimulator> converter;
    TDM dm;

    // readers answers what the bus receives (their Answer); it outlives this.
    template <class Readers>
    LoopbackBus(const char* password, Readers& readers)
        : password_(password)
    {
        engine.InitNetworkCom();
        bus.SetPassword(password);
        bus.SetResponder([&readers](const sim::ReceivedMessage& m) {
            return readers.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        converter = std::make_unique<sim::TcpPanelSimulator>(bus);
        OpenDataModule(dm, folder.path());
        DM = &dm;
    }
    ~LoopbackBus() { DM = nullptr; }

    // Opens the engine's channel to the converter; false when it has not connected within 5 seconds.
    bool Connect(comm::PortHandle* handle)
    {
        return ConnectToSimulator(engine, password_, *converter, 5000, handle);
    }

private:
    const char* password_;
};

} // namespace bench
