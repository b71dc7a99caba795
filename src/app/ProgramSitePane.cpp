/*
 * Carries out the site tree's and contents list's requests. Each request is forwarded to the
 * program part that Neighbours holds at call time (card holders, config, transactions, video,
 * cloud, explorer, registered dialogs) or to the Holidays page the pane was given. When that part
 * is absent, the request does nothing. The time-zone editor is the one thing built here: a modal
 * editor on the stack, set up from the request, given the explorer's jobs, and reachable through
 * the global TimeZoneForm while it runs.
 */
#include "app/ProgramSitePane.h"

#include "cards/HolidaysPage.h"
#include "cards/TimeZoneForm.h"
#include "mainwin/MainForm.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/HolidayServices.h"
#include "services/NeighbourServices.h"
#include "services/ExplorerServices.h"
#include "services/TransactionServices.h"
#include "services/VideoServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Language-string numbers, read through LoadLangString when each text is needed.
constexpr int DoorScheduleText = 4118;
constexpr int GroupPropertiesCaption = 124;
constexpr int ManyReadersText = 4105;

// The explorer's jobs a time-zone editor offers at the end of its sends: the scan for new readers when
// none of the location answered (the many-readers question picks the search or the find) and the
// backup of all readers.
void OfferExplorerJobs(TTimeZoneForm& editor)
{
    // The editor is the parent of the many-readers question box.
    QWidget* parent = &editor;
    editor.ScanNewReaders = [parent] {
        // Neighbours.Explorer is read when the editor calls the job, not when the job is offered,
        // so an explorer missing at that moment leaves the job doing nothing.
        ExplorerServices* explorer = Neighbours.Explorer;
        if (!explorer)
            return;
        // Yes starts the reader search; any other answer starts the find of new readers. Both are
        // passed true.
        if (vcl::MessageDlg(LoadLangString(ManyReadersText), vcl::MsgKind::Confirmation, vcl::mbYesNo, parent)
            == vcl::mrYes)
            explorer->StartReaderSearch(true);
        else
            explorer->StartFindNewReaders(true);
    };
    editor.BackupAllReaders = [] {
        // Runs the explorer's own actBackupAll action. If the explorer or that action is missing,
        // nothing happens.
        if (ExplorerServices* explorer = Neighbours.Explorer)
            if (QAction* backup = explorer->ExplorerAction("actBackupAll"))
                backup->trigger();
    };
}
} // namespace

ProgramSitePane::ProgramSitePane(TQVMainForm& form, THolidaysPage& holidaysPage)
    : form_(form)
    , holidaysPage_(holidaysPage)
{
}

ProgramSitePane::~ProgramSitePane()
{
    // Cleared only while it still points here, so a pane registered later keeps its place.
    if (Neighbours.SitePane == this)
        Neighbours.SitePane = nullptr;
}

void ProgramSitePane::CloseHolidaysTable()
{
    // The holidays service is reached through the card-holder engine; without either of them,
    // nothing is closed.
    if (HolidayServices* holidays = Neighbours.CardHolders ? Neighbours.CardHolders->Holidays() : nullptr)
        holidays->CloseHolidaysTable();
}

void ProgramSitePane::ShowHolidaysPage()
{
    holidaysPage_.ShowHolidaysPage();
}

void ProgramSitePane::ShowTimeDateDialog()
{
    if (Neighbours.Config)
        Neighbours.Config->ShowTimeDate();
}

void ProgramSitePane::SetTransactionViewScope(
    const QString& location, const QString& accessGroup, const QString& /*reader*/, int userNumber, int showReaderColumn)
{
    // The reader argument is not passed on: the transaction part gets the location, group, user
    // number and reader-column flag.
    if (Neighbours.Transactions)
        Neighbours.Transactions->SetViewScope(location, accessGroup, userNumber, showReaderColumn);
}

void ProgramSitePane::UpdateTransactionCaption()
{
    if (Neighbours.Transactions)
        Neighbours.Transactions->UpdateTransactionCaption();
}

void ProgramSitePane::ApplyUserFieldCaptions()
{
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->ApplyUserFieldCaptions();
}

