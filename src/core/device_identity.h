#pragma once

#include "core/result.h"

#include <QString>

// What the operating system says about this machine.
namespace device {

// The machine identifier: on Windows the MachineId value under
// HKLM\SOFTWARE\Microsoft\SQMClient; on Linux our application-specific id
// derived from /etc/machine-id (appSpecificMachineId), never the machine id
// itself. "" when the value is missing; a failure when it cannot be read.
Result<QString> machineId();

// The computer's name (on Windows the name GetComputerName reports); a
// failure when the system gives none.
Result<QString> computerName();

} // namespace device
