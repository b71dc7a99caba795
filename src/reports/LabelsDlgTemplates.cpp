// The designer's template operations on BadgeLayouts and the card holder's BADGE_TPL.
#include "reports/LabelsDlg.h"

#include "data/DataModule.h"
#include "reports/BadgeWidgets.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"
#include "widgets/BusyCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString Text(int id) { return LoadLangString(id); }

bool HolderRow()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    return users.Active() && !(users.Eof() && users.Bof());
}

// Gives an empty string both when no holder row is current and when the holder has no template.
QString HolderTemplate()
{
    return HolderRow() ? DM->AplCrdUsr.FieldByName("BADGE_TPL").AsString().trimmed() : QString();
}

// findText returns -1 for a text that is not listed, which clears the selection; setEditText still
// shows the text in an editable combo.
void SetCombo(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

} // namespace

// Builds the template from the controls plus the file names, badge type and styles held in
// members. SaveTemplate writes this result, and PromptSaveTemplateChanges compares it with the
// stored row.
BadgeTemplate TlabelsDlg::CurrentTemplate() const
{
    BadgeTemplate t;
    t.topAdj = cBoxPrintTopAdj->currentText();
    t.leftAdj = cBoxPrintLeftAdj->currentText();
    t.showCard = cBoxShowCardNumber->isChecked();
    t.showTitle = cBoxShowTitle->isChecked();
    t.showDept = cBoxShowdepartment->isChecked();
    t.showEnum = cBoxShowEmployeeNumber->isChecked();
    t.showLogo = cBoxShowLogo->isChecked();
    t.logoFile = LogoFile;
    t.wallpaperFile = WallpaperFile;
    t.showWallpaper = cBoxUseWallpaper->isChecked();
    t.staticText = edtStaticText->text();
    t.backgroundColour = backgroundColor->Colour();
    t.gradientType = cBoxGradient->currentIndex();
    t.badgeType = BadgeType;
    t.nameFormat = cBoxNameFormat->currentIndex();
    t.textAlign = rgTextAlign->ItemIndex();
    t.punchHole = cBoxPunchHole->isChecked();
    t.cardPrefix = edtCardNumPrefix->text();
    t.titlePrefix = edtTitlePrefix->text();
    t.deptPrefix = edtDeptPrefix->text();
    t.employPrefix = edtEmployeeNumPrefix->text();
    t.logoTransparentColour = edtTransparentColor->Colour();
    t.useTransparent = cBoxTransparent->isChecked();
    t.backText = EncodeBackText();
    t.useBackText = cBoxShowBackText->isChecked();
    t.backTextAlign = rgBackTextAlign->ItemIndex();
    t.useBarcode = cBoxShowBarCode->isChecked();
    t.barcodeType = cBoxBarCodeTypes->currentIndex();
    t.barcodeField = cBoxBCBasedOn->currentIndex();
    t.staticBarcode = edtStaticBC->text();
    t.magStripeTop = cBoxmagStripe->isChecked();
    t.magStripeBottom = cBoxmagStripeBottom->isChecked();
    t.styles = Styles;
    return t;
}

