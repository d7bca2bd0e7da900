#include "core/device_identity.h"

#include <QFile>
#include <QSysInfo>

namespace device {

Result<QString> machineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("/etc/machine-id: ") + file.errorString());
    }
    return QString::fromLatin1(file.readAll()).trimmed();
}

Result<QString> computerName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) {
        return failure(QStringLiteral("the system reports no computer name"));
    }
    return name;
}

} // namespace device
