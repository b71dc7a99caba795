/*
 * A tree view that shows only folders, plus a combo of mounted volumes that moves a linked tree to
 * the chosen volume's root.
 */
#include "migration/FolderList.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStorageInfo>

TFolderList::TFolderList(QWidget* parent)
    : QTreeView(parent)
    , model_(new QFileSystemModel(this))
{
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath("/");
    setModel(model_);
    // Only the name column stays visible.
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    SetDirectory(QDir::homePath());
}

QString TFolderList::Directory() const
{
    const QModelIndex index = currentIndex();
    // Empty when no folder is selected.
    return index.isValid() ? model_->filePath(index) : QString();
}

void TFolderList::SetDirectory(const QString& folder)
{
    const QModelIndex index = model_->index(QDir(folder).absolutePath());
    // A folder the model cannot index is ignored, and the selection stays as it was.
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    expand(index);
    scrollTo(index);
}

TVolumeCombo::TVolumeCombo(QWidget* parent)
    : QComboBox(parent)
{
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            addItem(volume.rootPath());
    connect(this, &QComboBox::textActivated, this, [this](const QString& root) {
        // Without a linked list, choosing a volume does nothing.
        if (list_)
            list_->SetDirectory(root);
    });
}
