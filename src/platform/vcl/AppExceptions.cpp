#include "platform/vcl/AppExceptions.h"

#include "platform/vcl/MessageBoxes.h"

#include <QtGlobal>

namespace vcl {

namespace {
ExceptionHandler& Handler()
{
    static ExceptionHandler handler;
    return handler;
}
} // namespace

const ExceptionHandler& Application::OnException()
{
    return Handler();
}

void Application::SetOnException(ExceptionHandler handler)
{
    Handler() = std::move(handler);
}

void Application::HandleException(QObject* sender, const std::exception& error)
{
    // The handler is the last stop of an error: one that fails in turn is written to standard error
    // instead of ending the program.
    try {
        if (Handler())
            Handler()(sender, error);
        else
            ShowException(error);
    } catch (const std::exception& failure) {
        qWarning("%s (while handling: %s)", failure.what(), error.what());
    }
}

void Application::Run(QObject* sender, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(sender, error);
    }
}

void Application::ShowException(const std::exception& error)
{
    MessageDlg(QString::fromLocal8Bit(error.what()), MsgKind::Error);
}

} // namespace vcl
