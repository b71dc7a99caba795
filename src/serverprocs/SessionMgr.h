#pragma once
// The registry of the library's data modules: one TDM1 per client connection id, under its own lock.
// It owns the modules it holds.
#include "serverprocs/Dm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class TAdsAEPSessionMgr {
public:
    // Registers module under id, replacing (and freeing) one registered before.
    void AddDM(std::uint32_t id, std::unique_ptr<TDM1> module);
    // The module of id; null when none is registered.
    TDM1* GetDM(std::uint32_t id);
    void FreeDM(std::uint32_t id);

private:
    std::mutex mutex_;
    std::map<std::uint32_t, std::unique_ptr<TDM1>> modules_;
};
