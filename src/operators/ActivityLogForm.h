#pragma once
// "System Activity Log": the data module's activity table in a grid, with Erase All and Print. The
// opener opens adsTblActivity (at its last row) before showing the window and closes it afterwards.
#include <QDialog>
#include <QString>

class QPushButton;
class TDBGrid;
class TNavigator;

class TfrmActivityLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmActivityLog(QWidget* parent = nullptr);

    TDBGrid* DBGrid1;
    TNavigator* DBNavigator1;
    QPushButton* Button1; // Close
    QPushButton* Button2; // Erase All
    QPushButton* Button3; // Print

    // Erase All: empties the log with the table to itself; the erase is the first line of the new log.
    void Button2Click();
    // Print: the activity report of the log in the preview.
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;
};
