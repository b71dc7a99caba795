/*
 * Defines the shared site-tree node pointers, each null until it is set.
 */
#include "data/SiteTreeNodes.h"

QTreeWidgetItem* ConnectedLocationNode = nullptr;
QTreeWidgetItem* SelectedLocationNode = nullptr;
QTreeWidgetItem* SelectedTreeNode = nullptr;
QTreeWidgetItem* ListColumnsNode = nullptr;
