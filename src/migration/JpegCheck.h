#pragma once
// Whether bytes hold a JPEG picture: its header must decode.
#include <QByteArray>

bool IsJpegPicture(const QByteArray& bytes);
