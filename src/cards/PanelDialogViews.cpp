// The card-holder part's forms that the panel properties dialog opens for its reader: the holidays
// stored in the reader and the list of a card range read from it; and the time-zone choice of a reader
// of an access group.
#include "cards/CardStatusForm.h"
#include "cards/PropHolidays.h"
#include "cards/TagUserForm.h"
#include "cards/TimeZoneForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
int Run(const std::function<int(QDialog&)>& exec, QDialog& dialog)
{
    return exec ? exec(dialog) : dialog.exec();
}
} // namespace

bool TTagUserForm::ShowReaderHolidays(ReaderHolidaysRequest& request)
{
    TfrmPropHolidays holidays(Engine, this);
    holidays.setWindowTitle(request.Caption);
    holidays.ReaderPort = request.Port;
    holidays.ReaderNode = static_cast<std::uint8_t>(request.Node);
    holidays.btnSend->setEnabled(request.SendAllowed);
    Run(ExecPanelDialogView, holidays);
    request.Sent = holidays.Sent;
    return true;
}

void TTagUserForm::ShowCardStatusList(const CardStatusListing& listing)
{
    TCardStatusForm list(this);
    list.setWindowTitle(listing.Caption);
    list.ShowListing(listing.Headers, listing.Lines);
    Run(ExecPanelDialogView, list);
}

std::optional<int> TTagUserForm::ChooseAccessZone(int zone)
{
    TtZoneEditDlg choice(this);
    if (zone >= 0 && zone < choice.comboBoxTimeZone->count())
        choice.comboBoxTimeZone->setCurrentIndex(zone);
    if (Run(ExecPanelDialogView, choice) != QDialog::Accepted || choice.comboBoxTimeZone->currentIndex() < 0)
        return std::nullopt;
    return choice.comboBoxTimeZone->currentIndex();
}
