#pragma once
// What a screen reader learns of a TRzCheckList: a list whose lines report their text, whether they
// can be checked, their check state and whether they are enabled (the view's own report counts every
// line as enabled).
class QAccessibleInterface;
class QObject;
class QString;

QAccessibleInterface* CheckListAccessibleFactory(const QString& className, QObject* object);
