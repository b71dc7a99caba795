// The holiday table's rules: a 33rd holiday of a location is refused, a new row is numbered after the
// location's last and given its location, a delete renumbers the rest without a gap.
#include "cards/HolidaysForm.h"

#include "cards/HolEntryDlg.h"
#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

// The destructor clears this only when it points at the form being destroyed.
TfrmHolidays* frmHolidays = nullptr;

namespace {

// Numbers of language strings passed to LoadLangString.
constexpr int kYes = 161, kNo = 426;
constexpr int kMaximumReached = 4230;
constexpr int kContentsOf = 162, kHolidays = 440, kItems = 308;
constexpr int kNotSent = 4054;

} // namespace

// The table's insert, delete and calculation events are routed to the rule methods below, and the
// timer ticks to the send job's handlers.
TfrmHolidays::TfrmHolidays(CardHolderHostServices* host, comm::TQVProtocolForm* engine, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , apllHolidays(DM->TalvexConnection)
    , apllReaders(DM->TalvexConnection, "READERS.DBF")
    , tmrHoliday(new vcl::TTimer(this, 250, false))
    , tmrGeneral(new vcl::TTimer(this, ReplyTimeout, false))
    , host_(host)
    , engine_(engine)
{
    setObjectName("frmHolidays");
    apllHolidays.SetTableName("HOLIDAYS.DBF");
    // RecordCount, which the 33rd-holiday limit and the new row's number use, then counts only the
    // rows the location filter lets through.
    apllHolidays.SetRespectFilterWhenCounting(true);
    // The Yes/No text of YEARLY that the page's grid shows in its Yearly column.
    apllHolidays.AddCalculatedField("YearlyYN", ads::TAdsFieldType::Char, 8);
    apllHolidays.BeforeInsert = [this](ads::TAdsDataSet&) { apllHolidaysBeforeInsert(); };
    apllHolidays.AfterInsert = [this](ads::TAdsDataSet&) { apllHolidaysAfterInsert(); };
    apllHolidays.AfterDelete = [this](ads::TAdsDataSet&) { apllHolidaysAfterDelete(); };
    apllHolidays.OnCalcFields = [this](ads::TAdsDataSet&) { apllHolidaysCalcFields(); };
    tmrHoliday->SetOnTimer([this] { tmrHolidayTimer(); });
    tmrGeneral->SetOnTimer([this] { tmrGeneralTimer(); });
}

TfrmHolidays::~TfrmHolidays()
{
    if (frmHolidays == this)
        frmHolidays = nullptr;
}

// With the location already holding MaxHolidays rows, the warning is shown and Abort throws. The
// page catches the exception, so no row is appended.
void TfrmHolidays::apllHolidaysBeforeInsert()
{
    if (apllHolidays.RecordCount() >= MaxHolidays) {
        vcl::MessageDlg(LoadLangString(kMaximumReached), vcl::MsgKind::Warning, vcl::mbOK, this);
        ads::Abort();
    }
}

// The location is set here so the new row passes the form's location filter. A new holiday starts
// as not yearly.
void TfrmHolidays::apllHolidaysAfterInsert()
{
    apllHolidays.FieldByName("YEARLY").SetBool(false);
    apllHolidays.FieldByName("NUMBER").SetInteger(apllHolidays.RecordCount() + 1);
    apllHolidays.FieldByName("LOCATION").SetString(Location);
}

void TfrmHolidays::apllHolidaysCalcFields()
{
    apllHolidays.FieldByName("YearlyYN")
        .SetString(LoadLangString(apllHolidays.FieldByName("YEARLY").AsBool() ? kYes : kNo));
}

// Any delete counts as an unsent change, so closing the form warns.
void TfrmHolidays::apllHolidaysAfterDelete()
{
    Modified = true;
    // The pack needs the table to itself; while another workstation has it open the deleted rows stay
    // marked (every cursor hides them) and the numbering below uses the rows in view.
    try {
        // The cursor position is kept across the pack; a lock error leaves the rows unpacked, and
        // any other error goes on up.
        const qint64 at = apllHolidays.RecNo();
        apllHolidays.Pack();
        apllHolidays.GotoRecord(at);
    } catch (const ads::EAdsDatabaseError& error) {
        if (error.Kind() != ads::AdsErrorKind::TableLocked)
            throw;
    }
    Renumber();
    // The caption is rebuilt here because the count has just changed.
    if (host_)
        host_->SetListCaption(" " + LoadLangString(kContentsOf) + Location.trimmed() + "/"
            + LoadLangString(kHolidays) + ", " + QString::number(apllHolidays.RecordCount()) + " "
            + LoadLangString(kItems));
}

// Walks the rows in the index's order and edits only the rows whose number is wrong. After the
// third of five rows is deleted, the rows numbered 4 and 5 become 3 and 4. The earlier rows are
// not written.
void TfrmHolidays::Renumber()
{
    apllHolidays.DisableControls();
    const qint64 at = apllHolidays.RecNo();
    qint64 number = 0;
    for (apllHolidays.First(); !apllHolidays.Eof(); apllHolidays.Next()) {
        if (apllHolidays.FieldByName("NUMBER").AsInteger() != ++number) {
            apllHolidays.Edit();
            apllHolidays.FieldByName("NUMBER").SetInteger(number);
            apllHolidays.Post();
        }
    }
    // Record 0 or a position that no longer exists puts the cursor on the first row.
    if (at == 0 || !apllHolidays.GotoRecord(at))
        apllHolidays.First();
    apllHolidays.EnableControls();
}

// On Cancel, or when the dialog's text names no date, it returns false and values keep what they
// had. On OK all three fields are copied back.
bool TfrmHolidays::ExecHolidayEntry(HolidayEntryValues& values)
{
    TfrmHolEntryDlg dialog(window());
    dialog.SetDate(values.Date);
    dialog.edtBxDescription->setText(values.Description);
    dialog.ChkBxYearly->setChecked(values.Yearly);
    dialog.lblDescription->setVisible(values.DescriptionShown);
    dialog.edtBxDescription->setVisible(values.DescriptionShown);
    // ExecEntryDialog, when set, answers in place of the modal run.
    const int result = ExecEntryDialog ? ExecEntryDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted || !dialog.Date().isValid())
        return false;
    values.Date = dialog.Date();
    values.Description = dialog.edtBxDescription->text();
    values.Yearly = dialog.ChkBxYearly->isChecked();
    return true;
}

void TfrmHolidays::FormClose()
{
    if (Modified)
        vcl::MessageDlg(LoadLangString(kNotSent), vcl::MsgKind::Warning, vcl::mbOK, this);
    apllHolidays.Close();
}

// FormClose runs before the base class handles the event.
void TfrmHolidays::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}
