/*
 * Maps connection ids to owned TDM1 modules under one mutex. GetDM's pointer stays valid until
 * FreeDM or AddDM replaces that id.
 */
#include "serverprocs/SessionMgr.h"

void TAdsAEPSessionMgr::AddDM(std::uint32_t id, std::unique_ptr<TDM1> module)
{
    std::lock_guard lock(mutex_);
    modules_[id] = std::move(module);
}

TDM1* TAdsAEPSessionMgr::GetDM(std::uint32_t id)
{
    std::lock_guard lock(mutex_);
    const auto found = modules_.find(id);
    return found == modules_.end() ? nullptr : found->second.get();
}

void TAdsAEPSessionMgr::FreeDM(std::uint32_t id)
{
    // Declared before the lock, so the module is destroyed after the mutex is released.
    std::unique_ptr<TDM1> freed;
    std::lock_guard lock(mutex_);
    const auto found = modules_.find(id);
    if (found == modules_.end())
        return;
    freed = std::move(found->second);
    modules_.erase(found);
}
