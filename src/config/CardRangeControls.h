#pragma once
// The controls both panel dialogs' Cards tabs build alike: the Display Card Range box, the six buttons of
// the limited-use rules, and the watch that runs an action when an edit is entered or clicked.
#include <QEvent>
#include <QObject>
#include <functional>
#include <optional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QString;
class QWidget;

// An edit of this object name and text; the caption of a field: the text of id followed by ": ".
QLineEdit* NamedEdit(const char* name, const QString& text, QWidget* parent);
QLabel* FieldCaption(int id, QWidget* parent);

// An edit's whole number, none when its text is not one.
std::optional<int> EditNumber(const QLineEdit* edit);

// Runs an action when the focus enters an edit (QEvent::FocusIn), or when a mouse click on it has ended
// (QEvent::MouseButtonRelease: the edit has placed its cursor by then).
class EditWatch : public QObject {
public:
    EditWatch(QLineEdit* edit, QEvent::Type type, std::function<void()> action);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

struct DisplayCardControls {
    QGroupBox* Box = nullptr;
    QLineEdit* Start = nullptr;
    QLineEdit* End = nullptr;
    QPushButton* Display = nullptr;
};

// "Display Card Range (5000 maximum)" on the sheet: start "00001", end "00100" and Display.
DisplayCardControls BuildDisplayCardBox(QWidget* sheet);

// The rule buttons Days .. None, three a row from the grid's first row; choose runs with the rule's code
// (0-5) on a click.
void AddLimitedUseTypeButtons(QGridLayout* grid, QWidget* box, QRadioButton** const (&buttons)[6],
    QObject* context, std::function<void(int)> choose);
