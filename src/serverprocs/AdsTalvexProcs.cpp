// The exports of libAdsTalvexProcs.so, the card send's procedure library (see
// platform/ads/ProcedureInterface.h for how the host calls them).
#include "serverprocs/ProcedureFrame.h"

#include "platform/ads/Connection.h"
#include "platform/ads/ProcedureInterface.h"

#include <QStringList>
#include <memory>

namespace {

// Lives from the library's load to its unload.
TAdsAEPSessionMgr registry;

// A card number of the panels: 1 to 65535; anything else is refused, never wrapped.
bool CardNumber(const QVariant& value, quint16& card)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < 1 || number > 65535)
        return false;
    card = quint16(number);
    return true;
}

} // namespace

#define TALVEX_EXPORT extern "C" __attribute__((visibility("default")))

TALVEX_EXPORT int GetInterfaceVersion()
{
    return ads::kProcedureInterfaceVersion;
}

TALVEX_EXPORT int Startup(std::uint32_t connectionId, void* connectionHandle)
{
    if (!connectionHandle)
        return 1;
    registry.AddDM(
        connectionId, std::make_unique<TDM1>(*static_cast<ads::TAdsConnection*>(connectionHandle)));
    return 0;
}

TALVEX_EXPORT int Shutdown(std::uint32_t connectionId, void*)
{
    registry.FreeDM(connectionId);
    return 0;
}

TALVEX_EXPORT int AepBuildDownload(std::uint32_t connectionId, void* connectionHandle, std::uint32_t*)
{
    return RunProcedure(&registry, connectionId, connectionHandle, [](TDM1& dm) {
        const QString location = ProcedureInput(dm.DataConn).Value("ConnectLoc").toString();
        dm.AbortRequested = false;
        const bool complete = dm.BuildDownloadList(location);
        WriteOutput(dm.DataConn,
            { { "resultStr", 1 }, { "result", complete ? "T" : "F" },
                { "nothing2Send", dm.NothingToSend ? "T" : "F" } });
    });
}

TALVEX_EXPORT int AepUpdateAnswerBlock(std::uint32_t connectionId, void* connectionHandle, std::uint32_t*)
{
    return RunProcedure(&registry, connectionId, connectionHandle, [](TDM1& dm) {
        const ProcedureInput input(dm.DataConn);
        quint16 first = 0, last = 0;
        const bool done = CardNumber(input.Value("stNum"), first) && CardNumber(input.Value("endNum"), last)
            && dm.UpdateAnswerBlockRange(
                first, last, input.Value("cardLoc").toString(), input.Value("cardAccGrp").toString());
        WriteOutput(dm.DataConn, { { "result", done ? "T" : "F" } });
    });
}

// Touches nothing but the module's flag: it may come from another thread while the build runs.
TALVEX_EXPORT int AepAbortDownload(std::uint32_t connectionId, void* connectionHandle, std::uint32_t*)
{
    return RunProcedure(
        &registry, connectionId, connectionHandle, [](TDM1& dm) { dm.AbortRequested = true; });
}

TALVEX_EXPORT int AepGetProgress(std::uint32_t connectionId, void* connectionHandle, std::uint32_t*)
{
    return RunProcedure(&registry, connectionId, connectionHandle, [](TDM1& dm) {
        WriteOutput(dm.DataConn,
            { { "PartsComplete", dm.PartsComplete.load() }, { "TotalParts", dm.TotalParts.load() } });
    });
}
