#pragma once
// TfrmFac ("Modify Facility Codes"): edits the facility-code list of the open panel properties dialog in
// place, one code at a time by its number, adding codes at the end and deleting any of them.
#include "comm/FacilityCodeList.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmFac : public QDialog {
    Q_OBJECT
public:
    // list: the dialog's list, changed in place; relist: rebuilds the dialog's list box.
    TfrmFac(comm::FacilityCodeList& list, std::function<void()> relist, QWidget* parent = nullptr);

    QComboBox* edtCodeNumber;
    QLineEdit* edtFacValue;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* BitBtn4;

    void FormShow();
    void edtCodeNumberChange();
    // Checks the value and stores it in the current code; false, after its message and with the focus
    // back in the value, when it is no number from 0 to 65535.
    bool edtFacValueExit();
    void btnAddClick();
    void btnDeleteClick();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int CodeNumber() const;

    comm::FacilityCodeList& list_;
    std::function<void()> relist_;
};
