/*
 * Looks up and changes the Windows service that carries one WireGuard tunnel. The functions that
 * reach the service control manager share no state: each opens the manager, then the service under
 * the name tunnelServiceName builds, asking only for the right its one operation needs, and
 * ServiceHandle closes both on return. Stopping is only requested here, so a caller that wants the
 * service stopped before deleteTunnelService has to watch queryTunnelService for Stopped itself.
 */
#include "tunnel_protocol/windows/wireguard_services.h"

#include "tunnel_protocol/windows/service_handle.h"
#include "tunnel_protocol/windows/win32_error.h"

#include <windows.h>

namespace wintunnel {

std::wstring tunnelServiceName(const std::wstring &interfaceName)
{
    return L"WireGuardTunnel$" + interfaceName;
}

ServiceState queryTunnelService(const std::wstring &interfaceName)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return ServiceState::Error;
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_QUERY_STATUS));
    // The result is worked out before the destructors close the handles, so GetLastError() still
    // holds OpenServiceW's code. Only a service that does not exist is Missing; a denied access,
    // for example, is Error.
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
    // A service that is already stopped answers ERROR_SERVICE_NOT_ACTIVE, which counts as success.
    // The error code is looked at only when the call failed, since a successful call need not
    // reset it.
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
    // Only the start type changes: SERVICE_NO_CHANGE and the null pointers keep the service type,
    // error control, program path, account and the rest. Unlike in requestStop and
    // deleteTunnelService, a service that does not exist is a failure here.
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
    // DeleteService only marks the service; the manager drops it once it has stopped and its open
    // handles are closed. A second call before then gets ERROR_SERVICE_MARKED_FOR_DELETE, which is
    // therefore success too.
    if (!DeleteService(service.handle) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
        *error = win32Failure("DeleteService");
        return false;
    }
    return true;
}

} // namespace wintunnel
