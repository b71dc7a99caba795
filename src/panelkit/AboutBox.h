#pragma once
// TAboutBox: the utility's about box, created each time it is shown.
#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
