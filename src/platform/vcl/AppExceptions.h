#pragma once
// The application's exception handler. An exception that escapes an event handler reaches
// HandleException: the installed OnException handler when there is one, else the standard
// message box with the exception's text.
#include <QString>
#include <exception>
#include <functional>

class QObject;

namespace vcl {

using ExceptionHandler = std::function<void(QObject* sender, const std::exception& error)>;

class Application {
public:
    static const ExceptionHandler& OnException();
    static void SetOnException(ExceptionHandler handler);
    static void HandleException(QObject* sender, const std::exception& error);
    // The standard message box for an exception.
    static void ShowException(const std::exception& error);
    // Runs an event handler of sender; an exception that escapes it goes to HandleException.
    static void Run(QObject* sender, const std::function<void()>& handler);
};

} // namespace vcl
