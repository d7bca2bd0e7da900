/*
 * Reads the machine id file, passes on only an identifier derived from its content, and takes the
 * computer name from Qt. A missing file is a success with an empty text, whereas other obstacles
 * come back as failures with a reason.
 */
#include "core/device_identity.h"

#include "core/app_specific_id.h"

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
    // systemd asks programs not to send the machine id itself.
    const QString machine = QString::fromLatin1(file.readAll()).trimmed();
    const QString derived = appSpecificMachineId(machine);
    // Returned as it is, an empty text would look to the caller like a missing file.
    if (derived.isEmpty())
        return failure(QStringLiteral("/etc/machine-id does not hold a machine id"));
    return derived;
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
