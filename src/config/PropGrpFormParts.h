#pragma once
// What the files of the reader-group dialog share: its texts, named controls and the look of an edit
// that is or is not writable.
#include "texts/LangStrings.h"

#include <QLineEdit>
#include <QPalette>
#include <QString>

namespace propgrp {

inline QString Text(int id, const char* suffix = "")
{
    return LoadLangString(id) + suffix;
}

template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Writable: read-write on the window colour; otherwise read-only on the button-face colour.
inline void SetWritable(QLineEdit* edit, bool writable)
{
    edit->setReadOnly(!writable);
    edit->setBackgroundRole(writable ? QPalette::Base : QPalette::Button);
    edit->setAutoFillBackground(!writable);
}

} // namespace propgrp
