#pragma once
// TNextFldButton: a default push button outside the tab chain. Its click is the ordinary click;
// ClickNFB clicks it and then moves the keyboard focus to the next control in the tab chain.
#include <QPushButton>

class TNextFldButton : public QPushButton {
    Q_OBJECT
public:
    explicit TNextFldButton(QWidget* owner = nullptr);

    void ClickNFB();
};
