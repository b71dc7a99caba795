#include "platform/vcl/ControlLabels.h"

#include <QLabel>
#include <QWidget>

namespace vcl {

void NameByLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    QString name = label->text();
    // A mnemonic's marker is no part of the name; a doubled one stands for itself.
    name.replace("&&", QString(QChar(0xE000)));
    name.remove('&');
    name.replace(QChar(0xE000), "&");
    control->setAccessibleName(name.trimmed());
}

} // namespace vcl
