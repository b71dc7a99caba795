#pragma once
// "Add Operator": a new dictionary user with a password and a description, put into the first selected
// operator group. Created for one use; the constructor is the form's creation.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmOperatorAdd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorAdd(QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* VerifyEdit;
    QPlainTextEdit* UserDescription;
    QListWidget* AvailableGroupsList;
    QListWidget* ListBox1; // the existing operators, not shown
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* PasswordLabel;
    QLabel* VerifyLabel;
    QLabel* DescriptionLabel;
    QLabel* GroupLabel;

    void FormCreate();
    // OK: checks the entries, adds the operator, logs it and closes; stays open on any refusal.
    void Button1Click();
};
