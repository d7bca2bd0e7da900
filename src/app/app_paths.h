#pragma once

#include <QString>

// Where the client keeps its files: the per-user application data folder
// (so HOME / XDG_DATA_HOME move it).
namespace AppPaths {
QString dataDir();
QString storeFile();
QString logFile();
} // namespace AppPaths
