#pragma once

// The Win32 side of the WireGuard tunnel service on Windows. WireGuard for
// Windows runs each tunnel as a service named "WireGuardTunnel$<name>"; this
// file asks the service control manager about it and stops it. It needs no
// Qt so that it can be checked with a cross compiler on any build machine.

#include <string>

namespace wintunnel {

enum class ServiceState { Missing, Stopped, StartPending, StopPending, Running, Other, Error };

std::wstring tunnelServiceName(const std::wstring &interfaceName);

// The service's state; Missing when no such service is installed.
ServiceState queryTunnelService(const std::wstring &interfaceName);

// Asks the service to stop; returns at once. True when the request was
// accepted or there is nothing to stop.
bool requestStop(const std::wstring &interfaceName, std::wstring *error);

// Removes the stopped service. True when it is gone or marked for removal.
bool deleteTunnelService(const std::wstring &interfaceName, std::wstring *error);

} // namespace wintunnel
