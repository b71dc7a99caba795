// The photo files of deleted card holders: noted before the rows go, deleted after. A photo is only
// ever deleted inside the database folder's "User_photos".
#include "cards/TagUserForm.h"
#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/CloudServices.h"
#include "services/NeighbourServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The photo file of a stored name, when it lies inside the photo folder; empty otherwise.
QString PhotoPath(const QDir& photos, const QString& name)
{
    const QFileInfo file(photos.filePath(name));
    if (!file.exists() || !file.isFile())
        return {};
    const QString folder = photos.canonicalPath();
    const QString path = file.canonicalFilePath();
    if (folder.isEmpty() || !path.startsWith(folder + '/'))
        return {};
    return path;
}

} // namespace

void TTagUserForm::CollectRangePhotoFiles(const QString& location, quint16 firstCard, quint16 lastCard)
{
    QString trimmed = location;
    while (trimmed.endsWith(' '))
        trimmed.chop(1);
    PendingPhotoFiles.clear();
    PendingCloudPhotos.clear();
    // The same rows as the range statements select: the location compared case-blind.
    ads::TAdsTable users(DM->TalvexConnection, "Cardus2.dbf");
    users.SetIndexName("User");
    users.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND USERNUM >= ? AND USERNUM <= ?",
        { trimmed, int(firstCard), int(lastCard) });
    users.SetFiltered(true);
    users.Open();
    for (users.First(); !users.Eof(); users.Next()) {
        const QString photo = users.FieldByName("PHOTFNAME").AsString();
        if (photo.isEmpty())
            continue;
        PendingPhotoFiles << photo;
        PendingCloudPhotos << "userPhotos/" + trimmed + "/" + QString::number(users.FieldByName("USERNUM").AsInteger());
    }
}

void TTagUserForm::DeletePendingPhotoFiles()
{
    const QDir photos(QDir(host_->RunState().DatabaseFolder).filePath("User_photos"));
    for (const QString& name : PendingPhotoFiles) {
        const QString path = PhotoPath(photos, name);
        if (!path.isEmpty())
            QFile::remove(path);
    }
    if (host_->CloudAccessOn() && Neighbours.Cloud)
        Neighbours.Cloud->CloudDeletePendingUserPhotos(PendingCloudPhotos);
    PendingPhotoFiles.clear();
}
