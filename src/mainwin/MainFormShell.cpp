// The main window's operations for the explorer controller (MainShell).
#include "mainwin/MainForm.h"

#include "platform/vcl/Timer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

void TQVMainForm::SetStatusPaneText(StatusPane pane, const QString& text)
{
    switch (pane) {
    case StatusPane::ConnectionKind:
        RzStatusPane1->setText(text);
        break;
    case StatusPane::ConnectionDetail:
        RzStatusPane2->setText(text);
        break;
    case StatusPane::ConnectionState:
        RzStatusPane3->setText(text);
        break;
    }
}

void TQVMainForm::SetMenuItemEnabled(const QString& name, bool enabled)
{
    if (QAction* item = Item(name))
        item->setEnabled(enabled);
    else if (QMenu* menu = Menu(name))
        menu->menuAction()->setEnabled(enabled);
    else if (auto* button = findChild<QToolButton*>(name))
        button->setEnabled(enabled);
}

void TQVMainForm::SetToolBarItemShown(const QString& name, bool shown)
{
    if (auto* button = findChild<QToolButton*>(name)) {
        SetToolButtonVisible(button, shown);
        return;
    }
    // A spacer: its tool-bar action shows and hides it.
    QWidget* item = findChild<QWidget*>(name);
    for (QAction* action : MainToolBar->actions())
        if (item && MainToolBar->widgetForAction(action) == item)
            action->setVisible(shown);
}

void TQVMainForm::SetLockdownButtonText(const QString& caption, const QString& hint)
{
    if (auto* lockdown = findChild<QToolButton*>("btnLockdown")) {
        lockdown->setText(caption);
        lockdown->setToolTip(hint);
    }
}

void TQVMainForm::SetLockdownButtonHighlighted(bool highlighted)
{
    auto* lockdown = findChild<QToolButton*>("btnLockdown");
    if (!lockdown)
        return;
    QPalette colours = lockdown->palette();
    if (highlighted) {
        colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
        colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
    } else {
        colours.setColor(QPalette::Button, palette().color(QPalette::Button));
        colours.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    }
    lockdown->setPalette(colours);
}

void TQVMainForm::SetMessagePumpRunning(bool running)
{
    Timer1->SetEnabled(running);
}

void TQVMainForm::RememberLastLocation(const QString& location)
{
    WriteLastLocation(location);
    LastLocation = location;
}
