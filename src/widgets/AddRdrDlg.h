#pragma once
// TAddRdrDlg: the name dialog for a new site item (location, connection group, reader group or access
// group), with the access group's default time zone. Only what a rename accepts may be typed (letters,
// digits, blanks and the signs [ ] ^ _ `); callers check the final text by the same rule
// (IsValidItemName), since pasted text passes the key filter. One instance lives for the program's life.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TAddRdrDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int NameLength = 19;
    static constexpr int ZoneLength = 2;

    explicit TAddRdrDlg(QWidget* parent = nullptr);

    QLabel* lblName;
    QLineEdit* RdrNameEdit;
    QLabel* lblZone;
    QLineEdit* edtZone;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected). Tests set
    // ExecDialog to act in the dialog's place.
    int ShowModal();
    std::function<int(TAddRdrDlg&)> ExecDialog;

    // Whether the name key filter lets this character in.
    static bool IsNameCharacter(QChar c);
    // The whole text passes the key filter's rule.
    static bool IsValidItemName(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// The one name dialog, as start-up created it.
extern TAddRdrDlg* AddRdrDlg;
