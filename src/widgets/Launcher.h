#pragma once
// Opens a document with the desktop's program for it (the manual in the PDF viewer). Tests install a
// recorder so that nothing is started.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class TLauncher : public QObject {
    Q_OBJECT
public:
    explicit TLauncher(const QString& name, QObject* parent = nullptr);

    QString FileName;
    QString StartDir;

    // Opens StartDir/FileName; tells the operator when the file is missing or cannot be opened.
    void Launch();

    // Opens a web page in the desktop's browser, in the background.
    void LaunchUrl(const QUrl& url);

    // When set, Launch and LaunchUrl hand it the full path or the address instead of opening it.
    static std::function<void(const QString& path)>& Recorder();
};
