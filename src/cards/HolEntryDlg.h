#pragma once
// TfrmHolEntryDlg ("Holiday Entry"): enters one holiday: its date (month/day/year), whether it recurs
// every year and, where its user shows it, a description of at most 33 characters.
#include <QDate>
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmHolEntryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxDescription = 33;

    explicit TfrmHolEntryDlg(QWidget* parent = nullptr);

    QLabel* lblDate;
    QLineEdit* OvcDateEdit1;
    QLabel* lblDescription;
    QLineEdit* edtBxDescription;
    QCheckBox* ChkBxYearly;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void SetDate(const QDate& date);
    // The date of the edit's text; invalid when it names none.
    QDate Date() const;
    // The check of the date edit: a date of the year 1900 or later. Otherwise says "Entered date is
    // invalid!", puts the focus back into the edit and returns false.
    bool OvcDateEdit1PreParseDate();
    // OK runs the date check first; a refused date keeps the dialog open.
    void OKBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
