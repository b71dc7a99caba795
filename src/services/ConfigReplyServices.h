#pragma once
// What the main window asks of the configuration part's time-and-date page, which lives in a higher
// folder and implements this interface. (The configuration dialogs that wait for panel messages register
// in DialogReplies.)

class ConfigReplyServices {
public:
    virtual ~ConfigReplyServices() = default;

    // Stops the clock timer of the time-and-date page TfrmTimeDate (the emergency stop).
    virtual void StopTimeDateClock() = 0;
    // Starts that clock (the main window's first show).
    virtual void StartTimeDateClock() { }
};
