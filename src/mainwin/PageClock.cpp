// The main window's parts that the program clock keeps alive: the time-and-date page's panel and the
// blinking warning button.
#include "mainwin/MainForm.h"

#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

void TQVMainForm::ShowPageClock(const QDateTime& now)
{
    if (!pnlTimeDate || SelectedLocation != "Time Date")
        return;
    const QLocale locale;
    pnlTimeDate->setText(
        locale.toString(now.date(), QLocale::ShortFormat) + "  " + locale.toString(now.time(), "hh:mm:ss"));
}

void TQVMainForm::BlinkWarningButton()
{
    if (!btnWarning)
        return;
    // A hidden button waits in its first picture.
    const bool dim = ToolButtonVisible(btnWarning) && !WarningBlinkDim;
    if (dim == WarningBlinkDim)
        return;
    WarningBlinkDim = dim;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    btnWarning->setIcon(dim ? QIcon(warning.pixmap(btnWarning->iconSize(), QIcon::Disabled)) : warning);
}
