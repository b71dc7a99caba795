#pragma once
// The error codes the recorder calls leave behind for GetLastError. They are ours, not the recorder's:
// the operator sees the number in the video panel's caption.
#include <QString>

namespace hcnet {

enum RecorderError : int {
    NoError = 0,
    LoginRefused = 1,      // the recorder refused the user name or password
    ConnectFailed = 2,     // nothing listens at the address, or the address does not resolve
    TimedOut = 3,          // the recorder said nothing within the connect time
    BadReply = 4,          // the reply is not what the call expects
    ReplyTooLarge = 5,     // the reply is larger than any answer to the call can be
    NotLoggedIn = 6,       // the user id names no login
    BadHandle = 7,         // the handle names no live view, playback or download
    StreamFailed = 8,      // the recorder refused or broke off the video stream
    FileWriteFailed = 9,   // the picture or clip file could not be written
    NoPicture = 10,        // nothing has been shown yet to take a picture of
    UnsupportedCodec = 11, // the clip cannot be put into an MP4 file without decoding it
    CallRefused = 12,      // the recorder answered the call with a fault
    BadArgument = 13,      // a command, channel or time the recorder calls do not know
};

// A short English name of the code, for traces.
QString ErrorName(int code);

} // namespace hcnet
