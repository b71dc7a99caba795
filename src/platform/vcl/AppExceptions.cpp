#include "platform/vcl/AppExceptions.h"

#include "platform/vcl/MessageBoxes.h"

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
    if (Handler())
        Handler()(sender, error);
    else
        ShowException(error);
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
