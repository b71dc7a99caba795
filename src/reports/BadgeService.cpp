/*
 * Gathers the badges of one holder or of many into one prepared report and prints it after a
 * single printer dialog. Each run first checks the operator's privilege. It then moves the
 * card-holder table to each holder in turn, has the designer reload its templates and prepare that
 * holder's badge, and appends the pages with their text styles merged into the run's style table.
 * HolderPosition brackets a run so the table's index and row come back afterwards, while the
 * holder callbacks on the shared designer are set for each modal showing.
 */
#include "reports/BadgeService.h"

#include "data/DataModule.h"
#include "reports/LabelsDlg.h"
#include "reports/UserPropReport.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/report/Printing.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "services/MainFormState.h"
#include "widgets/BusyCursor.h"

#include <QCheckBox>
#include <QPrinter>

namespace {

// Appends the pages of part to run, with their text styles.
void AppendPages(report::PreparedReport& run, const report::PreparedReport& part)
{
    // The page is taken by copy because part is const; each text's style index points into part's
    // style table, so it is rewritten as the run's index of the same style before the page moves
    // into run.
    for (report::PreparedPage page : part.pages) {
        for (report::PreparedBand& band : page.bands)
            for (report::PreparedText& text : band.texts)
                text.style = run.StyleIndex(part.styles.at(text.style));
        run.pages.push_back(std::move(page));
    }
}

// Remembers the card-holder table's index, filter and row, and puts them back.
class HolderPosition {
public:
    // Keeps only the index name and record number, and leaves the table's controls disabled from
    // construction until destruction.
    explicit HolderPosition(ads::TAdsTable& users)
        : users_(users)
        , index_(users.IndexName())
        , record_(users.RecNo())
    {
        users_.DisableControls();
    }
    ~HolderPosition()
    {
        // Errors while restoring are swallowed so EnableControls still runs; a record number of
        // zero or less is not gone back to.
        try {
            users_.SetIndexName(index_);
            if (record_ > 0)
                users_.GotoRecord(record_);
        } catch (...) {
        }
        users_.EnableControls();
    }
    HolderPosition(const HolderPosition&) = delete;
    HolderPosition& operator=(const HolderPosition&) = delete;

private:
    ads::TAdsTable& users_;
    QString index_;
    qint64 record_;
};

} // namespace

int VisitRangeHolders(
    ads::TAdsTable& users, quint16 first, quint16 last, const QString& location, const std::function<void()>& each)
{
    // One indexed query names the card numbers present; only those are looked up.
    ads::TAdsQuery present(users.Connection());
    // The location is trimmed and matched case-insensitively, in card order: for first 100, last
    // 105 and " Main " the parameters are 100, 105 and "Main".
    present.SetSQL("SELECT USERNUM FROM [CARDUS2.DBF] WHERE USERNUM >= ? AND USERNUM <= ? "
                   "AND UPPER(LOCATION) = UPPER(?) ORDER BY USERNUM;");
    present.SetParams({ int(first), int(last), location.trimmed() });
    present.Open();
    QList<qint64> cards;
    for (present.First(); !present.Eof(); present.Next())
        cards << present.FieldByName("USERNUM").AsInteger();
    present.Close();
    users.SetIndexName("USRLOCCHK");
    const QString key = location.trimmed().toUpper();
    int visited = 0;
    // Each card is found on USRLOCCHK with the key of card number and trimmed upper-cased
    // location; a card the key misses is skipped and not counted.
    for (qint64 card : cards) {
        if (!users.FindKey({ card, key }))
            continue;
        ++visited;
        each();
    }
    return visited;
}

TBadgeService::TBadgeService(TlabelsDlg& designer, const TMainFormState& state)
    : designer_(designer)
    , state_(state)
{
    MakePrinter = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
}

bool TBadgeService::Allowed(QWidget* parent) const
{
    // Only full privilege passes; any other level shows the refusal text for the operator's group,
    // and the caller then does nothing.
    if (state_.UserPriv == PrivFull)
        return true;
    vcl::ShowMessage(BadgeRefusalText(state_.OperatorGroup), parent);
    return false;
}

