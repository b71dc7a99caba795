// The C functions of TALVEXDLL.h. Each call runs on the library's engine thread, one at a time, and
// reaches the engine method of the same name; the library's own forms of a few messages are in
// LibraryMessages. Before InitNetworkCom every function does nothing and returns its failure value.
// The bodies come from comm/CFunctionList.inc; the functions it marks TALVEX_OWN are written out below.
#include "commlib/TALVEXDLL.h"

#include "comm/CArguments.h"
#include "comm/Crc16.h"
#include "comm/TQVProtocolForm.h"
#include "commlib/LibraryHost.h"
#include "commlib/LibraryMessages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

using comm::PortHandle;
using namespace comm::capi;
using comm::TQVProtocolForm;

namespace {

struct Library {
    commlib::LibraryHost host;
    std::unique_ptr<TQVProtocolForm> engine;
};

std::atomic<Library*> library { nullptr };
std::mutex initMutex;
// Calls that may still use the library object; unloading frees it only when none is left.
std::atomic<int> callers { 0 };
std::atomic<bool> unloading { false };

// Holds off the freeing of the library for the length of one call.
struct CallerGuard {
    CallerGuard() { ++callers; }
    ~CallerGuard() { --callers; }
    CallerGuard(const CallerGuard&) = delete;
    CallerGuard& operator=(const CallerGuard&) = delete;
};

// Runs work(engine) on the engine thread; failure when there is no engine or the library is unloading.
template <typename Result, typename Work> Result Call(Result failure, Work work)
{
    if (unloading)
        return failure;
    CallerGuard guard;
    Library* lib = library.load();
    if (!lib)
        return failure;
    Result result = failure;
    if (!lib->host.Run([&] { result = work(*lib->engine); }))
        return failure;
    return result;
}

template <typename Work> void Do(Work work)
{
    if (unloading)
        return;
    CallerGuard guard;
    Library* lib = library.load();
    if (lib)
        lib->host.Run([&] { work(*lib->engine); });
}

// A TCP port text must be a port number: the socket layer never resolves a service name from it.
bool IsPortNumber(const char* text)
{
    if (!text)
        return false;
    const char* end = text + std::char_traits<char>::length(text);
    int value = 0;
    const auto [last, error] = std::from_chars(text, end, value);
    return error == std::errc() && last == end && value >= 1 && value <= 65535;
}

// Ends the engine when the library is unloaded, also while other threads of the host still call: from
// here on every call returns its failure value at once. The engine thread stops after the call it is
// running; the engine goes once no call can reach it any more.
__attribute__((destructor)) void Unload()
{
    unloading = true;
    Library* lib = library.exchange(nullptr);
    if (!lib)
        return;
    QVProtocolForm = nullptr;
    lib->engine->cancelModem(); // a dial or logon in progress gives up
    lib->host.Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (callers.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (callers.load() != 0)
        return; // a caller is stuck inside: leave the object to it rather than free it under it
    lib->engine.reset();
    delete lib;
}

} // namespace

extern "C" {

void* QVProtocolForm = nullptr;

int calc_crc16(const unsigned char* data, int length)
{
    return data && length > 0 ? comm::calc_crc16(data, static_cast<std::size_t>(length)) : 0;
}

void InitNetworkCom(void)
{
    std::lock_guard lock(initMutex);
    if (library.load() || unloading)
        return; // one engine for the life of the library
    auto* lib = new Library;
    lib->engine = std::make_unique<TQVProtocolForm>(lib->host);
    lib->engine->SetBuild(comm::EngineBuild::Library);
    lib->host.Start();
    lib->host.Run([&] { lib->engine->InitNetworkCom(); });
    QVProtocolForm = lib->engine.get();
    library = lib;
}

talvex_bool GetComPortState(int port)
{
    return Call(false, [&](TQVProtocolForm& e) {
        const comm::CommChannel* channel = e.Channel(Handle(port));
        return channel && channel->port && channel->port->Open();
    });
}

void TxSetOutput2Cfg(int port, talvex_byte node, talvex_byte n, const unsigned char* settings)
{
    Do([&](TQVProtocolForm& e) { commlib::TxSetOutput2Cfg(e, Handle(port), node, n, settings); });
}

void TxGatewayDiscn(int port, talvex_byte node)
{
    Library* lib = library.load();
    Do([&](TQVProtocolForm& e) { commlib::TxGatewayDiscn(e, lib->host, Handle(port), node); });
}

int SetupTALVEXComOpen(const char* password, talvex_byte comNumber, int baud, const char* tcpAddress,
    const char* tcpPort, talvex_bool useTcp, talvex_bool openNow)
{
    if (useTcp && !IsPortNumber(tcpPort))
        return comm::OpenFailed;
    return Call(int(comm::OpenFailed), [&](TQVProtocolForm& e) {
        return int(e.SetupTALVEXComOpen(
            Text(password), comNumber, baud, Text(tcpAddress), Text(tcpPort), useTcp, openNow));
    });
}

void cancelModem(int)
{
    // Straight to the engine's flag, so it reaches a dial or logon that another call is running.
    CallerGuard guard;
    if (Library* lib = library.load())
        lib->engine->cancelModem();
}

const char* getAsciiPassStr(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr),
        [&](TQVProtocolForm& e) { return Keep(text, e.getAsciiPassStr(Handle(port))); });
}

