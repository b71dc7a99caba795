#include "widgets/NextFldButton.h"

TNextFldButton::TNextFldButton(QWidget* owner)
    : QPushButton(owner)
{
    setDefault(true);
    setFocusPolicy(Qt::ClickFocus); // focusable by the mouse, skipped by Tab
}

void TNextFldButton::ClickNFB()
{
    click();
    focusNextChild(); // from the window's focus widget to the next one in the tab chain
}
