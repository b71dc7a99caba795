#include "widgets/FormExceptionHandler.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {
// Handlers in the order they were installed; the last one is the application's handler. The window
// system may activate the next form before it deactivates the previous one, so a handler can leave
// from the middle: the one installed after it then inherits its saved handler.
std::vector<TFormExceptionHandler*>& InstalledHandlers()
{
    static std::vector<TFormExceptionHandler*> handlers;
    return handlers;
}
} // namespace

TFormExceptionHandler::TFormExceptionHandler(QWidget* form)
    : QObject(form)
    , form_(form)
{
    Loaded();
}

TFormExceptionHandler::~TFormExceptionHandler()
{
    if (installed_)
        DeactivateExceptionHandling(form_);
}

void TFormExceptionHandler::Loaded()
{
    if (form_)
        form_->installEventFilter(this);
}

bool TFormExceptionHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_) {
        if (event->type() == QEvent::WindowActivate)
            ActivateExceptionHandling(watched);
        else if (event->type() == QEvent::WindowDeactivate)
            DeactivateExceptionHandling(watched);
    }
    return false; // the form's own handling runs as well
}

void TFormExceptionHandler::ActivateExceptionHandling(QObject*)
{
    if (!OnException || installed_)
        return;
    savedHandler_ = vcl::Application::OnException();
    vcl::Application::SetOnException(
        [this](QObject* sender, const std::exception& error) { ExceptionChainer(sender, error); });
    InstalledHandlers().push_back(this);
    installed_ = true;
}

void TFormExceptionHandler::DeactivateExceptionHandling(QObject*)
{
    if (!installed_)
        return;
    auto& handlers = InstalledHandlers();
    const auto self = std::find(handlers.begin(), handlers.end(), this);
    if (self + 1 == handlers.end())
        vcl::Application::SetOnException(savedHandler_);
    else if (self != handlers.end())
        (*(self + 1))->savedHandler_ = savedHandler_;
    if (self != handlers.end())
        handlers.erase(self);
    savedHandler_ = nullptr;
    installed_ = false;
}

void TFormExceptionHandler::ExceptionChainer(QObject* sender, const std::exception& error)
{
    if (OnException)
        OnException(sender, error);
    if (!Chain)
        return;
    if (savedHandler_)
        savedHandler_(sender, error);
    else
        vcl::Application::ShowException(error);
}
