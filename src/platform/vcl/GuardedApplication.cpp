/*
 * Wraps every event delivery in a try block, so a std::exception from a handler goes to
 * Application::HandleException and the event counts as unhandled (false).
 */
#include "platform/vcl/GuardedApplication.h"

#include "platform/vcl/AppExceptions.h"

#include <exception>

namespace vcl {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Application::HandleException(receiver, error);
    }
    return false;
}

} // namespace vcl
