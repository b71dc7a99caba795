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

// Each StatusPane value maps to one fixed status label; a value outside the three cases changes no
// label.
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
    // The name is tried as an action first, then as a menu, whose menu action is toggled, then as
    // a tool button. The first match wins, and a name that matches none is ignored.
    if (QAction* item = Item(name))
        item->setEnabled(enabled);
    else if (QMenu* menu = Menu(name))
        menu->menuAction()->setEnabled(enabled);
    else if (auto* button = findChild<QToolButton*>(name))
        button->setEnabled(enabled);
}

void TQVMainForm::SetToolBarItemShown(const QString& name, bool shown)
{
    // Tool buttons are shown and hidden through SetToolButtonVisible rather than setVisible, and
    // nothing else is searched once a button is found.
    if (auto* button = findChild<QToolButton*>(name)) {
        SetToolButtonVisible(button, shown);
        return;
    }
    // A spacer: its tool-bar action shows and hides it.
    QWidget* item = findChild<QWidget*>(name);
    // Only the action whose hosted widget is the named one changes; when no widget has that name,
    // every action is left alone.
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

void TQVMainForm::ShowDoorCondition(int condition)
{
    // The blink flag is set from the condition even when the button is missing, so an alarm of 3
    // or more still blinks with no button to colour.
    DoorAlarmBlink = condition >= 3;
    auto* button = findChild<QToolButton*>("btnDoorStatus");
    if (!button)
        return;
    QPalette colours = button->palette();
    // For example, 3 or more gives red with white text, 2 gives yellow with window text, 1 gives
    // dark green with white text, and 0 takes the window's own button colour.
    const QColor face = condition >= 3 ? QColor(Qt::red)
        : condition == 2                ? QColor(Qt::yellow)
        : condition == 1                ? QColor(Qt::darkGreen)
                                        : palette().color(QPalette::Button);
    const QColor text = condition == 1 || condition >= 3 ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    colours.setColor(QPalette::Button, face);
    colours.setColor(QPalette::ButtonText, text);
    button->setPalette(colours);
    // Only the window's own face is transparent; an alarm colour is painted.
    button->setAutoFillBackground(condition != 0);
    // At alarm level the font is left as it is, so only the calmer conditions clear a bold
    // caption.
    if (condition < 3) {
        QFont font = button->font();
        font.setBold(false);
        button->setFont(font);
    }
}

void TQVMainForm::SetLockdownButtonHighlighted(bool highlighted)
{
    auto* lockdown = findChild<QToolButton*>("btnLockdown");
    if (!lockdown)
        return;
    QPalette colours = lockdown->palette();
    if (highlighted) {
        // The highlight colours come from the button's own palette, while the plain state takes
        // its colours from the window's palette.
        colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
        colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
    } else {
        colours.setColor(QPalette::Button, palette().color(QPalette::Button));
        colours.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
        // The blinking of a lockdown leaves no bold caption behind.
        QFont font = lockdown->font();
        font.setBold(false);
        lockdown->setFont(font);
    }
    lockdown->setPalette(colours);
}

void TQVMainForm::SetMessagePumpRunning(bool running)
{
    // Enabling Timer1 runs the pump and disabling it stops the pump; nothing else is touched.
    Timer1->SetEnabled(running);
}

void TQVMainForm::RememberLastLocation(const QString& location)
{
    // The location is written out first and then kept in LastLocation, which SelectLastLocation
    // later looks up.
    WriteLastLocation(location);
    LastLocation = location;
}

void TQVMainForm::ShowCloudGlyph(bool shown)
{
    // Glyph 2 is set only when showing; hiding leaves the glyph as it was and only hides the
    // label.
    if (shown)
        SetStatusGlyph(RzGSCloud, 2);
    RzGSCloud->setVisible(shown);
}

bool TQVMainForm::LockdownButtonVisible() const
{
    const auto* lockdown = findChild<QToolButton*>("btnLockdown");
    // False when no btnLockdown button exists, otherwise whatever ToolButtonVisible reports.
    return lockdown && ToolButtonVisible(lockdown);
}
