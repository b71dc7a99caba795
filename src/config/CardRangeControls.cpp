/*
 * Builds the widgets the Cards tabs share from string-table texts and fixed object names, and
 * watches edits through an event filter. Each widget is created with a Qt parent that frees it.
 * The caller lays out and connects what the builders return or write back.
 */
#include "config/CardRangeControls.h"

#include "texts/LangStrings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kStart = 1672;
constexpr int kEnd = 1673;
// Six consecutive string ids: the rule button of code n takes the text kDaysButton + n.
constexpr int kDaysButton = 1675; // to 1680 "None"
constexpr int kDisplayCardBox = 1681;
// kDisplay + 1 is the Display button's tooltip.
constexpr int kDisplay = 1704; // with its hint after it

} // namespace

QLineEdit* NamedEdit(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

QLabel* FieldCaption(int id, QWidget* parent)
{
    return new QLabel(LoadLangString(id) + ": ", parent);
}

std::optional<int> EditNumber(const QLineEdit* edit)
{
    bool ok = false;
    // Text that is not a whole number, such as "12a", an empty edit or a value outside int, gives
    // no number.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// With the edit as its parent, the watch is freed along with the edit and needs no other owner.
EditWatch::EditWatch(QLineEdit* edit, QEvent::Type type, std::function<void()> action)
    : QObject(edit)
    , type_(type)
    , action_(std::move(action))
{
    edit->installEventFilter(this);
}

bool EditWatch::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == type_)
        action_();
    // Returning false lets the edit still handle the event after the action has run.
    return false;
}

DisplayCardControls BuildDisplayCardBox(QWidget* sheet)
{
    DisplayCardControls c;
    c.Box = new QGroupBox(LoadLangString(kDisplayCardBox), sheet);
    c.Box->setObjectName("DisplayCardBox");
    auto* grid = new QGridLayout(c.Box);
    c.Start = NamedEdit("DisplayCardStartEdit", "00001", c.Box);
    c.End = NamedEdit("DisplayCardEndEdit", "00100", c.Box);
    c.Display = new QPushButton(LoadLangString(kDisplay), c.Box);
    c.Display->setObjectName("DisplayCardBtn");
    c.Display->setToolTip(LoadLangString(kDisplay + 1));
    grid->addWidget(FieldCaption(kStart, c.Box), 0, 0);
    grid->addWidget(c.Start, 0, 1);
    grid->addWidget(FieldCaption(kEnd, c.Box), 0, 2);
    grid->addWidget(c.End, 0, 3);
    grid->addWidget(c.Display, 0, 4);
    return c;
}

void AddLimitedUseTypeButtons(QGridLayout* grid, QWidget* box, QRadioButton** const (&buttons)[6],
    QObject* context, std::function<void(int)> choose)
{
    const char* const names[]
        = { "DaysButton", "DaysAfterButton", "WeeksButton", "UsesButton", "CounterButton", "NoneButton" };
    for (int type = 0; type < 6; ++type) {
        auto* button = new QRadioButton(LoadLangString(kDaysButton + type), box);
        // buttons holds the addresses of the caller's pointer fields, and each field receives its
        // new button.
        button->setObjectName(names[type]);
        *buttons[type] = button;
        // Codes 0-2 go to row 0 and codes 3-5 to row 1. For example, code 4 (CounterButton) lands
        // at row 1, column 1.
        grid->addWidget(button, type / 3, type % 3);
        // type is captured by value, so each button reports its own code. The connection ends when
        // context is destroyed.
        QObject::connect(button, &QRadioButton::clicked, context, [choose, type] { choose(type); });
    }
}
