/*
 * Builds one tool button for each Button value from three tables indexed by that enum, lays them
 * out in a row, and reports each click as Clicked with the button's enum value. Visibility and
 * hints can be changed afterwards by enum value.
 */
#include "widgets/Navigator.h"

#include "texts/LangStrings.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
// The three tables follow the order of the Button enum, and each must hold ButtonCount entries.
const char* const ButtonGlyphs[TNavigator::ButtonCount] = { "|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb" };
const char* const ButtonNames[TNavigator::ButtonCount] = { "First", "Prior", "Next", "Last", "Insert", "Delete", "Edit",
    "Post", "Cancel", "Refresh" };
// The hint each button has until its form gives it another.
const int ButtonHintTexts[TNavigator::ButtonCount] = { 3201, 4993, 4525, 3202, 4991, 933, 1800, 4992, 1651, 1804 };
} // namespace

TNavigator::TNavigator(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(this);
        // For example, a navigator named "nav" gets a first button named "navFirst".
        button->setObjectName(name + ButtonNames[i]);
        button->setText(QString::fromUtf8(ButtonGlyphs[i]));
        button->setToolTip(LoadLangString(ButtonHintTexts[i]));
        layout->addWidget(button);
        buttons_[i] = button;
        connect(button, &QToolButton::clicked, this, [this, i] { emit Clicked(static_cast<Button>(i)); });
    }
}

void TNavigator::SetVisibleButtons(const std::vector<Button>& visible)
{
    // Every button is hidden first, so an empty list hides them all and any button left out of the
    // list stays hidden.
    for (QToolButton* button : buttons_)
        button->hide();
    for (Button b : visible)
        buttons_[b]->show();
}

void TNavigator::SetHints(const std::vector<Button>& buttons, const QStringList& hints)
{
    // Pairs are taken in order up to the shorter of the two lists; any extra buttons or hints are
    // ignored.
    for (size_t i = 0; i < buttons.size() && i < static_cast<size_t>(hints.size()); ++i)
        buttons_[buttons[i]]->setToolTip(hints[static_cast<int>(i)]);
}

QString TNavigator::Hint(Button button) const
{
    return buttons_[button]->toolTip();
}
