#pragma once
// TGetPhotoTask: the download of one card holder's photo that a mobile device added, on a thread of a
// pool. It has a client of its own, writes only a plain file name inside the photo folder, and only a
// JPEG or PNG picture under the size limit, through a temporary file so that no half photo is ever
// seen. Its lines go through Line, which the creator makes hand them to the user-interface thread.
#include "cloud/WebDataModule.h"

#include <QRunnable>
#include <QString>
#include <functional>

namespace cloud {

inline constexpr qsizetype kMaxPhotoBytes = 4 * 1024 * 1024;

class TGetPhotoTask : public QRunnable {
public:
    TGetPhotoTask(const CloudClientSettings& settings, const QString& user, const QString& password,
        const QString& photoFolder, const QString& photoFileName, int userNumber, const QString& location);

    std::function<void(const QString&)> Line;

    void run() override { Invoke(); }
    // The download; true when the photo file was written.
    bool Invoke();

    const QString PhotoFileName;
    const int UserNumber;
    const QString Location;

private:
    void Say(const QString& text) const;

    CloudClientSettings settings_;
    QString user_;
    QString password_;
    QString photoFolder_;
};

} // namespace cloud
