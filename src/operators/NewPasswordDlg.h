#pragma once
// "Change system password": sets an operator's password. An operator without full administration
// rights sets only his own; whoever changes his own password gives the current one first.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TNewPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNewPasswordDlg(QWidget* parent = nullptr);

    QComboBox* UserNameCombo;
    QLineEdit* CurrentPasswordEdit; // shown while the operator's own name is chosen
    QLineEdit* PasswordEdit;
    QLineEdit* VerifyEdit;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* OperatorLabel;
    QLabel* CurrentPasswordLabel;
    QLabel* PasswordLabel;
    QLabel* VerifyLabel;

    // Fills the operator list (again) with the logged-in operator chosen.
    void FormCreate();
    // Sets the password, or says why not; the dialog then closes with OK either way.
    void btnOkClick();

protected:
    // The dialog lives for the whole run: each showing lists the operators as they are now.
    void showEvent(QShowEvent* event) override;

private:
    bool ChangesOwnPassword() const;
    void ShowCurrentPasswordEntry();
    bool SetPassword();
};