// Loading is restored to its earlier value, not cleared, so a caller that already set it keeps it.
// An index outside a combo's range selects nothing (-1), and a badge type outside 0 to 6 becomes
// 0.
void TlabelsDlg::ShowTemplate(const BadgeTemplate& t)
{
    const bool wasLoading = Loading;
    Loading = true;
    SetCombo(cBoxPrintTopAdj, t.topAdj);
    SetCombo(cBoxPrintLeftAdj, t.leftAdj);
    cBoxShowCardNumber->setChecked(t.showCard);
    cBoxShowTitle->setChecked(t.showTitle);
    cBoxShowdepartment->setChecked(t.showDept);
    cBoxShowEmployeeNumber->setChecked(t.showEnum);
    cBoxShowLogo->setChecked(t.showLogo);
    LogoFile = t.logoFile;
    WallpaperFile = t.wallpaperFile;
    cBoxUseWallpaper->setChecked(t.showWallpaper);
    edtStaticText->setText(t.staticText);
    backgroundColor->SetColour(t.backgroundColour);
    cBoxGradient->setCurrentIndex(t.gradientType >= 0 && t.gradientType < cBoxGradient->count() ? t.gradientType : -1);
    BadgeType = t.badgeType >= 0 && t.badgeType < 7 ? t.badgeType : 0;
    cBoxNameFormat->setCurrentIndex(t.nameFormat >= 0 && t.nameFormat < cBoxNameFormat->count() ? t.nameFormat : -1);
    rgTextAlign->SetItemIndex(t.textAlign);
    cBoxPunchHole->setChecked(t.punchHole);
    // Both punch-hole boxes follow the one stored flag.
    cBoxPunchHole2->setChecked(t.punchHole);
    Styles = t.styles;
    edtCardNumPrefix->setText(t.cardPrefix);
    edtTitlePrefix->setText(t.titlePrefix);
    edtDeptPrefix->setText(t.deptPrefix);
    edtEmployeeNumPrefix->setText(t.employPrefix);
    edtTransparentColor->SetColour(t.logoTransparentColour);
    cBoxTransparent->setChecked(t.useTransparent);
    cBoxBadgeType->setCurrentIndex(BadgeType);
    DecodeBackText(t.backText);
    rgBackTextAlign->SetItemIndex(t.backTextAlign);
    cBoxShowBarCode->setChecked(t.useBarcode);
    // Setting the top band clears the bottom one and the reverse: both stored load as the bottom band.
    cBoxmagStripe->setChecked(t.magStripeTop);
    cBoxmagStripeBottom->setChecked(t.magStripeBottom);
    cBoxShowBackText->setChecked(t.useBackText);
    cBoxBarCodeTypes->setCurrentIndex(
        t.barcodeType >= 0 && t.barcodeType < cBoxBarCodeTypes->count() ? t.barcodeType : -1);
    cBoxBCBasedOn->setCurrentIndex(t.barcodeField >= 0 && t.barcodeField < cBoxBCBasedOn->count() ? t.barcodeField : -1);
    // The static barcode edit is enabled only while field 5 is chosen, the case in which the
    // printed badge uses the static text.
    edtStaticBC->setEnabled(cBoxBCBasedOn->currentIndex() == 5);
    edtStaticBC->setText(t.staticBarcode);
    Loading = wasLoading;
}

// An empty edit gives an empty list rather than one empty line, because splitting an empty string
// yields one element.
QString TlabelsDlg::EncodeBackText() const
{
    const QString text = REditBackText->toPlainText();
    return ::EncodeBackText(text.isEmpty() ? QStringList() : text.split('\n'));
}

void TlabelsDlg::DecodeBackText(const QString& text) { REditBackText->setPlainText(::DecodeBackText(text).join('\n')); }

// Scans the badge table from the first row and compares trimmed names, stopping at the first
// match. On success the table's current row is that template, which LoadTemplate, SaveTemplate,
// PromptSaveTemplateChanges and Delete1Click then read, edit or delete.
bool TlabelsDlg::LocateTemplate(const QString& name)
{
    ads::TAdsTable& badges = DM->AdsBadge;
    badges.Open();
    for (badges.First(); !badges.Eof(); badges.Next())
        if (badges.FieldByName("LAYOUT_NAME").AsString().trimmed() == name)
            return true;
    return false;
}

void TlabelsDlg::SetHolderTemplate(const QString& name)
{
    if (!HolderRow())
        return;
    ads::TAdsTable& users = DM->AplCrdUsr;
    // When opened from the holder dialog the field is only set here; otherwise this method edits
    // and posts the row itself.
    if (OpenedFromCardHolder) {
        // The holder dialog has the row in edit and posts it itself.
        users.FieldByName("BADGE_TPL").SetString(name);
        return;
    }
    users.Edit();
    users.FieldByName("BADGE_TPL").SetString(name);
    users.Post();
}