void ProgramSitePane::SelectUserListLocation(const QString& location, const QString& accessGroup)
{
    // An empty access group is sent as the string "0".
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->SelectUserListLocation(location, accessGroup.isEmpty() ? "0" : accessGroup);
}

void ProgramSitePane::OpenTimeZoneEditor(const TimeZoneEditorRequest& request)
{
    // TimeZoneForm points at the editor while its exec runs. A second request in that time only
    // brings the running editor forward instead of opening another.
    if (TimeZoneForm) {
        // The explorer's send left its editor open: that one is the location's editor.
        TimeZoneForm->raise();
        TimeZoneForm->activateWindow();
        return;
    }
    // The editor lives on this stack frame: exec below blocks until it closes, and the editor is
    // destroyed when the method returns.
    TTimeZoneForm editor(&form_, form_.ProtocolEngine, &form_);
    TimeZoneForm = &editor;
    editor.setWindowTitle(request.Caption);
    // Database mode is always the opposite of reader mode.
    editor.DatabaseMode = !request.ReaderMode;
    editor.Location = request.Location;
    editor.DoorScheduleMode = request.DoorSchedule;
    editor.btnSave->setEnabled(true);
    if (request.ReaderMode) {
        // One reader's zones, read from it and sent to it.
        editor.ReaderPort = request.Port;
        editor.ReaderNode = static_cast<std::uint8_t>(request.Node);
        editor.ReaderModel = request.ReaderModel;
        editor.grpBxDelay->setVisible(request.DelayGroupShown);
        editor.btnSend->setEnabled(request.SendAllowed);
        editor.btnSendAll->setEnabled(request.SendAllowed);
        // A Send click sets the request's Sent flag, which the caller can read once this method
        // returns.
        QObject::connect(editor.btnSend, &QPushButton::clicked, &editor, [&request] { request.Sent = true; });
    }
    // A door schedule has no zone number, so the label takes the door-schedule text and Send All
    // is hidden, plus Save in reader mode. Otherwise the zone-name field shows and the zone to
    // preselect is passed on.
    if (request.DoorSchedule) {
        editor.lblTimeZone->setText(LoadLangString(DoorScheduleText));
        editor.bxZoneNumber->hide();
        editor.btnSendAll->hide();
        if (request.ReaderMode)
            editor.btnSave->hide();
    } else {
        editor.lblZoneName->show();
        editor.edtZoneName->show();
        editor.PreselectZone = request.SingleZone;
        editor.PreselectIndex = request.ZoneNumber;
    }
    OfferExplorerJobs(editor);
    editor.exec();
}

void ProgramSitePane::ShowNewConnectionGroupProperties(const QString& location, const QString& group)
{
    GroupPropertiesRequest request;
    // The caption is the language text followed directly by the group name; for a group named
    // Lobby, that text then Lobby.
    request.Caption = LoadLangString(GroupPropertiesCaption) + group;
    request.Group = group;
    request.Location = location;
    request.NewConnectionGroup = true;
    if (Neighbours.Dialogs)
        Neighbours.Dialogs->Open(request);
}

void ProgramSitePane::ShowLocationProperties(const QString& location)
{
    // As the explorer's Properties does: the new location's lockdown settings follow to the cloud.
    if (Neighbours.Config && Neighbours.Config->ShowLocationProperties(location) && form_.MobileAccessEnabled()
        && Neighbours.Cloud && Neighbours.Explorer && Neighbours.Explorer->FindLocationRecord(location))
        Neighbours.Cloud->CloudUpdateLockdownStatus();
}

void ProgramSitePane::ShowWirelessSetup(int portHandle, int groupNumber, const QString& group)
{
    // Aggregate initialisation fills the request's first three fields in order with the port
    // handle, group number and group name.
    WirelessSetupRequest request { portHandle, groupNumber, group };
    if (Neighbours.Dialogs)
        Neighbours.Dialogs->Open(request);
}

void ProgramSitePane::LoadLocationCameras(const QString& cameraDescription)
{
    if (Neighbours.Video)
        Neighbours.Video->LoadLocationCameras(cameraDescription);
}
