#pragma once
// TfrmFilterUsers: "Filter users". Collects the in/out and department restrictions of the user list;
// its caller reads them after OK.
#include "widgets/OKBottomDlg.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class TfrmFilterUsers : public TOKBottomDlg {
    Q_OBJECT
public:
    explicit TfrmFilterUsers(QWidget* parent = nullptr);

    // The in/out radio group: 0 all, 1 in, 2 out, 3 in or out.
    QGroupBox* rgInOut;
    QButtonGroup* InOutButtons;
    QGroupBox* grpDept;
    QRadioButton* rbAllDept;
    QRadioButton* rbSingleDept;
    QLineEdit* edtDept;
    QPushButton* btnDefaults;

    int InOutIndex() const;
    void SetInOutIndex(int index);
    void rbAllDeptClick();
    void rbSingleDeptClick();
    void btnDefaultsClick();
};
