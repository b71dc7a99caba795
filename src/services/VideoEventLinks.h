#pragma once
// The video event links of the readers, which live in a higher folder: the transaction store hands each
// live event's text line to the link of its reader.
#include <QByteArray>
#include <QString>

class VideoEventLinks {
public:
    virtual ~VideoEventLinks() = default;
    // Sends the line (CR LF included) when a recorder kind is set and the reader of that location has a
    // connected link; false when nothing was sent.
    virtual bool SendEventLine(const QString& location, const QString& reader, const QByteArray& line) = 0;
};
