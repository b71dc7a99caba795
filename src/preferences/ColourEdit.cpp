/*
 * Shows the value as a 48×14 swatch icon and opens the colour dialog on a click. A picked colour
 * goes through SetValue, which masks it, compares it and emits Changed only when it differs.
 */
#include "preferences/ColourEdit.h"

#include "services/PreferenceColours.h"

#include <QColorDialog>
#include <QPixmap>

TColourEdit::TColourEdit(const char* name, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setIconSize(QSize(48, 14));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &TColourEdit::Pick);
    Repaint();
}

void TColourEdit::SetValue(int value)
{
    // Only the low 24 bits are kept, so two values that differ only above them count as equal.
    value &= 0xFFFFFF;
    if (value == value_)
        return;
    value_ = value;
    Repaint();
    emit Changed();
}

void TColourEdit::Pick()
{
    const QColor picked = QColorDialog::getColor(PreferenceColour(value_), this);
    // A cancelled dialog gives an invalid colour, which leaves the value as it was.
    if (picked.isValid())
        SetValue(PreferenceColourValue(picked));
}

void TColourEdit::Repaint()
{
    QPixmap swatch(iconSize());
    swatch.fill(PreferenceColour(value_));
    setIcon(QIcon(swatch));
    update();
}
