/*
 * Gives each RecorderError a short English name for traces, with a numbered fallback for any other
 * value.
 */
#include "platform/hcnet/RecorderErrors.h"

namespace hcnet {

QString ErrorName(int code)
{
    switch (code) {
    case NoError: return QStringLiteral("no error");
    case LoginRefused: return QStringLiteral("login refused");
    case ConnectFailed: return QStringLiteral("connect failed");
    case TimedOut: return QStringLiteral("timed out");
    case BadReply: return QStringLiteral("bad reply");
    case ReplyTooLarge: return QStringLiteral("reply too large");
    case NotLoggedIn: return QStringLiteral("not logged in");
    case BadHandle: return QStringLiteral("bad handle");
    case StreamFailed: return QStringLiteral("stream failed");
    case FileWriteFailed: return QStringLiteral("file write failed");
    case NoPicture: return QStringLiteral("no picture");
    case UnsupportedCodec: return QStringLiteral("unsupported codec");
    case CallRefused: return QStringLiteral("call refused");
    case BadArgument: return QStringLiteral("bad argument");
    }
    // The switch has no default, so any value that is not an enumerator ends up here; for example,
    // 42 gives "error 42".
    return QStringLiteral("error %1").arg(code);
}

} // namespace hcnet
