// The user properties dialog's photo (shown from the row or from the photo folder, loaded from a chosen
// file, cleared) and its badge template box.
#include "cards/TagUserForm.h"
#include "cards/UserDetail.h"
#include "widgets/UserPhotos.h"
#include "data/DataModule.h"
#include "services/BadgeServices.h"
#include "services/CardHolderHostServices.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

namespace {

// Text ids passed to LoadLangString: the copy-failure message and the name of the default badge
// template.
constexpr int kCopyFailed = 4592;
constexpr int kDefaultTemplate = 4587;

// Pairs of a description and a pattern separated by '|', giving two filter entries for the open
// dialog.
const char* const kPhotoFilter = "JPEG Image File (*.jpeg;*.jpg)|*.jpeg;*.jpg|JPEG Image File (*.jpg)|*.jpg";

} // namespace

// A null image clears and hides the label. An image larger than kPhotoWidth by kPhotoHeight in
// either direction is scaled down keeping its aspect ratio; for example, with a 160x160 box a
// 640x480 image becomes 160x120. Smaller images are shown unscaled.
void TfrmUserDetail::SetPhoto(const QImage& image)
{
    photo_ = image;
    if (image.isNull()) {
        imgPhoto->clear();
        imgPhoto->setVisible(false);
        return;
    }
    QImage shown = image;
    if (image.width() > kPhotoWidth || image.height() > kPhotoHeight)
        shown = image.scaled(kPhotoWidth, kPhotoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // photo_ ends up holding the image as shown, the scaled copy, and not the original.
    photo_ = shown;
    imgPhoto->setPixmap(QPixmap::fromImage(shown));
    imgPhoto->setVisible(true);
}

// A blank PHOTFNAME means the photo is the JPEG stored in the row's U_PHOTO blob. Otherwise the
// photo is a named file inside the photo folder.
void TfrmUserDetail::ShowPhoto()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    const QString name = users.FieldByName("PHOTFNAME").AsString().trimmed();
    if (name.isEmpty()) {
        SetPhoto(DecodeJpeg(users.FieldByName("U_PHOTO").AsBlob()));
        return;
    }
    const QString folder = PhotoFolder(host_.RunState().DatabaseFolder);
    const QString path = PhotoPathInside(folder, name);
    // An empty path means PhotoPathInside refused the name for this folder. The photo is then
    // cleared without any message, unlike the missing-file case below.
    if (path.isEmpty()) {
        SetPhoto({});
        return;
    }
    if (!QFileInfo::exists(path)) {
        SetPhoto({});
        host_.AddNetMessage("Picture file '" + path + "' not found.");
        return;
    }
    SetPhoto(LoadPhotoFile(path));
}

void TfrmUserDetail::btnLoadClick()
{
    // Set before the file dialog opens, so the dialog counts as a change even when it is
    // cancelled.
    ChangesMade = true;
    const QString chosen = vcl::OpenFileName(kPhotoFilter, this);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    ads::TAdsTable& users = DM->AplCrdUsr;
    const QString folder = PhotoFolder(host_.RunState().DatabaseFolder);
    // The file name is built from the row's last name, first name, user number and the chosen
    // file, and the file is kept inside the database's photo folder.
    const QString name = PhotoFileName(users.FieldByName("LASTNAME").AsString(),
        users.FieldByName("FIRSTNAME").AsString(), users.FieldByName("USERNUM").AsInteger(), chosen);
    QDir().mkpath(folder);
    const QString target = PhotoPathInside(folder, name);
    bool copied = false;
    if (!target.isEmpty()) {
        // When the chosen file already is the target, it is left alone. The remove-then-copy below
        // would otherwise delete the only copy.
        if (QFileInfo(target).canonicalFilePath() == QFileInfo(chosen).canonicalFilePath())
            copied = true;
        else {
            // QFile::copy does not overwrite an existing file, so the old target is removed first.
            QFile::remove(target);
            copied = QFile::copy(chosen, target);
        }
    }
    if (!copied) {
        vcl::MessageDlg(LoadLangString(kCopyFailed) + folder, vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    SetPhoto(LoadPhotoFile(target));
    // The new file name is stored in the row only while a row is being edited; otherwise the photo
    // is only shown.
    if (EditingRow())
        users.FieldByName("PHOTFNAME").SetString(name);
    PhotoLoaded = true;
}

void TfrmUserDetail::btnClearClick()
{
    // The row's blob and file name are cleared only while editing. Outside editing, only the
    // displayed photo is cleared.
    if (EditingRow()) {
        rowEdited_ = true;
        ads::TAdsTable& users = DM->AplCrdUsr;
        users.FieldByName("U_PHOTO").Clear();
        users.FieldByName("PHOTFNAME").SetString({});
    }
    SetPhoto({});
}

void TfrmUserDetail::FillBadgeTemplates(const QString& wanted)
{
    // loading_ stays true while the combo is refilled.
    loading_ = true;
    cmbBadgeTemplate->clear();
    ads::TAdsTable& badges = DM->AdsBadge;
    try {
        badges.Open();
        for (badges.First(); !badges.Eof(); badges.Next())
            cmbBadgeTemplate->addItem(badges.FieldByName("LAYOUT_NAME").AsString().trimmed());
        badges.Close();
    } catch (const std::exception&) {
        badges.Close();
    }
    // Choosing the template: the wanted name if it is present. Otherwise the default template's
    // name, or the first item if that name is absent. If the combo is empty, the index is -1 and
    // nothing is selected.
    int at = wanted.isEmpty() ? -1 : cmbBadgeTemplate->findText(wanted);
    if (at < 0) {
        const QString fallback = LoadLangString(kDefaultTemplate);
        at = cmbBadgeTemplate->findText(fallback);
        if (at < 0 && cmbBadgeTemplate->count() > 0)
            at = 0;
        ads::TAdsTable& users = DM->AplCrdUsr;
        // On the fallback path the row's BADGE_TPL is rewritten to the default name, even when
        // that name was not found in the combo.
        if (EditingRow() && users.FieldByName("BADGE_TPL").AsString().trimmed() != fallback)
            users.FieldByName("BADGE_TPL").SetString(fallback);
    }
    cmbBadgeTemplate->setCurrentIndex(at);
    // The longest name shows whole: the box is never made narrower than its contents need.
    cmbBadgeTemplate->setMinimumWidth(cmbBadgeTemplate->sizeHint().width());
    loading_ = false;
}

void TfrmUserDetail::btnBadgeClick()
{
    const TMainFormState& state = host_.RunState();
    // Only operators with full privilege open the designer; everyone else gets the refusal text
    // for their operator group.
    if (state.UserPriv != PrivFull) {
        vcl::ShowMessage(BadgeRefusalText(state.OperatorGroup), this);
        return;
    }
    // The designer receives callbacks that move to the previous and next card holder. The template
    // list is reloaded only when the designer reports true, and the row's current template is then
    // reselected.
    if (!Neighbours.Badges
        || !Neighbours.Badges->ShowBadgeDesignerForHolder([this] { btnLastClick(); }, [this] { btnNextClick(); }))
        return;
    FillBadgeTemplates(DM->AplCrdUsr.FieldByName("BADGE_TPL").AsString().trimmed());
}

void TfrmUserDetail::BitBtn1Click()
{
    // Printing is skipped without notice when no badge service is present.
    if (Neighbours.Badges)
        Neighbours.Badges->PrintUserProperties(this);
}
