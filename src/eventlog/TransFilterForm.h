#pragma once
// TTransFilterForm, the transaction filter dialog: narrows the Transactions page to categories, one
// reader, one card number, one card holder, a date range and a daily time window. It builds the filter
// expression and its description for the table the page shows (the live table or the chosen archive),
// hands both to the transaction store and has the store apply them. Made at the first Filter command
// and kept for the run, so the choices stay between openings.
#include "eventlog/TransactionFilterText.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TfrmSelectUser;
class TransactionServices;
struct TMainFormState;

class TTransFilterForm : public QDialog {
public:
    TTransFilterForm(TransactionServices& store, TMainFormState& state, QWidget* parent = nullptr);

    // Builds the expression and description of the shown table and hands them to the store.
    void BuildTransactionFilter();
    // Apply and OK: checks the fields, builds, applies and updates the caption. False when a field was
    // refused (its message shown, the focus put back into it).
    bool btnApplyClick();
    void btnOkClick();
    void btnDefaultsClick();
    void btnChangeUserClick();
    // The choices as they stand (the fields are taken as checked).
    eventlog::TransactionFilterChoices Choices() const;

    QString SelectedLastName;
    QString SelectedFirstName;
    int SelectedCardNumber = 0;
    // Runs the select-user dialog modally; tests act in its place.
    std::function<int(TfrmSelectUser&)> ExecSelectUser;

    QGroupBox* TransCatGrpBox;
    QRadioButton* btnShowAll;
    QRadioButton* btnSelectCat;
    QCheckBox* chkBxValidUse;
    QCheckBox* chkBxViolations;
    QCheckBox* chkBxSystem;
    QGroupBox* grpBoxSelRdr;
    QRadioButton* rdrAllButton;
    QRadioButton* rdrSingleButton;
    QComboBox* cmbBxRdrName;
    QGroupBox* UserSelectGrpBox;
    QRadioButton* AllUsersButton;
    QRadioButton* SingleUserButton;
    QLabel* Label1;
    QLabel* PnlName;
    QPushButton* btnChangeUser;
    QGroupBox* FromDatesGrpBox;
    QRadioButton* FromFirstButton;
    QRadioButton* FromEventsOnButton;
    QLineEdit* FromDateEdit;
    QGroupBox* ThruDateGrpBox;
    QRadioButton* ThruLastButton;
    QRadioButton* ThruEventsOnButton;
    QLineEdit* ThruDateEdit;
    QGroupBox* TimeGrpBox;
    QRadioButton* btnAllTime;
    QRadioButton* btnTimeRng;
    QLineEdit* FromTimeEdit;
    QLineEdit* ThruTimeEdit;
    QGroupBox* grpBxCardNum;
    QRadioButton* btnAllCards;
    QRadioButton* btnSingleCard;
    QLineEdit* edtCardNumber;
    QPushButton* btnOk;
    QPushButton* btnCacnel;
    QPushButton* btnDefaults;
    QPushButton* btnApply;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FillDates();
    void FillReaderList();
    void CategoryBoxClicked(QCheckBox* box);
    void UpdateSwitches();
    // The field checks: each shows its message and puts the focus back when it refuses.
    bool CheckDate(QLineEdit* edit);
    bool CheckTime(QLineEdit* edit);
    bool CheckCardNumber();
    bool CheckFields();

    TransactionServices& store_;
    TMainFormState& state_;
    bool checking_ = false;
};
