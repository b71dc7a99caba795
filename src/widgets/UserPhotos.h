#pragma once
// Card-holder photos: JPEG pictures decoded with libjpeg, photo files of the database folder's
// "User_photos" (JPEG or PNG), their names, and the check that every photo path stays inside that folder.
#include <QByteArray>
#include <QImage>
#include <QString>

// The picture of JPEG bytes; a null image when they are no readable JPEG.
QImage DecodeJpeg(const QByteArray& bytes);

// The picture of a photo file: read by its extension (.jpg and .jpeg with libjpeg), and as PNG when that
// fails; a null image when neither reads.
QImage LoadPhotoFile(const QString& path);

// The photo folder of a database folder.
QString PhotoFolder(const QString& databaseFolder);

// The file name a loaded photo is copied to: last name, first name and card number joined by "-", with
// the chosen file's extension. Every character outside letters, digits, '-' and '_' is left out, so
// the name can name nothing but a file of the folder.
QString PhotoFileName(
    const QString& lastName, const QString& firstName, qint64 card, const QString& chosenFile);

// The full path of a file name inside the folder, or empty when the name would resolve outside it
// (separators, "..", a link leading elsewhere). The file need not exist.
QString PhotoPathInside(const QString& folder, const QString& name);
