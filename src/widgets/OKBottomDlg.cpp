/*
 * Builds the base OK/Cancel dialog: the sunken Bevel1 frame fills the space above a right-aligned
 * button row. OK is the default button, so Enter accepts; Cancel rejects.
 */
#include "widgets/OKBottomDlg.h"

#include "widgets/DialogLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TOKBottomDlg::TOKBottomDlg(QWidget* parent)
    : QDialog(parent)
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
    , Bevel1(new QFrame(this))
{
    setObjectName("OKBottomDlg");
    setWindowTitle("Dialog");
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    OKBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives Bevel1 all spare height, so the buttons stay at the bottom when the dialog
    // grows.
    layout->addWidget(Bevel1, 1);
    layout->addLayout(ButtonRow({ OKBtn, CancelBtn }));

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}
