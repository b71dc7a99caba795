/*
 * Tests TNextFldButton, a default push button kept out of the tab chain. Its ClickNFB emits
 * clicked and then moves the focus on to the next field, while a plain click leaves the focus
 * where it was.
 */
#include "widgets/NextFldButton.h"

#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// The widgets are made in the order first, button, second, which gives the focus chain that order.
// Focus only takes effect in the active window, so the constructor waits up to 5000 ms for
// activation before focusing first.
struct Dialog : QWidget {
    Dialog()
    {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        button = new TNextFldButton(this);
        second = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(button);
        layout->addWidget(second);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        show();
        activateWindow();
        vcl::WaitUntil([this] { return QApplication::activeWindow() == this; }, 5000);
        first->setFocus();
    }
    QLineEdit* first;
    TNextFldButton* button;
    QLineEdit* second;
    int clicks = 0;
};
} // namespace

TEST(NextFldButton, IsADefaultButtonOutsideTheTabChain)
{
    TNextFldButton button;
    EXPECT_TRUE(button.isDefault());
    EXPECT_FALSE(button.focusPolicy() & Qt::TabFocus);
}

TEST(NextFldButton, ClickNFBClicksAndMovesTheFocusAPlainClickDoesNot)
{
    Dialog dialog;
    ASSERT_TRUE(dialog.first->hasFocus());

    dialog.button->click();
    EXPECT_EQ(dialog.clicks, 1);
    EXPECT_TRUE(dialog.first->hasFocus());

    // The focus lands on second, skipping the button itself because it takes no tab focus.
    dialog.button->ClickNFB();
    EXPECT_EQ(dialog.clicks, 2);
    EXPECT_TRUE(dialog.second->hasFocus());
}
