#pragma once
// The folder choice of a wizard page: a volume combo (the mounted volumes) linked to a folder tree.
// The tree's current folder is the chosen one; choosing a volume opens the tree on its root.
#include <QComboBox>
#include <QTreeView>

class QFileSystemModel;

class TFolderList : public QTreeView {
    Q_OBJECT
public:
    explicit TFolderList(QWidget* parent = nullptr);
    QString Directory() const;
    void SetDirectory(const QString& folder);

private:
    QFileSystemModel* model_;
};

class TVolumeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TVolumeCombo(QWidget* parent = nullptr);
    void SetDirList(TFolderList* list) { list_ = list; }

private:
    TFolderList* list_ = nullptr;
};
