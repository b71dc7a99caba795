#pragma once
// Anti-passback forgive: the commands that clear the readers' in/out memory for all cards, a range or
// one card, and TfrmForgive, the dialog that asks for the range or the card.
#include "services/ForgiveServices.h"

#include <QDialog>
#include <optional>

class MainShell;
namespace comm {
class TQVProtocolForm;
}

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// TfrmForgive: the card range (or the single card) of an anti-passback forgive. Each edit is checked
// when it is left and again on OK, so the dialog cannot be left with OK while a number is refused.
class TfrmForgive : public QDialog {
    Q_OBJECT
public:
    explicit TfrmForgive(QWidget* parent = nullptr);

    QGroupBox* grpRange;
    QLabel* lblFirst;
    QLineEdit* edtFirst;
    QLabel* lblLast;
    QLineEdit* edtLast;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // For one card: the last edit and its label are hidden and only the first is checked.
    void SetSingleCard(bool single);
    // The checks on leaving each edit; false (with the refusal shown and the focus back) when refused.
    bool edtFirstExit();
    bool edtLastExit();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Refuse(QLineEdit* edit, const char* text);
    bool single_ = false;
};

// The forgive commands on the site pane's selection (a reader, a group or the connected location) or on
// every reader of a location. A multi-door panel shares that memory, so a selection's run addresses each
// panel once. Only what was sent is reported, logged and mirrored to the cloud, naming the readers that
// never answered.
class TForgiveCommands : public ForgiveServices {
public:
    // shell: the main window; engine: the protocol engine (nothing is sent to a single reader without one).
    TForgiveCommands(MainShell& shell, comm::TQVProtocolForm* engine);

    void All1Click() override;
    void Range1Click() override;
    void User1Click() override;
    ForgiveOutcome ForgiveApb(quint16 first, quint16 last);
    ForgiveOutcome ForgiveApbLocation(const QString& location, quint16 first, quint16 last) override;

private:
    bool ForgiveSelectionRefused();
    // The selected reader's node before a forgive asks for its cards; nothing (after any message) when
    // the operator may not forgive or the selection is refused.
    std::optional<int> ForgiveDialogNode();
    void ReportForgive(
        int doneId, const ForgiveOutcome& outcome, quint16 first, quint16 last, const QString& logLine);

    MainShell& shell_;
    comm::TQVProtocolForm* engine_;
};
