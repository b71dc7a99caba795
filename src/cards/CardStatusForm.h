#pragma once
// TCardStatusForm: "Card Status". Shows the card status listing that a panel dialog read from a
// reader, under a heading row of five column captions the caller sets; prints it or closes.
#include <QDialog>
#include <functional>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QTextEdit;

class TCardStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TCardStatusForm(QWidget* parent = nullptr);

    QLabel* pnlCardNum;
    QLabel* pnlZone;
    QLabel* pnlLimUse;
    QLabel* pnlValue;
    QLabel* PnlUserName;
    QTextEdit* CardsRichEdit;
    QPushButton* btnClose;
    QPushButton* btnPrint;

    // Prints a text under a title; through the print dialog by default, tests may replace it.
    std::function<void(const QString& title, const QString& text)> PrintText;

    void AddLine(const QString& line);
    // Shows the five column headings over the lines in a fixed-pitch font, each heading over its field; a
    // field narrower than its heading is widened in every line.
    void ShowListing(const QStringList& headers, const QStringList& lines);
    // Prints the selection, or every line when nothing is selected (and leaves nothing selected).
    void btnPrintClick();

private:
    QHBoxLayout* headingRow_;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
};
