/*
 * Asks the operating system for a machine identifier and a computer name, with one pair of
 * functions for Windows and another for other systems, chosen at compile time. Both pairs answer
 * alike: a text on success, an empty text when there is no identifier, and no value on failure,
 * with the reason written to *error. That pointer is used unchecked, so callers must pass a valid
 * one.
 */
#include "core/device_identity.h"

#include <QFile>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace device {

#ifdef Q_OS_WIN

std::optional<QString> machineId(QString *error)
{
    // A 64-bit process reads the 64-bit view of HKLM, where Windows keeps it.
    wchar_t value[256];
    // In bytes, not characters. A longer value makes the call fail with another status, which ends
    // in the error branch below.
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId",
                                        RRF_RT_REG_SZ, nullptr, value, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return QString();
    if (status != ERROR_SUCCESS) {
        *error = QStringLiteral("the registry cannot be read (error %1)").arg(status);
        return std::nullopt;
    }
    return QString::fromWCharArray(value);
}

std::optional<QString> computerName(QString *error)
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    // On input the room including the terminator, on success the number of characters without it,
    // hence its use as the text's length below.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length) || length == 0) {
        *error = QStringLiteral("the system reports no computer name (error %1)").arg(GetLastError());
        return std::nullopt;
    }
    return QString::fromWCharArray(name, int(length));
}

#else

std::optional<QString> machineId(QString *error)
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("/etc/machine-id: ") + file.errorString();
        return std::nullopt;
    }
    // Trimming drops the line break that ends the file.
    return QString::fromLatin1(file.readAll()).trimmed();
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

#endif

} // namespace device
