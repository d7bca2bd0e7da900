#pragma once

#include <string>

// WireGuard for Windows runs each tunnel as a service of its own,
// "WireGuardTunnel$<name>". Both halves of our tunnel ask the service control
// manager about it: the window to tell the tunnel's stage, the tunnel service
// to stop and remove what it raised. No Qt, so the tunnel service links it.
namespace wintunnel {

enum class ServiceState { Missing, Stopped, StartPending, StopPending, Running, Other, Error };

std::wstring tunnelServiceName(const std::wstring &interfaceName);

// The service's state; Missing when no such service is installed.
ServiceState queryTunnelService(const std::wstring &interfaceName);

// Asks the service to stop; returns at once. True when the request was
// accepted or there is nothing to stop.
bool requestStop(const std::wstring &interfaceName, std::string *error);

// Starts the service only when asked (not at boot).
bool setStartOnDemand(const std::wstring &interfaceName, std::string *error);

// Removes the stopped service. True when it is gone or marked for removal.
bool deleteTunnelService(const std::wstring &interfaceName, std::string *error);

} // namespace wintunnel
