#pragma once

#include <QString>

#include <optional>

// What the operating system says about this machine.
namespace device {

// The machine identifier: on Windows the MachineId value under
// HKLM\SOFTWARE\Microsoft\SQMClient, on Linux /etc/machine-id. "" when the
// value is missing; nothing (with *error) when it cannot be read.
std::optional<QString> machineId(QString *error);

// The computer's name (on Windows the name GetComputerName reports);
// nothing (with *error) when the system gives none.
std::optional<QString> computerName(QString *error);

} // namespace device
