#pragma once
// The designer's small controls: a colour picker, a radio group with an item index, and the font
// dialog of a badge text (face, size up to a limit, the four style bits and the colour). The pickers
// ask through replaceable functions so that tests can answer them.
#include "reports/BadgeTemplate.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QFontComboBox;
class QSpinBox;

class BadgeColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit BadgeColourPicker(QWidget* parent = nullptr);
    // The colour as a 0x00BBGGRR value.
    int Colour() const { return colour_; }
    void SetColour(int value);
    // Asks for a colour (the platform's colour dialog unless replaced); nothing on Cancel.
    static std::function<std::optional<QColor>(const QColor& current, QWidget* parent)> AskColour;

signals:
    void ColourChanged();

private:
    int colour_ = 0xFFFFFF;
};

class BadgeRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    BadgeRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    // The checked item, -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QButtonGroup* Buttons() const { return buttons_; }

signals:
    void Clicked();

private:
    QButtonGroup* buttons_;
};

class BadgeFontDialog : public QDialog {
    Q_OBJECT
public:
    BadgeFontDialog(const BadgeTextStyle& style, int largestSize, QWidget* parent = nullptr);
    BadgeTextStyle Style() const;

    QFontComboBox* cmbFace;
    QSpinBox* edtSize;
    QCheckBox *cBoxBold, *cBoxItalic, *cBoxUnderline, *cBoxStrikeOut;
    BadgeColourPicker* colour;

    // Edits style in the dialog; true (style changed) when it ends with OK. Tests set ExecDialog to act in
    // the dialog's place.
    static bool Edit(BadgeTextStyle& style, int largestSize, QWidget* parent);
    static std::function<int(BadgeFontDialog&)> ExecDialog;
};
