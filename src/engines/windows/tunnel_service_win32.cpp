/*
 * Queries and changes the WireGuard service behind a tunnel, and opens the window's end of the
 * tunnel service's pipe. Each function that deals with a service opens the control manager and the
 * service afresh, asks for just the right its task needs, and leaves the closing to ServiceHandle.
 * No state is shared between calls, so an answer holds only for the moment it was taken.
 */
#include "tunnel_service_win32.h"

#include "engines/windows/service_handle.h"
#include "engines/windows/win32_error.h"

#include <windows.h>

namespace wintunnel {

// The functions below take the interface name and build the service name here: "office" becomes
// "WireGuardTunnel$office".
std::wstring tunnelServiceName(const std::wstring &interfaceName)
{
    return L"WireGuardTunnel$" + interfaceName;
}

ServiceState queryTunnelService(const std::wstring &interfaceName)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return ServiceState::Error;
    // The error code is read while the return value is formed, before the ServiceHandle
    // destructors call CloseServiceHandle() and might replace it.
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_QUERY_STATUS));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceState::Missing : ServiceState::Error;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.handle, &status))
        return ServiceState::Error;
    switch (status.dwCurrentState) {
    case SERVICE_STOPPED:
        return ServiceState::Stopped;
    case SERVICE_START_PENDING:
        return ServiceState::StartPending;
    case SERVICE_STOP_PENDING:
        return ServiceState::StopPending;
    case SERVICE_RUNNING:
        return ServiceState::Running;
    // The paused state and the pending states around it end up here.
    default:
        return ServiceState::Other;
    }
}

bool requestStop(const std::wstring &interfaceName, std::string *error)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) {
        *error = win32Failure("OpenSCManager");
        return false;
    }
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_STOP));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    SERVICE_STATUS status{};
    // A service that has already stopped counts as success. After an accepted request it may still
    // be stopping; queryTunnelService() tells when it has stopped.
    if (!ControlService(service.handle, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        *error = win32Failure("ControlService");
        return false;
    }
    return true;
}

bool setStartOnDemand(const std::wstring &interfaceName, std::string *error)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) {
        *error = win32Failure("OpenSCManager");
        return false;
    }
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_CHANGE_CONFIG));
    // SERVICE_NO_CHANGE and the null pointers leave every other setting as it is. Unlike in
    // requestStop() and deleteTunnelService(), a service that does not exist is a failure here,
    // since there is no start type to set.
    if (!service.handle || !ChangeServiceConfigW(service.handle, SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                                 SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr)) {
        *error = win32Failure("ChangeServiceConfig");
        return false;
    }
    return true;
}

bool deleteTunnelService(const std::wstring &interfaceName, std::string *error)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) {
        *error = win32Failure("OpenSCManager");
        return false;
    }
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), DELETE));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    // Windows only marks the service; it disappears once it has stopped and the last open handle
    // to it is closed, ours included. A second call in between finds it marked already and still
    // returns true.
    if (!DeleteService(service.handle) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
        *error = win32Failure("DeleteService");
        return false;
    }
    return true;
}

namespace {

// Returns 0 when the service cannot be queried or is not running. No service has process id 0, so
// the caller can take it as "no match".
DWORD serviceProcessId(const std::wstring &serviceName)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return 0;
    ServiceHandle service(OpenServiceW(manager.handle, serviceName.c_str(), SERVICE_QUERY_STATUS));
    if (!service.handle)
        return 0;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service.handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status),
                              sizeof status, &needed))
        return 0;
    return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

} // namespace

OpenedPipe openServicePipe(const std::wstring &pipePath, const std::wstring &serviceName)
{
    OpenedPipe opened;
    // FILE_WRITE_DATA stands in place of GENERIC_WRITE, which on a pipe would also ask for the
    // right to create further instances. Without SECURITY_SQOS_PRESENT the identification level
    // would be ignored and the server could impersonate the user fully. The overlapped flag is
    // needed by the QLocalSocket that takes the handle over.
    HANDLE pipe = CreateFileW(pipePath.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        // Nothing between here and win32Failure() makes another Win32 call, so the text reports
        // the same code that chose the outcome.
        const DWORD error = GetLastError();
        opened.outcome = error == ERROR_PIPE_BUSY                                         ? PipeOutcome::busy
                         : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PipeOutcome::missing
                                                                                          : PipeOutcome::failed;
        opened.error = win32Failure("CreateFile");
        return opened;
    }
    ULONG server = 0;
    const DWORD expected = serviceProcessId(serviceName);
    // Compared on the connected handle, before any data is written. With the service running as
    // process 4120, only a server id of 4120 passes; an expected id of 0 is refused whatever the
    // server's id is.
    if (!GetNamedPipeServerProcessId(pipe, &server) || expected == 0 || server != expected) {
        CloseHandle(pipe);
        opened.outcome = PipeOutcome::impostor;
        return opened;
    }
    opened.outcome = PipeOutcome::opened;
    // From here the caller owns the handle and must close it or hand it on.
    opened.handle = pipe;
    return opened;
}

} // namespace wintunnel
