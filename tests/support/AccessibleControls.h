#pragma once
// The input controls of a window as a screen reader finds them, walking the accessible tree from the
// window: line and text edits that take typing, combo and spin boxes, lists, trees and tables (not what
// lies inside them). A control is named by its label when its accessible name is the text of the label
// its "labelled by" relation gives; on this platform a combo box's name is its current entry, so for a
// combo the relation alone names it. A control that no relation ties to a label (trees and lists report
// none) needs a name of its own: the caller compares the names found with the labels it expects.
//
//     const AccessibleControls found = WalkAccessibleControls(window);
//     EXPECT_GT(found.checked, 3);
//     EXPECT_EQ(found.unnamed, QStringList {});
#include <QAccessible>
#include <QStringList>
#include <QWidget>

struct AccessibleControls {
    int checked = 0;
    QStringList unnamed; // "role 42 'name' (value 'x', label 'y')" for each control not named
    QStringList names; // the name of each control checked (a combo's label)
};

inline QString AccessibleLabelText(QString text)
{
    text.replace("&&", QString(QChar(0xE000)));
    text.remove('&');
    text.replace(QChar(0xE000), "&");
    return text.trimmed();
}

inline void WalkAccessibleControls(QAccessibleInterface* node, AccessibleControls& found)
{
    if (!node || node->state().invisible)
        return;
    static const QList<QAccessible::Role> inputs = { QAccessible::EditableText, QAccessible::ComboBox,
        QAccessible::SpinBox, QAccessible::List, QAccessible::Tree, QAccessible::Table };
    const QAccessible::Role role = node->role();
    if (inputs.contains(role)) {
        if (role == QAccessible::EditableText && node->state().readOnly)
            return; // a text to read, not an input
        ++found.checked;
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString value = node->text(QAccessible::Value).trimmed();
        QString label;
        const auto labels = node->relations(QAccessible::Label);
        if (!labels.isEmpty())
            label = AccessibleLabelText(labels.first().first->text(QAccessible::Name));
        // A combo without a label is named by its entry alone.
        const bool named = !label.isEmpty() ? role == QAccessible::ComboBox || name == label
                                            : !name.isEmpty() && role != QAccessible::ComboBox;
        found.names << (role == QAccessible::ComboBox && !label.isEmpty() ? label : name);
        if (!named)
            found.unnamed << QString("role %1 '%2' (value '%3', label '%4')").arg(int(role)).arg(name, value, label);
        return;
    }
    for (int i = 0; i < node->childCount(); ++i)
        WalkAccessibleControls(node->child(i), found);
}

inline AccessibleControls WalkAccessibleControls(QWidget* window)
{
    AccessibleControls found;
    WalkAccessibleControls(QAccessible::queryAccessibleInterface(window), found);
    return found;
}
