/*
 * Reads two identifiers of the machine from Windows, one from the registry and one from the
 * system, and returns each as a Result whose error text includes the Windows error code.
 */
#include "core/device_identity.h"

#include <windows.h>

namespace device {

Result<QString> machineId()
{
    // A 64-bit process reads the 64-bit view of HKLM, where Windows keeps it.
    wchar_t value[256];
    // Counted in bytes, not characters. A longer value makes the call fail rather than be cut
    // short.
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId",
                                        RRF_RT_REG_SZ, nullptr, value, &size);
    // A missing value is no failure: the Result is ok and holds an empty string, which callers
    // must expect.
    if (status == ERROR_FILE_NOT_FOUND)
        return QString();
    if (status != ERROR_SUCCESS) {
        return failure(QStringLiteral("the registry cannot be read (error %1)").arg(status));
    }
    return QString::fromWCharArray(value);
}

Result<QString> computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    // Goes in as the buffer size with the terminator and comes back as the length without it.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length) || length == 0) {
        return failure(QStringLiteral("the system reports no computer name (error %1)").arg(GetLastError()));
    }
    return QString::fromWCharArray(name, int(length));
}

} // namespace device
