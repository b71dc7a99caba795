#pragma once
// TPropLocForm: the modal properties dialog of one location. It edits the location's row of
// LOCATIONS.DBF (address, automatic login and time synchronisation, daylight-saving mode and dates, the
// lockdown defaults), lists the location's reader groups and access groups, connects the location, sends
// the daylight-saving page (with holidays 23 to 32) to every reader of the connected location and, on
// close, sends the lockdown defaults to the panels of the connected location. Created for one use.
#include <QDialog>
#include <QString>

class DialogOpeners;
class MainShell;
class ExplorerServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TPropLocForm : public QDialog {
    Q_OBJECT
public:
    // shell and explorer may be null (a dialog on a database alone: nothing is connected or sent).
    TPropLocForm(MainShell* shell, ExplorerServices* explorer, QWidget* parent = nullptr);
    ~TPropLocForm() override;

    // The location edited; set before FormShow.
    QString LocationName;

    QTabWidget* PageControl1;
    QWidget* tsProperties;
    QWidget* tsReaderGroups;
    QWidget* tsAccessGroups;
    QWidget* tsSettings;
    QWidget* tsLockdown;
    QLineEdit* edtAddress;
    QLineEdit* edtCity;
    QLineEdit* edtZipCode;
    QLineEdit* edtCountry;
    QLineEdit* edtPhone;
    QCheckBox* chkAutoLogin;
    QCheckBox* chkTimeSync;
    QTableWidget* grdReaderGroups;
    QTableWidget* grdAccessGroups;
    QComboBox* cmbDaylightMode;
    QLabel* lblBeginDate;
    QLabel* lblEndDate;
    QLineEdit* edtBeginDate; // "MM/dd/yyyy", empty for none
    QLineEdit* edtEndDate;
    QPushButton* btnDaylightSend;
    QCheckBox* chkLockdownEnabled;
    QRadioButton* btnLevel1;
    QRadioButton* btnLevel2;
    QRadioButton* btnLevel3;
    QComboBox* cmbLockdownGroup;
    QLineEdit* edtOverrideStart;
    QLineEdit* edtOverrideEnd;
    QPushButton* btnPassword; // the network password dialog
    QPushButton* btnConnect;
    QPushButton* btnClose;

    // Reads the row and fills the pages; false (with the dialog empty) when the location has no row.
    bool FormShow();
    // Daylight mode and the send button follow the row and the connected location.
    void TabChange();
    void cmbDaylightModeChange();
    void edtOverrideStartExit();
    // The operator ticked or cleared "Turn On Lockdown Feature".
    void chkLockdownEnabledClick();
    void btnConnectClick();
    // Opens the network password dialog (sending to the panels for the connected location) and stores an
    // accepted password, scrambled.
    void btnPasswordClick();
    void btnDaylightSendClick();
    // Stores the row and sends the lockdown defaults; false when something was refused or could not be
    // stored (the dialog then stays open with the edits as they are).
    bool CloseChecks();

    // The 38-byte daylight-saving block of the location: byte 1 the mode, bytes 2-31 holidays 23 to 32,
    // 32-34 the start date, 35-37 the end date.
    static void BuildDaylightBlock(const QString& location, int mode, const QDate& start, const QDate& end,
        unsigned char* block);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FullRights() const;
    bool EditedLocationConnected() const;
    void FillGroupGrids();
    void FillLockdownGroups(const QString& storedGroup);
    // Writes the edits into the row and posts it; reports a failure and returns false.
    bool StoreRow(bool withLockdownDefaults);
    // Reads the two dates and the override range; refuses bad entries with a message and focus.
    bool CheckEntries();
    void SetGroupFilters(const QString& location);

    MainShell* shell_;
    ExplorerServices* explorer_;
    bool rowFound_ = false;
    bool lockdownActive_ = false;
    int groupNumberOf(const QString& group) const;
};

// Registers the dialog as the opener of LocationPropertiesRequest.
void RegisterLocationProperties(DialogOpeners& dialogs);
