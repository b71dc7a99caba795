#pragma once
// The column layouts of the data grids, kept as small text files beside the program
// ("transViewColumnSettings", "transColumnSettings", "usersColumnSettings"): a first line
// "TalvexGridLayout 1 <columns>", then one line per column in the model's order: its place on screen,
// its width and whether it is hidden ("<place> <width> <0|1>").
#include <QString>

class QTableView;

enum class GridLayoutLoad { Loaded, Missing, Failed };

// Applies the file's layout to the grid's columns; a column the file does not name keeps its look.
// error names the fault when the file is there but cannot be used.
GridLayoutLoad LoadGridLayout(QTableView& grid, const QString& path, QString& error);
// Writes the grid's layout; false with error set when the file could not be written.
bool SaveGridLayout(const QTableView& grid, const QString& path, QString& error);
