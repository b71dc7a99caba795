#pragma once
// A colour edit: a button that shows its colour and lets the operator pick any colour in the full colour
// dialog. Its value is kept as the preferences keep colours (0x00BBGGRR).
#include <QToolButton>

class TColourEdit : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int colourValue READ Value WRITE SetValue NOTIFY Changed)
public:
    explicit TColourEdit(const char* name, QWidget* parent = nullptr);

    int Value() const { return value_; }
    // Shows the colour; Changed follows when it differs from the one shown.
    void SetValue(int value);

signals:
    void Changed();

private:
    void Pick();
    void Repaint();

    int value_ = 0;
};
