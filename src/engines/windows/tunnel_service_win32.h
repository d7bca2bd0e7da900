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
bool requestStop(const std::wstring &interfaceName, std::string *error);

// Starts the service only when asked (not at boot).
bool setStartOnDemand(const std::wstring &interfaceName, std::string *error);

// Removes the stopped service. True when it is gone or marked for removal.
bool deleteTunnelService(const std::wstring &interfaceName, std::string *error);

// The Brontavia tunnel service and its pipe.
inline constexpr wchar_t kServiceName[] = L"BrontaviaTunnel";
inline constexpr wchar_t kServicePipe[] = L"\\\\.\\pipe\\BrontaviaTunnel";

// The window's end of the Brontavia tunnel service's pipe.
enum class PipeOutcome { opened, busy, missing, impostor, failed };
struct OpenedPipe {
    PipeOutcome outcome = PipeOutcome::failed;
    void *handle = nullptr; // for overlapped I/O, when opened
    std::string error;
};

// Opens the pipe for reading and writing data only, lets its server act as
// the window's user for identification and nothing more, and checks that the
// pipe's server is the process of the service named serviceName; a pipe of
// that name served by any other program is an impostor and is closed.
OpenedPipe openServicePipe(const std::wstring &pipePath, const std::wstring &serviceName);

} // namespace wintunnel
