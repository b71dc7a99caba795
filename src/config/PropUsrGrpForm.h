#pragma once
// TfrmPropUsrGrp: the properties dialog of one access group of one location: its default time zone and
// description (USRGROUPS.DBF) and its readers with their time zones (USRGRPRDR.DBF). It adds every
// reader of the location at once, removes single readers, changes a reader's zone, prints the group and
// starts the full card send. Every change to the group's readers marks the location for a full card send
// and queues a reminder. With full explorer rights the group row stays in edit mode (its record locked
// against other workstations) while the dialog is shown and is saved when it closes or prints. Created for
// one use.
#include "platform/ads/Table.h"

#include <QDialog>
#include <QString>
#include <functional>

class CardHolderServices;
class DialogOpeners;
class ExplorerServices;
class MainShell;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class QGroupBox;
class ReportServices;
class TDBGrid;
class TNavigator;
struct TMainFormState;
namespace ads {
class TAdsConnection;
}

// What the dialog works with, handed over by whoever opens it.
struct PropUsrGrpLinks {
    ads::TAdsConnection* Connection = nullptr; // the data module's main connection
    TMainFormState* State = nullptr; // the operator's explorer rights
    MainShell* Shell = nullptr;
    ExplorerServices* Explorer = nullptr;
    CardHolderServices* CardHolders = nullptr;
    ReportServices* Reports = nullptr;
};

class TfrmPropUsrGrp : public QDialog {
    Q_OBJECT
public:
    // The largest default time zone.
    static constexpr int LastZone = 15;

    explicit TfrmPropUsrGrp(PropUsrGrpLinks links, QWidget* parent = nullptr);
    ~TfrmPropUsrGrp() override;

    // Set before FormShow.
    QString GroupName;
    QString LocationName;
    QString ZoneName;
    QString DeletedReaderName;
    int DeletedReaderNode = 0;
    int DeletedReaderImage = 0;

    ads::TAdsTable apllUsrGrp;
    ads::TAdsTable apllUsrGrpRdr;

    QTabWidget* PageControl1;
    QWidget* propSheet;
    QWidget* readersSheet;
    QLabel* pnlGroupName;
    QLabel* pnlGroupId;
    QLineEdit* DBEdtTZone;
    QLabel* lblZoneName;
    QLabel* lblDescription;
    QPlainTextEdit* DBMemo1;
    QGroupBox* GroupBox2;
    TDBGrid* DBGrid1;
    TNavigator* DBNavigator1;
    QPushButton* RzBitBtn1;
    QPushButton* btnAddAll;
    QPushButton* Button2;
    QPushButton* btnSend2Rdrs;
    QPushButton* CloseBtn;

    void FormShow();
    // The default time zone's check: false (after the message, focus back) when it is above 15.
    bool DBEdtTZoneExit();
    void PageControl1Change();
    void btnSend2RdrsClick();
    void btnAddAllClick();
    void RzBitBtn1Click();
    void DBGrid1DblClick();
    void Button2Click();
    void CloseBtnClick();
    // A navigator button, after the grid acted on it (the delete confirmed first).
    void RzDBNavigator1Click(int button);
    bool FullRights() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void LookUpZoneName(int zone);
    int ZoneEntered() const;
    // Writes the edits into the group row and posts it (full rights only).
    void SaveGroupRow();
    void EditGroupRow();
    void RefreshList();
    void Reminder(int textId);
    void NavigatorClicked(int button);

    PropUsrGrpLinks links_;
    QWidget* shownPage_ = nullptr;
    bool saved_ = false;
};

// Registers the dialog for AccessGroupPropertiesRequest.
void RegisterAccessGroupProperties(DialogOpeners& dialogs);
