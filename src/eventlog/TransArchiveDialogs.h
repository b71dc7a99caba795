#pragma once
// The small dialogs of the archive commands: TfrmTransArc (a new archive or one to append to, and the
// date range), TfrmArcDelete (the archive to delete) and TfrmTransLargeDlg (the offer to archive a large
// table, with "Dont ask me again").
#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace ads {
class TAdsConnection;
}

class TfrmTransArc : public QDialog {
public:
    TfrmTransArc(ads::TAdsConnection& connection, QWidget* parent = nullptr);

    QRadioButton* rbAppendExist;
    QRadioButton* rbNewFile;
    QLineEdit* edtNewArc;
    QComboBox* cBoxArcFileName;
    QRadioButton* FromFirstButton;
    QRadioButton* FromEventsOnButton;
    QDateEdit* FromDateEdit;
    QRadioButton* ThruLastButton;
    QRadioButton* ThruEventsOnButton;
    QDateEdit* ThruDateEdit;
    int SelectedArchive = -1;

    // The checks of OK: false (with the message shown and the focus in the name) keeps the dialog open.
    bool OKBtnClick();
    void accept() override;

private:
    void FormShow();
    void EnableChoice();
    ads::TAdsConnection& connection_;
};

class TfrmArcDelete : public QDialog {
public:
    TfrmArcDelete(ads::TAdsConnection& connection, QWidget* parent = nullptr);
    QComboBox* cBoxArcFileName;
    int SelectedArchive = -1;
};

class TfrmTransLargeDlg : public QDialog {
public:
    explicit TfrmTransLargeDlg(QWidget* parent = nullptr);
    QCheckBox* chkByDontAsk;
};
