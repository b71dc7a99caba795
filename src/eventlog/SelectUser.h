#pragma once
// TfrmSelectUser, the select-user dialog: picks one card holder from CARDUS2 by typing the start of his
// last name or by clicking his row. Card holders with a blank last or first name are never listed. The
// dialog only reads; the caller takes the four results (always those of the current row) on OK.
#include "platform/ads/Table.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSetGrid;
class TDataSetGridModel;

class TfrmSelectUser : public QDialog {
public:
    explicit TfrmSelectUser(QWidget* parent = nullptr);
    ~TfrmSelectUser() override;

    // Inputs, set before the dialog is shown.
    bool ScopeToLocation = false;
    QString ScopeLocation;

    // Results: the current row's.
    QString UserLastName;
    QString UserFirstName;
    int UserCardNumber = 0;
    QString UserAccessGroup;

    void FormShow();
    void FormClose();
    // The hard seek of the find text on the "Name" index: the first card holder whose last name begins
    // with it, or the end of the table when none does.
    void EdFindValueKeyUp();
    // A click on a grid row: that row becomes current, its results are taken and its name is written
    // into the find box.
    void DBGrid1CellClick(int row);
    void btnOkClick();

    ads::TAdsTable ApllUsers;

    QGroupBox* GroupBox1;
    QLabel* Label4;
    QLineEdit* EdFindValue;
    QLabel* Label1;
    TDataSetGrid* DBGrid1;
    TDataSetGridModel* GridModel;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApllUsersAfterScroll();
    void TakeCurrentRow();
    void ShowSelected();
};
