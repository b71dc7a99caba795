// The C functions of TalvexCom.h: each forwards to the engine method of the same name. Byte blocks
// become spans of the size each function reads, texts become strings; with no engine a function does
// nothing and returns its failure value. The bodies come from comm/CFunctionList.inc; the functions it
// marks TALVEX_OWN are written out below.
#include "comm/TalvexCom.h"

#include "comm/CArguments.h"
#include "comm/Crc16.h"
#include "comm/QtEngineHost.h"
#include "comm/TalvexComEngine.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>

using comm::PortHandle;
using namespace comm::capi;

namespace {

comm::TQVProtocolForm* engine = nullptr;
comm::QtEngineHost* ownHost = nullptr;
comm::TQVProtocolForm* ownEngine = nullptr;

} // namespace

namespace comm {

TQVProtocolForm* TalvexComEngine()
{
    return engine;
}

void UseTalvexComEngine(TQVProtocolForm* instance)
{
    engine = instance;
}

} // namespace comm

extern "C" {

int calc_crc16(const unsigned char* data, int length)
{
    return data && length > 0 ? comm::calc_crc16(data, static_cast<std::size_t>(length)) : 0;
}

void InitNetworkCom(void)
{
    if (engine)
        return; // one engine for the life of the program
    ownHost = new comm::QtEngineHost;
    ownEngine = new comm::TQVProtocolForm(*ownHost);
#ifdef TALVEX_UTILITY_SURFACE
    ownEngine->SetBuild(comm::EngineBuild::Utility);
#endif
    ownEngine->InitNetworkCom();
    engine = ownEngine;
    qAddPostRoutine([] {
        if (engine == ownEngine)
            engine = nullptr;
        delete ownEngine;
        delete ownHost;
        ownEngine = nullptr;
        ownHost = nullptr;
    });
}

void cancelModem(int)
{
    if (engine)
        engine->cancelModem();
}

const char* getAsciiPassStr(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->getAsciiPassStr(Handle(port)) : std::string());
}

const char* gatewayVersion(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->gatewayVersion(Handle(port)) : std::string());
}

const char* gatewaySerialNumber(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->gatewaySerialNumber(Handle(port)) : std::string());
}

const char* getNextDebugStr(void)
{
    return engine ? engine->getNextDebugStr() : nullptr;
}

const char* getTcpAddr(int port)
{
    static std::string text;
    const auto address = engine ? engine->getTcpAddr(Handle(port)) : std::nullopt;
    return address ? Keep(text, *address) : nullptr;
}

const char* getTcpPort(int port)
{
    static std::string text;
    const auto tcpPort = engine ? engine->getTcpPort(Handle(port)) : std::nullopt;
    return tcpPort ? Keep(text, *tcpPort) : nullptr;
}

// The generated bodies: the engine as e, or the failure value without one.
#define TALVEX_PROGRAM_HAS_SHARED(...) __VA_ARGS__
#define TALVEX_PROGRAM_HAS_SHARED_UNDERSCORED(...) __VA_ARGS__
#define TALVEX_PROGRAM_HAS_SHARED_TRAILING(...) __VA_ARGS__
#define TALVEX_PROGRAM_HAS_PROGRAM(...) __VA_ARGS__
#define TALVEX_PROGRAM_HAS_LIBRARY(...)
#define TALVEX_PROGRAM_HAS_UTILITY(...) __VA_ARGS__
#define TALVEX_PROC(surfaces, name, parameters, statement)                                                   \
    TALVEX_PROGRAM_HAS_##surfaces(void name parameters {                                                     \
        if (engine) {                                                                                        \
            comm::TQVProtocolForm& e = *engine;                                                              \
            statement;                                                                                       \
        }                                                                                                    \
    })
#define TALVEX_FUNC(surfaces, result, name, parameters, failure, expression)                                 \
    TALVEX_PROGRAM_HAS_##surfaces(result name parameters {                                                   \
        if (!engine)                                                                                         \
            return failure;                                                                                  \
        comm::TQVProtocolForm& e = *engine;                                                                  \
        return static_cast<result>(expression);                                                              \
    })
#define TALVEX_OWN(surfaces, result, name, parameters)
#include "comm/CFunctionList.inc"

} // extern "C"

// The program exports every function also under its name with a leading underscore.
#define TALVEX_UNDERSCORE_NAME(surfaces, name)                                                               \
    TALVEX_PROGRAM_HAS_##surfaces(extern "C" decltype(name) _##name __attribute__((alias(#name)));)
#define TALVEX_PROC(surfaces, name, ...) TALVEX_UNDERSCORE_NAME(surfaces, name)
#define TALVEX_FUNC(surfaces, result, name, ...) TALVEX_UNDERSCORE_NAME(surfaces, name)
#define TALVEX_OWN(surfaces, result, name, ...) TALVEX_UNDERSCORE_NAME(surfaces, name)
#include "comm/CFunctionList.inc"
