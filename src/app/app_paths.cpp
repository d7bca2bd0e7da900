/*
 * Derives both file paths from one per-user data folder, asked of Qt on each call; nothing here
 * creates it.
 */
#include "app/app_paths.h"

#include <QStandardPaths>

namespace AppPaths {
QString dataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
QString storeFile() { return dataDir() + QStringLiteral("/store.json"); }
QString logFile() { return dataDir() + QStringLiteral("/brontavia.log"); }
} // namespace AppPaths
