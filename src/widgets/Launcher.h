#pragma once
// Opens a document with the desktop's program for it (the manual in the PDF viewer). Tests install a
// recorder so that nothing is started.
#include <QObject>
#include <QString>
#include <functional>

class TLauncher : public QObject {
    Q_OBJECT
public:
    explicit TLauncher(const QString& name, QObject* parent = nullptr);

    QString FileName;
    QString StartDir;

    // Opens StartDir/FileName; tells the operator when the file is missing or cannot be opened.
    void Launch();

    // When set, Launch hands it the full path instead of opening the file.
    static std::function<void(const QString& path)>& Recorder();
};
