#pragma once
// The camera dialog TfrmDefineCamera ("Camera Settings"): one camera of the camera table, made for one
// insert or edit. Each reader entry carries its reader and location as item data, so a reader whose
// name holds "/" keeps its name. OK checks the shown fields (the login only where it is shown) and a
// port of 1 to 65535 before the dialog closes.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDefineCamera final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineCamera(QWidget* parent = nullptr);

    // Adds a reader entry READER_ID + "/" + LOCATION.
    void AddReader(const QString& reader, const QString& location);
    // Selects the entry of that reader; none when it is not listed.
    void SelectReader(const QString& reader, const QString& location);
    // The chosen reader and its location; both empty when no entry is selected.
    QString SelectedReader() const;
    QString SelectedLocation() const;
    // Shows or hides the user and password edits with their labels.
    void ShowLogin(bool shown);

    // OK: the checks, then the dialog closes with mrOk; a failed check names the field and focuses it.
    void OKClick();

    QLineEdit* RzEditCameraDescr;
    QComboBox* RzCBoxRdrLoc;
    QLineEdit* RzEditIPAddr;
    QLabel* lblPort;
    QLineEdit* rzEdtPort;
    QLabel* lblSrvUser;
    QLineEdit* RzEdtSrvUser;
    QLabel* lblSrvPass;
    QLineEdit* RzEdtSrvPass;
    QComboBox* RzCBoxCameraNum;
    QCheckBox* cBoxTCPCam;
    QLabel* RzLabel6;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    bool Refuse(const QString& text, QWidget* field);
};

// The whole number a port text holds, 1 to 65535; 0 for anything else.
int CameraPort(const QString& text);
