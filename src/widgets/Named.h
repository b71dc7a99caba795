#pragma once
// Gives a widget built in code its object name (the name layouts and tests find it by) and hands it back,
// so a form can name each control where it creates it.
#include <QObject>

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}
