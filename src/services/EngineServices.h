#pragma once
// The protocol engine's calls that forms below it need; the engine's owner implements this.

class EngineServices {
public:
    virtual ~EngineServices() = default;

    // Stops a running modem dial or gateway logon at its next check.
    virtual void CancelModem(int channel) = 0;
};
