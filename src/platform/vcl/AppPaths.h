#pragma once
// Where the program keeps its files.
#include <QString>

namespace vcl {

// ~/.config/Talvex: files the program keeps "beside itself" are written here.
QString ConfigFolder();
// The folder of the running program.
QString ProgramFolder();
// A file kept beside the program: the copy in ConfigFolder() when there is one, else the program
// folder's copy when there is one, else the ConfigFolder() path (where a new file is written).
QString FileBesideProgram(const QString& name);
// The path to write a file kept beside the program (ConfigFolder(), created on demand).
QString WritableFileBesideProgram(const QString& name);
// The database folder: $TALVEX_DATABASE, else the setting Config/DatabaseFolder, else
// ~/.local/share/Talvex/Database.
QString DatabaseFolder();
// The device path of serial port COM n: the setting Com/Port<n>, else /dev/ttyS<n-1>.
QString SerialDevicePath(int comNumber);

} // namespace vcl
