#pragma once
// The pictures of the site tree and the contents list, drawn in code at their fixed indexes: the node
// kinds 0 to 14, the reader icons from 20 (an even index answering, the odd one after it silent), the
// door-status glyphs 53 to 56 (QVImageList16 and QVImageList32), and the state images 0 to 4
// (StateImages16). An index without a picture gives a null pixmap.
#include <QPixmap>

QPixmap SiteImage(int index, int size = 16);
QPixmap StateImage(int index);
