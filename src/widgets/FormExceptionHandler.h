#pragma once
// TFormExceptionHandler gives a form its own handler for exceptions that reach the application while
// that form is the active window. Owned by the form; it watches the form's activation through an
// event filter (the form's own activate and deactivate handling still runs). While the form is active,
// ExceptionChainer is the application's handler: it calls OnException and, when Chain is set, passes
// the exception on to the handler that was in place before (or the standard message box).
#include "platform/vcl/AppExceptions.h"

#include <QObject>

class QWidget;

class TFormExceptionHandler : public QObject {
    Q_OBJECT
public:
    explicit TFormExceptionHandler(QWidget* form);
    ~TFormExceptionHandler() override;

    vcl::ExceptionHandler OnException;
    bool Chain = true;

    void ActivateExceptionHandling(QObject* sender);
    void DeactivateExceptionHandling(QObject* sender);
    void ExceptionChainer(QObject* sender, const std::exception& error);

    // True while this handler is installed as the application's handler (or under a later one).
    bool Installed() const { return installed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Loaded();

    QWidget* form_;
    vcl::ExceptionHandler savedHandler_;
    bool installed_ = false;
};
