/*
 * Routes every file-chooser request either to Qt's file dialogs or, while a FileChooserRecorder
 * exists, to that recorder. The recorder registers itself in a file-local pointer when
 * constructed. It clears that pointer on destruction only if it is still the registered one, so
 * the most recently constructed recorder is the one used. ChooserFilter turns the pairs format
 * into Qt's filter string before any dialog sees it.
 */
#include "platform/vcl/FileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace vcl {

namespace {
FileChooserRecorder* recorder = nullptr;
} // namespace

FileChooserRecorder::FileChooserRecorder()
{
    recorder = this;
}

FileChooserRecorder::~FileChooserRecorder()
{
    if (recorder == this)
        recorder = nullptr;
}

// Every request is recorded even when no answer is queued; an empty queue yields an empty path,
// which callers read as cancelled.
QString FileChooserRecorder::Take(const ChooserRequest& request)
{
    requests_.push_back(request);
    if (answers_.empty())
        return {};
    QString path = answers_.front();
    answers_.pop_front();
    return path;
}

QString ChooserFilter(const QString& pairs)
{
    const QStringList parts = pairs.split('|');
    QStringList filters;
    // Walks the parts two at a time, and a trailing description without patterns is dropped;
    // "Images|*.png;*.jpg|All|*" gives "Images (*.png *.jpg);;All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters.join(";;");
}

QString OpenFileName(const QString& filter, QWidget* parent, const QString& caption)
{
    if (recorder)
        return recorder->Take({ caption, filter, {}, false });
    return QFileDialog::getOpenFileName(parent, caption, QString(), ChooserFilter(filter));
}

QString SaveFileName(const QString& filter, const QString& proposedName, QWidget* parent, const QString& caption)
{
    if (recorder)
        return recorder->Take({ caption, filter, proposedName, true });
    return QFileDialog::getSaveFileName(parent, caption, proposedName, ChooserFilter(filter));
}

QString SaveFileName(const QString& filter, const QString& proposedName, const SaveChoice& choice, QWidget* parent,
    const QString& caption)
{
    if (recorder)
        return recorder->Take({ caption, filter, proposedName, true, choice.filterIndex });
    QFileDialog dialog(parent, caption, proposedName, ChooserFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(choice.defaultSuffix);
    const QStringList filters = dialog.nameFilters();
    // filterIndex counts from 1, so index 2 selects filters[1]; an index outside the list leaves
    // the selection as the dialog opened it.
    if (choice.filterIndex >= 1 && choice.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[choice.filterIndex - 1]);
    // A cancelled dialog and an accepted one with no selected file both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace vcl
