#pragma once
// TfrmFindUsr: "Find User". Chooses the field by which the user list is sorted and searched, and puts
// the shared card-holder table on the first card holder whose value starts with what is typed.
#include <QDialog>

class CardHolderHostServices;
class TTagUserForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmFindUsr : public QDialog {
    Q_OBJECT
public:
    TfrmFindUsr(TTagUserForm& engine, CardHolderHostServices& host, QWidget* parent = nullptr);

    QLabel* lblField;
    QComboBox* cmbField;
    QLabel* lblValue;
    QLineEdit* edtValue;
    QPushButton* btnOK;

    // The sort mode (0-14) of a list entry.
    int SortModeOf(int entry) const { return entry + (cardEntry_ ? 0 : 1); }
    void cmbFieldChange();
    void edtValueChange();

private:
    TTagUserForm& engine_;
    bool cardEntry_ = true;
};
