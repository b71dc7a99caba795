#pragma once
// The branding file "OemConfig.ini" beside the program: line 1 the product title, line 2 the path of the
// picture of the splash screen and the about box, lines 3 and 4 the support mail and web addresses.
// Anyone may place the file and the picture, so each is read only when it is a regular file of a
// fitting size; a FIFO, a directory or a device in their place is refused at once and named.
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

struct OemConfig {
    bool present = false; // the branding file is there (an unreadable one counts, a refused one does not)
    QStringList lines;
    QString refusedFile; // the branding file when it was there but not a regular file
};

OemConfig ReadOemConfig();

struct OemPicture {
    QPixmap picture; // null when the path is empty, names no file, or holds no picture
    QString refusedFile; // the path when it named something other than a regular file
};

OemPicture LoadOemPicture(const QString& path);

// Tells the operator that the named file was not read because it is not a regular file.
void ShowRefusedOemFile(const QString& path, QWidget* parent = nullptr);
