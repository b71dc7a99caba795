#pragma once
// The one way the program asks the operator for a file to open or to save to. Tests install a FileChooserRecorder:
// the chooser is then never shown; each request is recorded (caption and filter) and answered from the
// recorder's queue of paths, or, when the queue is empty, as a cancelled choice.
#include <QString>
#include <deque>
#include <vector>

class QWidget;

namespace vcl {

// Shows an open-file chooser and returns the chosen path; empty when nothing was chosen. The filter
// is written as pairs "description|patterns|description|patterns" (patterns separated by ';').
QString OpenFileName(const QString& filter, QWidget* parent = nullptr, const QString& caption = QString());

// Shows a save-file chooser proposing proposedName (a name or a path) and returns the chosen path; empty
// when nothing was chosen. The chooser asks before an existing file is replaced.
QString SaveFileName(const QString& filter, const QString& proposedName, QWidget* parent = nullptr,
    const QString& caption = QString());

// What a save chooser starts with beyond its proposed name: the filter pair shown first (counted from 1)
// and the extension added to a name typed without one.
struct SaveChoice {
    int filterIndex = 1;
    QString defaultSuffix;
};

// Shows a save-file chooser as above, opened on the filter pair filterIndex of choice.
QString SaveFileName(const QString& filter, const QString& proposedName, const SaveChoice& choice,
    QWidget* parent = nullptr, const QString& caption = QString());

// The pairs filter as the file chooser writes it: "description (patterns);;...".
QString ChooserFilter(const QString& pairs);

struct ChooserRequest {
    QString caption;
    QString filter;
    QString proposedName; // save choosers only
    bool save = false;
    int filterIndex = 1; // save choosers only
};

class FileChooserRecorder {
public:
    FileChooserRecorder();
    ~FileChooserRecorder();
    FileChooserRecorder(const FileChooserRecorder&) = delete;
    FileChooserRecorder& operator=(const FileChooserRecorder&) = delete;

    // The next choosers answer these paths, in order (an empty path: cancelled).
    void Answer(const QString& path) { answers_.push_back(path); }
    const std::vector<ChooserRequest>& Requests() const { return requests_; }

private:
    friend QString OpenFileName(const QString&, QWidget*, const QString&);
    friend QString SaveFileName(const QString&, const QString&, QWidget*, const QString&);
    friend QString SaveFileName(const QString&, const QString&, const SaveChoice&, QWidget*, const QString&);
    QString Take(const ChooserRequest& request);

    std::deque<QString> answers_;
    std::vector<ChooserRequest> requests_;
};

} // namespace vcl
