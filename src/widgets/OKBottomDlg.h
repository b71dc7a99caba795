#pragma once
// The plain OK/Cancel dialog that other dialogs derive from: their controls go into Bevel1.
#include <QDialog>

class QFrame;
class QPushButton;

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* Bevel1;
};
