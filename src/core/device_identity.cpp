#include "core/device_identity.h"

#include <QFile>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace device {

std::optional<QString> machineId(QString *error)
{
#ifdef Q_OS_WIN
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\SQMClient"), QSettings::NativeFormat);
    if (key.status() != QSettings::NoError) {
        *error = QStringLiteral("the registry cannot be read");
        return std::nullopt;
    }
    return key.value(QStringLiteral("MachineId")).toString();
#else
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("/etc/machine-id: ") + file.errorString();
        return std::nullopt;
    }
    return QString::fromLatin1(file.readAll()).trimmed();
#endif
}

std::optional<QString> computerName(QString *error)
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) {
        *error = QStringLiteral("the system reports no computer name");
        return std::nullopt;
    }
    return name;
}

} // namespace device
