#pragma once

#include <QString>

// The machine's id as this application may show it to others, derived the
// way systemd derives an application-specific id (HMAC-SHA256 keyed with the
// machine id over the application's own id, its first 16 bytes made a
// version-4 UUID, as 32 lowercase hex digits). The same machine gives the
// same id on every run; the machine id itself cannot be read back from it.
// "" when machineId is not 32 hex digits.
QString appSpecificMachineId(const QString &machineId);
