#pragma once
// "Delete Operator": removes a dictionary user after a confirmation. Created for one use.
#include <QDialog>

class QComboBox;
class QPushButton;

class TfrmOperatorDel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorDel(QWidget* parent = nullptr);

    QComboBox* UserNameCombo;
    QPushButton* Button1; // "Remove User"
    QPushButton* Button2; // "Close"

    void FormCreate();
    void Button1Click();
    void Button2Click();
};
