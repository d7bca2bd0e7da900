/*
 * Places the tunnel files' folder under the application's writable data location.
 */
#include "engines/vpn_engines.h"

#include <QStandardPaths>

QString VpnEngines::defaultWorkDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tunnel");
}