// Combo signals are blocked while it is refilled, so cBoxLayoutChange does not run for each added
// item. The holder's template is selected when it is listed, the first item otherwise. An empty
// table shows the placeholder text 4543 with no selection.
void TlabelsDlg::LoadTemplateList()
{
    ads::TAdsTable& badges = DM->AdsBadge;
    badges.Open();
    const QString wanted = HolderTemplate();
    int at = 0;
    {
        const QSignalBlocker block(cBoxLayout);
        cBoxLayout->clear();
        for (badges.First(); !badges.Eof(); badges.Next()) {
            const QString name = badges.FieldByName("LAYOUT_NAME").AsString().trimmed();
            cBoxLayout->addItem(name);
            if (name == wanted)
                at = cBoxLayout->count() - 1;
        }
        if (cBoxLayout->count() > 0) {
            cBoxLayout->setCurrentIndex(at);
        } else {
            cBoxLayout->addItem(Text(4543));
            cBoxLayout->setCurrentIndex(-1);
        }
    }
    if (!badges.IsEmpty()) {
        // A holder without a template, or whose template no longer exists, gets the one the list shows.
        if (wanted.isEmpty() || wanted == "0" || !LoadTemplate(wanted))
            LoadTemplate(cBoxLayout->currentText());
    }
    ShowMagStripeBoxes();
}

// Loading is always cleared afterwards, unlike in ShowTemplate, which restores it. An unknown name
// leaves the controls, loadedName_ and the window title unchanged.
bool TlabelsDlg::LoadTemplate(const QString& name)
{
    if (!LocateTemplate(name))
        return false;
    Loading = true;
    ShowTemplate(BadgeTemplate::FromRow(DM->AdsBadge));
    Loading = false;
    loadedName_ = name;
    setWindowTitle(Text(4539) + ": " + Text(4498) + " - " + name);
    return true;
}

// Returns whether the name already existed, also when the overwrite is declined and nothing is
// written. A new name is appended, added to the combo and selected with signals blocked, and
// assigned to the current holder; an overwrite does not change the holder.
bool TlabelsDlg::SaveTemplate(const QString& name, bool askOverwrite)
{
    ads::TAdsTable& badges = DM->AdsBadge;
    const bool found = LocateTemplate(name);
    if (found && askOverwrite
        && vcl::MessageDlg(Text(4541) + " '" + name + "' " + Text(4542) + "?", vcl::MsgKind::Warning, vcl::mbYesNo, this)
            != vcl::mrYes)
        return found;
    if (found) {
        badges.Edit();
    } else {
        badges.Append();
        badges.FieldByName("LAYOUT_NAME").SetString(name);
    }
    CurrentTemplate().ToRow(badges);
    badges.Post();
    loadedName_ = name;
    if (!found) {
        const QSignalBlocker block(cBoxLayout);
        // The placeholder of an empty table goes when the first template is saved.
        if (cBoxLayout->count() == 1 && cBoxLayout->itemText(0) == Text(4543) && badges.RecordCount() == 1)
            cBoxLayout->clear();
        cBoxLayout->addItem(name);
        cBoxLayout->setCurrentIndex(cBoxLayout->count() - 1);
        SetHolderTemplate(name);
    }
    return found;
}

