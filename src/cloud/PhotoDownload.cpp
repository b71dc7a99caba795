/*
 * Downloads one user's photo from the userPhotos resource with a client of its own, blocking the
 * calling thread until the reply comes. It saves the photo only when the Base64 content decodes to
 * a JPEG or PNG that actually loads. Failures go to Line through Say, which does nothing when Line
 * is unset.
 */
#include "cloud/PhotoDownload.h"

#include "widgets/UserPhotos.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace cloud {

TGetPhotoTask::TGetPhotoTask(const CloudClientSettings& settings, const QString& user, const QString& password,
    const QString& photoFolder, const QString& photoFileName, int userNumber, const QString& location)
    : PhotoFileName(photoFileName)
    , UserNumber(userNumber)
    , Location(location)
    , settings_(settings)
    , user_(user)
    , password_(password)
    , photoFolder_(photoFolder)
{
}

void TGetPhotoTask::Say(const QString& text) const
{
    if (Line)
        Line(text);
}

namespace {

// Whether the bytes are a picture the program shows: a JPEG, or a PNG.
bool IsPhoto(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return !DecodeJpeg(bytes).isNull();
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "png");
        return !reader.read().isNull();
    }
    return false;
}

} // namespace

bool TGetPhotoTask::Invoke()
{
    QDir().mkpath(photoFolder_);
    const QString target = PhotoPathInside(photoFolder_, PhotoFileName);
    if (target.isEmpty()) {
        Say("REST Photo error");
        return false;
    }
    const QString resource = ResourcePath("userPhotos", { Location, QString::number(UserNumber) }, false,
        Query({ { "acceptDefault", "true" }, { "asJSON", "true" } }));
    TWDM client(settings_);
    client.SetCredentials(user_, password_);
    // Base64 turns every 3 bytes into 4. A 4194304-byte photo is 5592408 characters, which fits
    // within 5592405 + 16 = 5592421.
    const qsizetype base64Limit = kMaxPhotoBytes * 4 / 3 + 16;
    const CloudReply reply = client.SendAndWait({ "GET", resource, {}, {}, base64Limit });
    if (reply.Answered && reply.StatusCode != 200) {
        Say("REST resouce userPhotos/" + Location + '/' + QString::number(UserNumber)
            + "?acceptDefault=true&asJSON=true error: " + reply.StatusText);
        return false;
    }
    // The content is Base64 text, in JSON quotes or bare.
    QByteArray text = reply.Body.trimmed();
    // A lone quote is left as it is and then fails to decode.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The client reads up to one byte past the limit, so a larger body was cut off. An unanswered
    // request also ends here, since its status was not checked above.
    if (!reply.Answered || reply.Body.size() > base64Limit || !decoded
        || decoded.decoded.size() > kMaxPhotoBytes || !IsPhoto(decoded.decoded)) {
        Say("REST Photo error");
        return false;
    }
    // Only commit moves the temporary file into place, so a failed write leaves an earlier photo
    // untouched.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(decoded.decoded);
    return file.commit();
}

} // namespace cloud
