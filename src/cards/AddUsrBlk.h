#pragma once
// TfrmAddUsrBlk: the small dialog of a card range (start and end card, access group) that the range
// operations of the card-holder engine, and other range commands of the main window, show.
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAddUsrBlk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddUsrBlk(QWidget* parent = nullptr);

    QLabel* Label4;
    QLineEdit* ProgStartEdit;
    QLabel* Label5;
    QLineEdit* ProgEndEdit;
    QLabel* lblAccGrp;
    QComboBox* cmbBxAccessGrps;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel

    // The edits' values; nothing for a text that is not a whole number.
    std::optional<int> StartCard() const;
    std::optional<int> EndCard() const;

    void FormShow();
    void ProgStartEditChange();
    void ProgEndEditExit();
    // OK however it is chosen (mouse, keyboard, default button): both cards 1 to 65535 and end not
    // below start, or the refusal's message and the focus in the edit at fault.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the refusal of an out-of-range card number and puts the focus back; false when refused.
    bool CheckCard(QLineEdit* edit, int tooLowText);
};

// Card numbers an operator may type.
inline constexpr int kFirstCardNumber = 1;
inline constexpr int kLastCardNumber = 65535;