const char* getNextDebugStr(void)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const char* line = e.getNextDebugStr();
        return line ? Keep(text, line) : nullptr;
    });
}

const char* _getTcpAddr(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const auto address = e.getTcpAddr(Handle(port));
        return address ? Keep(text, *address) : nullptr;
    });
}

const char* _getTcpPort(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const auto tcpPort = e.getTcpPort(Handle(port));
        return tcpPort ? Keep(text, *tcpPort) : nullptr;
    });
}

// The generated bodies, each under the name the library declares it by: the engine as e on the engine
// thread, or the failure value before InitNetworkCom.
#define TALVEX_LIBRARY_HAS_SHARED(...) __VA_ARGS__
#define TALVEX_LIBRARY_HAS_SHARED_UNDERSCORED(...) __VA_ARGS__
#define TALVEX_LIBRARY_HAS_SHARED_TRAILING(...) __VA_ARGS__
#define TALVEX_LIBRARY_HAS_LIBRARY(...) __VA_ARGS__
#define TALVEX_LIBRARY_HAS_PROGRAM(...)
#define TALVEX_LIBRARY_NAME_SHARED(name) name
#define TALVEX_LIBRARY_NAME_SHARED_UNDERSCORED(name) _##name
#define TALVEX_LIBRARY_NAME_SHARED_TRAILING(name) name##_
#define TALVEX_LIBRARY_NAME_LIBRARY(name) name
#define TALVEX_PROC(surfaces, name, parameters, statement)                                                   \
    TALVEX_LIBRARY_HAS_##surfaces(void TALVEX_LIBRARY_NAME_##surfaces(name)                                  \
            parameters { Do([&](TQVProtocolForm& e) { statement; }); })
#define TALVEX_FUNC(surfaces, result, name, parameters, failure, expression)                                 \
    TALVEX_LIBRARY_HAS_##surfaces(result TALVEX_LIBRARY_NAME_##surfaces(name) parameters {                   \
        return Call(static_cast<result>(failure),                                                            \
            [&](TQVProtocolForm& e) { return static_cast<result>(expression); });                            \
    })
#define TALVEX_OWN(surfaces, result, name, parameters)
#include "comm/CFunctionList.inc"

} // extern "C"

// The second name of each function: its name with a leading underscore (none for the functions exported
// with the underscore only). The generated version script lists the names the library exports.
#define TALVEX_SECOND_NAME(name, entry) extern "C" decltype(entry) _##name __attribute__((alias(#entry)));
#define TALVEX_SECOND_NAME_SHARED(name) TALVEX_SECOND_NAME(name, name)
#define TALVEX_SECOND_NAME_SHARED_UNDERSCORED(name)
#define TALVEX_SECOND_NAME_SHARED_TRAILING(name) TALVEX_SECOND_NAME(name, name##_)
#define TALVEX_SECOND_NAME_LIBRARY(name) TALVEX_SECOND_NAME(name, name)
#define TALVEX_SECOND_NAME_PROGRAM(name)
#define TALVEX_PROC(surfaces, name, ...) TALVEX_SECOND_NAME_##surfaces(name)
#define TALVEX_FUNC(surfaces, result, name, ...) TALVEX_SECOND_NAME_##surfaces(name)
#define TALVEX_OWN(surfaces, result, name, ...) TALVEX_SECOND_NAME_##surfaces(name)
#include "comm/CFunctionList.inc"
