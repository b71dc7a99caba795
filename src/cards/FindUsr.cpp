/*
 * Builds the find dialog: a combo of fields to sort and search by, and an edit for the value.
 * Picking an entry turns its index into a sort mode with SortModeOf and passes it to the engine's
 * ApplyUserSortMode. Each edit of the value upper-cases the text, then moves the card-holder table
 * DM->AplCrdUsr by the first key field of its current index, and goes back to the previous row
 * when nothing matches. The constructor fills the combo and selects the stored sort before any
 * signal is connected, so it applies that sort itself by calling cmbFieldChange once.
 */
#include "cards/FindUsr.h"

#include "cards/TagUserForm.h"
#include "cards/UserFieldCaptions.h"
#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/UserSortModes.h"
#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kCaption = 2554;
constexpr int kFind = 972;
constexpr int kValue = 420;
constexpr int kOk = 1650;
constexpr int kCard = 388;
constexpr int kLastName = 389;
constexpr int kFirstName = 2701;
constexpr int kAccessGroup = 390;
constexpr int kInOut = 2570;

// The custom fields in the order of the sort modes 5-14.
constexpr int kSortedFields[] = { kFieldDept, kFieldTitle, kFieldExt, kFieldEmployee, kFieldParking,
    kFieldVehicle1, kFieldVehicle2, kFieldUser1, kFieldUser2, kFieldUser3 };

} // namespace

TfrmFindUsr::TfrmFindUsr(TTagUserForm& engine, CardHolderHostServices& host, QWidget* parent)
    : QDialog(parent)
    , engine_(engine)
{
    setObjectName("frmFindUsr");
    setWindowTitle(LoadLangString(kCaption));
    lblField = new QLabel(LoadLangString(kFind), this);
    lblField->setObjectName("lblField");
    cmbField = new QComboBox(this);
    cmbField->setObjectName("cmbField");
    lblValue = new QLabel(LoadLangString(kValue), this);
    lblValue->setObjectName("lblValue");
    edtValue = new QLineEdit(this);
    edtValue->setObjectName("edtValue");
    btnOK = new QPushButton(LoadLangString(kOk), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(lblField, cmbField);
    form->addRow(lblValue, edtValue);
    LayOutDialog(this, form, { btnOK });

    // The Card entry is listed only when the privilege is below PrivViewOnly. Without it, each
    // entry's sort mode is one higher than its index.
    cardEntry_ = host.RunState().UserPriv < PrivViewOnly;
    if (cardEntry_)
        cmbField->addItem(LoadLangString(kCard));
    // These are sort modes 1-4, after Card as mode 0. The custom fields that follow are modes
    // 5-14.
    for (int text : { kLastName, kFirstName, kAccessGroup, kInOut })
        cmbField->addItem(LoadLangString(text));
    for (int field : kSortedFields)
        cmbField->addItem(UserFieldCaption(host, field));
    const int sortBy = host.StoredUserSortBy();
    // Example: a stored sort of 3 selects entry 3 when Card is listed and entry 2 when it is not.
    // A stored 0 without the Card entry gives -1, which clears the selection.
    cmbField->setCurrentIndex(cardEntry_ ? sortBy : sortBy - 1);
    // The connection below does not exist yet, so the index set above has not reached the engine.
    // This call applies it once.
    cmbFieldChange();

    connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { cmbFieldChange(); });
    connect(edtValue, &QLineEdit::textChanged, this, [this] { edtValueChange(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmFindUsr::cmbFieldChange()
{
    // An index of -1 (no selection) applies no sort mode.
    if (cmbField->currentIndex() >= 0)
        engine_.ApplyUserSortMode(SortModeOf(cmbField->currentIndex()));
}

void TfrmFindUsr::edtValueChange()
{
    // What is typed reads in upper case, as the index compares.
    const QString typed = edtValue->text().toUpper();
    // setText emits textChanged again, so this call stops and the nested call searches with the
    // upper-case text. The cursor is put back because setText moves it to the end. Example: typing
    // "smi" becomes "SMI", and the second call seeks "SMI".
    if (typed != edtValue->text()) {
        const int cursor = edtValue->cursorPosition();
        edtValue->setText(typed);
        edtValue->setCursorPosition(cursor);
        return;
    }
    ads::TAdsTable& users = DM->AplCrdUsr;
    // When the table is closed or the text is empty, nothing is sought and the row stays where it
    // is.
    if (!users.Active() || typed.isEmpty())
        return;
    // Only the first field of the active index is searched. A table with no index fields is not
    // searched.
    const QStringList keys = users.IndexFields();
    if (keys.isEmpty())
        return;
    // The current row is saved so that a failed search can return to it. Controls are turned off
    // while the row moves and turned on again at the end.
    users.DisableControls();
    const qint64 record = users.RecNo();
    bool found = false;
    try {
        const ads::TAdsField& field = users.FieldByName(keys.first());
        const bool number = field.DataType() == ads::TAdsFieldType::Numeric
            || field.DataType() == ads::TAdsFieldType::Integer;
        // A numeric key needs the whole text to parse as an integer and is then matched exactly.
        // Example: "12A" fails to parse, counts as not found, and the saved row comes back.
        if (number) {
            bool ok = false;
            const qint64 value = typed.toLongLong(&ok);
            found = ok && users.FindKey({ value });
        } else {
            // The first row at or after the text whose value begins with it.
            found = users.FindNearest({ typed }) && !users.Eof()
                && users.FieldByName(keys.first()).AsString().trimmed().toUpper().startsWith(typed);
        }
    } catch (const std::exception&) {
        // An exception from the field lookup or the search counts as not found.
        found = false;
    }
    // Returns to the row held before this keystroke, so a text that matches nothing leaves the
    // list where it was.
    if (!found)
        users.GotoRecord(record);
    users.EnableControls();
}