void TBadgeService::ShowBadgeTemplates()
{
    if (!Allowed(designer_.parentWidget()))
        return;
    designer_.OpenedFromCardHolder = false;
    designer_.HolderPrevious = nullptr;
    designer_.HolderNext = nullptr;
    designer_.ShowModal();
}

bool TBadgeService::ShowBadgeDesignerForHolder(std::function<void()> previous, std::function<void()> next)
{
    if (!Allowed(designer_.parentWidget()))
        return false;
    designer_.OpenedFromCardHolder = true;
    designer_.HolderPrevious = std::move(previous);
    designer_.HolderNext = std::move(next);
    designer_.ShowModal();
    // ShowModal returns only when the designer closes, and the callbacks are cleared then so the
    // designer holds none once this returns.
    designer_.HolderPrevious = nullptr;
    designer_.HolderNext = nullptr;
    return true;
}

void TBadgeService::PrintSelectedBadges(const QList<qint64>& records)
{
    if (!Allowed(designer_.parentWidget()))
        return;
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active())
        return;
    // The registry value, with the check box's state as default, decides whether the second page
    // is made visible.
    designer_.twoSidedCardPrint->setChecked(
        vcl::Registry::ReadBool(designer_.RootSection, "twoSidedCardPrint", designer_.twoSidedCardPrint->isChecked()));
    const bool twoSided = designer_.twoSidedCardPrint->isChecked();
    designer_.Page1Visible = true;
    designer_.Page2Visible = twoSided;
    report::PreparedReport run;
    {
        TBusyCursor busy(Qt::BusyCursor);
        const auto add = [this, &run] {
            designer_.LoadTemplateList();
            AppendPages(run, designer_.PrepareBadge());
        };
        // With no records, only the current row is printed, and nothing when the table has no
        // rows; otherwise every record the table can go to adds its badge.
        if (records.isEmpty()) {
            if (users.Eof() && users.Bof())
                return;
            add();
        } else {
            HolderPosition position(users);
            for (qint64 record : records)
                if (users.GotoRecord(record))
                    add();
        }
    }
    // No printer dialog appears when no holder gave pages.
    if (run.Empty())
        return;
    const std::unique_ptr<QPrinter> printer = MakePrinter();
    if (report::AskPrinter(*printer, designer_.parentWidget()))
        report::PrintPages(run, *printer);
}

void TBadgeService::PrintBadgeRange(quint16 first, quint16 last, const QString& location)
{
    if (!Allowed(designer_.parentWidget()))
        return;
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active() || first > last)
        return;
    report::PreparedReport run;
    {
        TBusyCursor busy(Qt::BusyCursor);
        // Made before the visit so the USRLOCCHK index it leaves is replaced by the saved one when
        // the block ends, before the printer dialog.
        HolderPosition position(users);
        VisitRangeHolders(users, first, last, location, [this, &run] {
            designer_.LoadTemplateList();
            AppendPages(run, designer_.PrepareBadge());
        });
    }
    if (run.Empty())
        return;
    const std::unique_ptr<QPrinter> printer = MakePrinter();
    if (report::AskPrinter(*printer, designer_.parentWidget()))
        report::PrintPages(run, *printer);
}

void TBadgeService::PrintUserProperties(QWidget* parent)
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active() || (users.Eof() && users.Bof()))
        return;
    // Controls stay disabled while the sheet is prepared and the export names are taken from the
    // current holder, and are enabled again before the preview opens.
    users.DisableControls();
    UserPropTexts texts;
    texts.UserFieldLabel = UserFieldLabel;
    const report::PreparedReport sheet = PrepareUserPropReport(designer_, texts);
    if (Exports.pdf) {
        Exports.pdf->FileName = UserPropExportName(users, ".pdf");
        Exports.pdf->Creator = Creator;
        Exports.pdf->Producer = Producer;
    }
    if (Exports.html)
        Exports.html->FileName = UserPropExportName(users, ".htm");
    users.EnableControls();
    report::ShowPreview(sheet, Exports, LoadLangString(3805), parent);
}
