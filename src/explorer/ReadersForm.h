#pragma once
// "New readers found": the readers a find or search job put into NEWRDRS.DBF. Each name the operator
// saves is sent to its reader at once; OK is refused while a found reader carries the name of another
// reader of its location. Created for one use by the explorer and shown modally.
#include "platform/ads/Table.h"

#include <QDialog>

class QPushButton;
class TDBGrid;
class TNavigator;
class ExplorerServices;
namespace comm {
class TQVProtocolForm;
}

class TfrmReaders : public QDialog {
    Q_OBJECT
public:
    TfrmReaders(comm::TQVProtocolForm& engine, ExplorerServices& explorer, QWidget* parent = nullptr);
    ~TfrmReaders() override;

    ads::TAdsTable apllReaders; // NEWRDRS.DBF
    TDBGrid* DBGrid1; // its data source dtaSrcReaders is apllReaders
    TNavigator* DBNavigator1;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel
    bool Editing = false;

    void FormShow();
    void FormClose();
    void apllReadersBeforeEdit();
    void apllReadersAfterPost();
    // OK: saves (and sends) the row being edited.
    void BitBtn1Click();
    // False, after saying which, when a found reader's name belongs to another reader of its location.
    bool CheckReaderNames();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OkPressed();

    comm::TQVProtocolForm& engine_;
    ExplorerServices& explorer_;
};
