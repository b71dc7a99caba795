/*
 * Binds each report command by object name: a menu action of that name is used if one exists,
 * otherwise a tool button of that name, and the handler then runs through vcl::Application::Run
 * with the form. Several names can share one handler; "ToolButton6" runs the same user report as
 * the three menu entries. Each handler only forwards to the report service and does nothing while
 * no report service exists.
 */
#include "mainwin/ReportCommands.h"

#include "mainwin/MainForm.h"
#include "platform/vcl/AppExceptions.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"

#include <QAction>
#include <QToolButton>

void BindReportCommands(TQVMainForm& form)
{
    const auto bind = [&form](const char* name, void (*handler)()) {
        const auto run = [&form, handler] { vcl::Application::Run(&form, handler); };
        if (QAction* item = form.Item(name))
            QObject::connect(item, &QAction::triggered, &form, run);
        else if (auto* button = form.findChild<QToolButton*>(name))
            QObject::connect(button, &QToolButton::clicked, &form, run);
        // The command is enabled even when neither an action nor a button was found under the
        // name.
        form.SetCommandEnabled(name, true);
    };
    for (const char* name : { "UserReport1", "UserReport2", "UserReport3", "ToolButton6" })
        bind(name, &UserReport1Click);
    for (const char* name : { "UserDetailReport1", "UserDetailReport2", "UserDetailReport3" })
        bind(name, &UserDetailReport1Click);
    bind("transPrintPop", &transPrintPopClick);
}

void UserReport1Click()
{
    if (Neighbours.Reports)
        Neighbours.Reports->PrintUserReport(false);
}

void UserDetailReport1Click()
{
    if (Neighbours.Reports)
        Neighbours.Reports->PrintUserReport(true);
}

void transPrintPopClick()
{
    if (Neighbours.Reports)
        Neighbours.Reports->PrintTransactionReport();
}
