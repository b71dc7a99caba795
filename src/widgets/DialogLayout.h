#pragma once
// The layout the program's small dialogs share: their fields above, a row of buttons at the bottom right.
#include <QBoxLayout>
#include <QLayout>
#include <QWidget>
#include <initializer_list>

// A row of buttons pushed to the right.
inline QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

// Lays out a dialog as its body over a right-aligned row of buttons.
inline QVBoxLayout* LayOutDialog(QWidget* dialog, QLayout* body, std::initializer_list<QWidget*> buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(body);
    layout->addLayout(ButtonRow(buttons));
    return layout;
}