// Asks only when the loaded template still exists and its stored row differs from the controls. A
// yes goes through btnSaveAsClick, so the changes may be saved under another name.
void TlabelsDlg::PromptSaveTemplateChanges()
{
    if (loadedName_.isEmpty() || !LocateTemplate(loadedName_))
        return;
    const BadgeTemplate stored = BadgeTemplate::FromRow(DM->AdsBadge);
    if (stored == CurrentTemplate())
        return;
    if (vcl::MessageDlg(Text(4588) + loadedName_ + Text(4589), vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        == vcl::mrYes)
        btnSaveAsClick();
}

void TlabelsDlg::btnSaveAsClick()
{
    // The shared name dialog's zone fields are hidden for this prompt and shown again whatever the
    // outcome. A cancel or a blank name saves nothing.
    TAddRdrDlg* names = AddRdrDlg;
    if (!names)
        return;
    names->lblZone->setVisible(false);
    names->edtZone->setVisible(false);
    names->RdrNameEdit->setText(cBoxLayout->currentText());
    const bool ok = names->ShowModal() == QDialog::Accepted;
    const QString name = names->RdrNameEdit->text().trimmed();
    names->lblZone->setVisible(true);
    names->edtZone->setVisible(true);
    if (!ok || name.isEmpty())
        return;
    TBusyCursor busy;
    SaveTemplate(name, true);
}

// The default template (text 4587) cannot be deleted. After confirmation, the deletion and the
// move of its holders to the default name run in one transaction. The UPDATE still runs when the
// name is not found in the table.
void TlabelsDlg::Delete1Click()
{
    const QString name = cBoxLayout->currentText().trimmed();
    const QString defaultName = Text(4587);
    if (name == defaultName.trimmed()) {
        vcl::MessageDlg(Text(134) + "'" + defaultName + "'!", vcl::MsgKind::Warning, vcl::mbOK, this);
        return;
    }
    if (vcl::MessageDlg(Text(4544) + " '" + name + "', " + Text(4545), vcl::MsgKind::Warning, vcl::mbYesNo, this)
        != vcl::mrYes)
        return;
    ads::TAdsTable& badges = DM->AdsBadge;
    {
        // The row and the holders that used it change together.
        ads::TAdsTransaction transaction(badges.Connection());
        if (LocateTemplate(name))
            badges.Delete();
        ads::TAdsQuery update(badges.Connection());
        update.SetSQL("UPDATE [CARDUS2.DBF] SET BADGE_TPL = ? WHERE BADGE_TPL = ?;");
        update.SetParams({ defaultName, name });
        update.ExecSQL();
        transaction.Commit();
    }
    // The current holder is also set through SetHolderTemplate, so a row held in edit by the
    // holder dialog gets the default name too.
    if (HolderTemplate() == name)
        SetHolderTemplate(defaultName);
    if (loadedName_ == name)
        loadedName_.clear();
    LoadTemplateList();
    RefreshPreview();
}

// The badge-type combo is set with its signals blocked, so its own change handler does not run.
// The preview is rebuilt before the holder is given the new name, and only if the name differs.
void TlabelsDlg::cBoxLayoutChange()
{
    const QString name = cBoxLayout->currentText();
    LoadTemplate(name);
    ApplyWallpaperRule();
    ShowMagStripeBoxes();
    {
        const QSignalBlocker block(cBoxBadgeType);
        cBoxBadgeType->setCurrentIndex(BadgeType);
    }
    btnPreviewClick();
    if (HolderRow() && HolderTemplate() != name.trimmed())
        SetHolderTemplate(name.trimmed());
}

// Offers to save unsaved template changes before leaving the holder. The holder dialog's callbacks
// move when it opened this one, and the table cursor moves otherwise. Reloading the list then
// selects the new holder's template.
void TlabelsDlg::MoveHolder(bool forward)
{
    PromptSaveTemplateChanges();
    if (OpenedFromCardHolder) {
        if (const auto& move = forward ? HolderNext : HolderPrevious)
            move();
    } else if (DM->AplCrdUsr.Active()) {
        if (forward)
            DM->AplCrdUsr.Next();
        else
            DM->AplCrdUsr.Prior();
    }
    LoadTemplateList();
    btnPreviewClick();
}

void TlabelsDlg::btnLastClick() { MoveHolder(false); }

void TlabelsDlg::btnNextClick() { MoveHolder(true); }
