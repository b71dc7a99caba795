#pragma once
// The small widget makers the tabs of the panel properties dialog share.
#include "texts/LangStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace panelprops {

inline QPushButton* NamedButton(const char* name, int captionId, int hintId, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

inline QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A read-only edit shows the button face, an editable one the window colour.
inline void SetEditable(QLineEdit* edit, bool editable)
{
    edit->setReadOnly(!editable);
    edit->setBackgroundRole(editable ? QPalette::Base : QPalette::Button);
    edit->setAutoFillBackground(!editable);
}

} // namespace panelprops
