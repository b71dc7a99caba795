#pragma once
// The per-link tables of bus nodes that the message pump, the reader jobs and the log-out share: one
// flag per (port handle, node). Bus nodes 1 to 223 are the only valid ones; a read of any other node
// gives false and a write to one is ignored, so a node number from a panel can never reach outside
// its row.
#include <array>
#include <cstdint>

constexpr int FirstBusNode = 1;
constexpr int LastBusNode = 223;
constexpr int NodeTablePorts = 100; // port handles 0..99

inline bool ValidBusNode(int node)
{
    return node >= FirstBusNode && node <= LastBusNode;
}

class TNodeFlags {
public:
    bool Get(int port, int node) const { return Valid(port, node) && flags_[Index(port, node)]; }
    void Set(int port, int node, bool on)
    {
        if (Valid(port, node))
            flags_[Index(port, node)] = on;
    }
    void ClearAll() { flags_.fill(false); }
    void ClearPort(int port)
    {
        for (int node = FirstBusNode; node <= LastBusNode; ++node)
            Set(port, node, false);
    }

private:
    static constexpr int RowSize = LastBusNode + 1;
    static bool Valid(int port, int node) { return port >= 0 && port < NodeTablePorts && ValidBusNode(node); }
    static int Index(int port, int node) { return port * RowSize + node; }
    std::array<bool, NodeTablePorts * RowSize> flags_ {};
};

// The reader finished its login on that link.
extern TNodeFlags NodeLoggedIn;
// During the login job: the reader reported its logon (type 13) / its final transaction report (type 3).
extern TNodeFlags NodeLogonReported;
extern TNodeFlags NodeTransReported;
// A message was heard from the node on that link (the explorer's reader jobs read it).
extern TNodeFlags NodeHeardFrom;
