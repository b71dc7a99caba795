#pragma once
// TTransactionForm, the "Reader Transactions" window: the events of one panel or reader as text lines,
// stored nowhere. "As Occur" adds each live event as it arrives; "View All" asks the panel for all its
// stored transactions, collects the reports and, once the last one is in, shows them (on a multi-door
// panel only those of the viewed door). Each line is coloured by its event's category.
#include <QColor>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

class MainShell;
class QLabel;
class QMenu;
class QStatusBar;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QPushButton;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

// The line colours of the three categories (the preferences' event colours).
struct TransactionLineColours {
    QColor Valid = Qt::darkGreen; // "Valid Use Event Color"
    QColor Alert = Qt::red; // "Invalid Use Event Color"
    QColor Info = Qt::blue; // "System Event Color"
};

class TTransactionForm : public QDialog {
    Q_OBJECT
public:
    TTransactionForm(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent = nullptr);
    ~TTransactionForm() override;

    QTextEdit* TransRichEdit;
    QToolButton* PrintButton;
    QToolButton* ClearButton;
    QToolButton* SelectAllButton;
    QStatusBar* StatusBar1;
    QLabel* StatusMode; // panel 0
    QLabel* StatusClock; // panel 1
    QLabel* TotalPanel; // the bottom panel's caption
    QPushButton* BitBtn1;
    QMenu* TransPopupMenu;
    vcl::TTimer* ClockTimer;

    int PanelKind = 0;
    TransactionLineColours Colours;
    // The records collected from the reports of a View All, 6 bytes each, however many the panel sends.
    std::vector<std::uint8_t> RecordBuffer;
    bool ReportsDone = false;
    bool FormatPending = false;
    // Prints the document with its title; the default prints on the system's printer.
    std::function<void(QTextDocument&, const QString&)> PrintDocument;

    void SetSource(int port, int viewAll, int node);
    int Port() const { return port_; }
    int Node() const { return node_; }
    bool ViewAll() const { return viewAll_; }

    void AddRealTimeEvent(const std::uint8_t* message);
    void AddTransactionReport(const std::uint8_t* message);

    void FormShow();
    void ClockTimerTimer();
    void PrintButtonClick();
    void ClearScreen1Click();
    void SelectAll1Click();
    void BitBtn1Click() { close(); }
    // The door of the viewed reader on a multi-door panel (its RDR_NUM); 0xFFFF when none is found.
    int FindViewedDoor(int node);
    void FormatRecordLine(const std::uint8_t* record);
    int LineCount() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetCategoryColour(int type);
    void ShowTotal();

    MainShell& shell_;
    comm::TQVProtocolForm* engine_;
    int port_ = 0;
    int node_ = 0;
    bool viewAll_ = false;
    int lines_ = 0;
};
