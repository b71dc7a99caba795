#pragma once
// TAboutBox: the product, its version and the support contacts, opened from the Help menu. The branding
// file "OemConfig.ini" replaces the picture (line 2), the mail address (line 3) and the web address
// (line 4) and hides the contact texts. A hidden key sequence shows the credits.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TQVMainForm;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(TQVMainForm* mainForm);

    QWidget* Panel1;
    QLabel* ProgramIcon;
    QLabel* Label3;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Label5;
    QLabel* OvcURL1;
    QLabel* Label7;
    QLabel* OvcURL2;
    QLabel* RzURLLabel1;
    QPlainTextEdit* Memo1;
    QPushButton* OKButton;

    // The hidden-sequence keys typed so far (0 to 3).
    int CreditKeyCount = 0;

    void FormKeyPress(char key);
    // Starts the remote-support program (setting "Config"/"RemoteSupportProgram").
    void RzURLLabel1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    char keys_[3] = {};
};
