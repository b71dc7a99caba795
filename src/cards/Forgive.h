#pragma once
// TfrmForgive: the card range (or the single card) of an anti-passback forgive. Each edit is checked
// when it is left and again on OK, so the dialog cannot be left with OK while a number is refused.
#include <QDialog>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmForgive : public QDialog {
    Q_OBJECT
public:
    explicit TfrmForgive(QWidget* parent = nullptr);

    QGroupBox* grpRange;
    QLabel* lblFirst;
    QLineEdit* edtFirst;
    QLabel* lblLast;
    QLineEdit* edtLast;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // For one card: the last edit and its label are hidden and only the first is checked.
    void SetSingleCard(bool single);
    // The checks on leaving each edit; false (with the refusal shown and the focus back) when refused.
    bool edtFirstExit();
    bool edtLastExit();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Refuse(QLineEdit* edit, const char* text);
    bool single_ = false;
};
